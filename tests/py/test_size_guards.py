"""Size guards count everything a call allocates, the Python result included, and refuse before
allocating with a MemoryError that names the size; an allocation that fails anyway is a
MemoryError with a message, never an empty one."""
import re

import pytest

# (call, the start of the refusal's message)
REFUSED = {
    "histogram": ("cc.histogram([0.0, 1.0], 10**8)", "histogram would allocate 100000000 bins ("),
    "hist2d": ("cc.hist2d([0.5], [0.5], 16384, 16384, 0, 1, 0, 1)",
               "hist2d would allocate 16384 x 16384 bins ("),
    "nice_ticks": ("cc.nice_ticks(0, 1e8, max_ticks=10**8)",
                   "nice_ticks would allocate 50000001 ticks ("),
    "hexbin": ("cc.hexbin([0.5], [0.5], 10**4, 0, 1, 0, 1)", "hexbin would allocate "),
}


@pytest.mark.parametrize("call, message", REFUSED.values(), ids=REFUSED.keys())
def test_result_counted_before_allocating(isolated, call, message):
    out = isolated(f"outcome(lambda: {call})\n")
    assert out.startswith("raised MemoryError " + message), out
    assert re.search(r"\(\d+\.\d GB, limit 4 GB\); ", out), out


# Sizes under the guard's limit that a 1 GB process cannot give: whatever fails must be a
# MemoryError with a message.
def test_failed_allocation_has_a_message(isolated):
    out = isolated("""
        outcome(lambda: cc.hist2d([0.5], [0.5], 16384, 4096, 0, 1, 0, 1))
        outcome(lambda: cc.Scene(1e5, 1e5).to_png(dpi=72 * 0.18))
        outcome(lambda: cc.histogram([0.0, 1.0], 3 * 10**7))  # fails building the result
        """, cap=1 << 30)
    for line in out.splitlines():
        assert line.startswith(("returned", "raised MemoryError ")), out
        assert "<empty message>" not in line, out


def test_results_under_the_limit_still_returned(cc):
    edges, counts = cc.histogram([0.0, 1.0], 100_000)
    assert len(edges) == 100_001 and sum(counts) == 2
    assert len(cc.hist2d([0.5], [0.5], 300, 300, 0, 1, 0, 1)) == 90_000
    assert len(cc.nice_ticks(0, 1000, max_ticks=1001)) == 1001
