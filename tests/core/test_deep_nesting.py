"""Deeply nested groups are built, rendered by every backend and destroyed without recursion
on the C++ stack: depth is bounded by memory only."""
import pytest

DEPTH = 200_000

BUILD = f"""
def nested(clip=None, opacity=1.0):
    s = cc.Scene(40, 30)
    for _ in range({DEPTH}):
        s.begin_group(1, 0, 0, 1, 0, 0, clip=clip, opacity=opacity)
    s.add_path([(0, 0), (40, 30)], stroke_color=(0, 0, 0, 255))
    for _ in range({DEPTH}):
        s.end_group()
    return s
"""

CASES = {
    "to_png": "outcome(lambda: nested().to_png(dpi=72))",
    "to_svg": "outcome(lambda: nested().to_svg())",
    "to_pdf": "outcome(lambda: nested().to_pdf())",
    "clipped to_png": "outcome(lambda: nested(clip=(0, 0, 40, 30)).to_png(dpi=72))",
    "clipped to_svg": "outcome(lambda: nested(clip=(0, 0, 40, 30)).to_svg())",
    "translucent to_png": "outcome(lambda: nested(opacity=0.99).to_png(dpi=72))",
    "destroyed": "s = nested(); del s; print('returned')",
    # Left alive until the interpreter tears the module's objects down at exit.
    "alive at exit": "keep = nested(); print('returned')",
}


@pytest.mark.parametrize("code", CASES.values(), ids=CASES.keys())
def test_deep_nesting_returns_or_raises(isolated, code):
    out = isolated(BUILD + code + "\n", timeout=60)
    assert out.startswith("returned"), out


def test_open_groups_dropped_unclosed(isolated):
    out = isolated(BUILD.replace("    for _ in range(%d):\n        s.end_group()\n" % DEPTH, "")
                   + "s = nested(); del s; print('returned')\n")
    assert out.startswith("returned"), out


def test_deep_nesting_draws_the_innermost_path(cc):
    s = cc.Scene(40, 30)
    for _ in range(5000):
        s.begin_group(1, 0, 0, 1, 0.001, 0)
    s.add_path([(0, 0), (40, 30)], stroke_color=(0, 0, 0, 255))
    for _ in range(5000):
        s.end_group()
    svg = s.to_svg()
    assert svg.count("<g") == 5000 and svg.count("</g>") == 5000
    flat = cc.Scene(40, 30)
    flat.begin_group(1, 0, 0, 1, 5.0, 0)
    flat.add_path([(0, 0), (40, 30)], stroke_color=(0, 0, 0, 255))
    flat.end_group()
    assert s.to_png(dpi=72) == flat.to_png(dpi=72)
