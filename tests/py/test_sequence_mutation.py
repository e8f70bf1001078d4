"""A list changed while its items are converted (by an item's own conversion method or by
another thread) never makes the module read freed memory: the items taken are those the list
held when the call began."""
import pytest

# Each case builds a list (`v` of floats, `w` of bytes, `p` of points) whose first item empties it while it is converted, then makes the
# call; every call must return or raise a normal exception.
MUTATING_CALLS = {
    "data_range": "cc.data_range(v)",
    "gaussian_kde": "cc.gaussian_kde(v, [0.5, 1.5], 0.5)",
    "histogram": "cc.histogram(v, 4)",
    "add_path points": "cc.Scene(50, 50).add_path(p)",
    "dash": "cc.Scene(50, 50).add_path([(0, 0), (9, 9)], stroke_color=(0, 0, 0, 255), dash=v)",
    "add_line_xform": "cc.Scene(50, 50).add_line_xform(v, v, 1, 0, 1, 0, (0, 0, 0, 255), dash=v)",
    "add_image": "cc.Scene(50, 50).add_image(w, 2, 2, 0, 0, 10, 10)",
}

PRELUDE = """
N = 100_000
class Clears:
    def __init__(self, target):
        self.target = target
    def __float__(self):
        del self.target[:]
        # Fill the freed item array with fresh objects, so a stale read finds garbage.
        junk = [object() for _ in range(N)]
        return 0.5
    __index__ = lambda self: (self.__float__(), 7)[1]
v = [float(i) for i in range(N)]
v[0] = Clears(v)
w = [0] * N
w[0] = Clears(w)
p = [(float(i), 1.0) for i in range(N)]
p[0] = (0.0, Clears(p))
"""


@pytest.mark.parametrize("call", MUTATING_CALLS.values(), ids=MUTATING_CALLS.keys())
def test_list_emptied_by_an_item_is_read_as_it_was(isolated, call):
    out = isolated(PRELUDE + f"outcome(lambda: {call})\n")
    assert out.startswith(("returned", "raised")), out


def test_snapshot_keeps_the_values_the_call_began_with(isolated):
    out = isolated(PRELUDE + "print(cc.data_range(v))\n")
    assert out.strip() == "(0.5, 99999.0)"


def test_list_shrunk_by_another_thread(isolated):
    # Fraction items run Python code in __float__, so another thread gets the lock in between.
    out = isolated("""
        import threading
        from fractions import Fraction
        stop = False
        v = [Fraction(i, 3) for i in range(200_000)]
        def shrink():
            while not stop:
                if v:
                    del v[len(v) // 2:]
                else:
                    v.extend(Fraction(i, 3) for i in range(200_000))
        t = threading.Thread(target=shrink)
        t.start()
        try:
            for _ in range(20):
                outcome(lambda: cc.data_range(v))
        finally:
            stop = True
            t.join()
        """, timeout=60)
    assert all(line.startswith(("returned", "raised")) for line in out.splitlines()), out
