"""The ink of PNG strokes matches the exact geometry, the union of round-capped segments, also
where a line turns back on itself and its outline overlaps."""
import re

import numpy as np
import pytest
import stroke_ink

import _corvane_core as cc

DPI = 200
K = DPI / 72
TOLERANCE = 0.02


def png_ink(polylines, w_pt, h_pt, width):
    s = cc.Scene(w_pt, h_pt)
    for pts in polylines:
        s.add_path(pts, stroke_color=(0, 0, 0, 255), stroke_width=width, cap="round", join="round")
    return stroke_ink.png_ink(s, DPI)


def noisy_line(x0, x1, y, spread, n, seed=3):
    rng = np.random.default_rng(seed)
    xs = np.linspace(x0, x1, n)
    return [list(zip(xs.tolist(), (y + rng.normal(0, spread, n)).tolist()))]


def fast_path_line(n=50_000, seed=1):
    """A decaying noisy response over five decades of log x, as the line fast path simplifies it:
    thousands of nearly vertical strokes, each running back over the last."""
    rng = np.random.default_rng(seed)
    s = cc.Scene(330, 220)
    xs = np.logspace(-1, 4, n)
    ys = np.exp(-xs / 2000) * (1 + 0.3 * np.sin(np.log(xs) * 6)) + rng.normal(0, 0.01, n)
    s.add_line_xform(xs, ys, 48.0, 118.0, -100.0, 200.0, (0, 0, 0, 255), x_scale="log")
    d = re.search(r'<path d="([^"]*)"', s.to_svg()).group(1)
    nums = [float(v) for v in re.findall(r"-?[\d.]+", d)]
    return [list(zip(nums[0::2], nums[1::2]))]


def vees(height, half, across=False):
    """Twenty sharp V shapes, standing up or lying on their side."""
    out = []
    for i in range(20):
        v = [(10 + 9 * i, 15), (10 + half + 9 * i, 15 + height), (10 + 2 * half + 9 * i, 15)]
        out.append([(y, x) for x, y in v] if across else v)
    return out


def retraced(turns):
    """A zigzag drawn forward and then back over itself, ending where it began."""
    forward = [(10 + 4 * i, 10 + 12 * (i % 2)) for i in range(turns)]
    return [forward + forward[-2::-1]]


# (polylines, page width, page height, stroke width) in points.
CASES = {
    "noisy line of the line fast path": (fast_path_line(), 330, 220, 1.0),
    "noisy line across the page borders": (noisy_line(-20, 220, 30, 6, 900), 200, 60, 1.0),
    # Long enough to be stroked in pieces on several threads.
    "long noisy line": (noisy_line(5, 195, 30, 1.5, 20_000), 200, 60, 1.0),
    "tall narrow vees": (vees(10, 0.1), 200, 40, 1.0),
    "short narrow vees": (vees(5, 0.05), 200, 40, 1.0),
    "vees lying on their side": (vees(10, 0.1, across=True), 40, 200, 1.0),
    "wide vees": (vees(4, 0.5), 200, 40, 1.0),
    "retraced zigzag": (retraced(40), 180, 40, 0.7),
}


@pytest.mark.parametrize("name", sorted(CASES))
def test_stroke_ink_matches_the_union_of_its_segments(name):
    polylines, w_pt, h_pt, width = CASES[name]
    exact = stroke_ink.exact_ink(polylines, width, K, round(w_pt * K), round(h_pt * K))
    ours = png_ink(polylines, w_pt, h_pt, width)
    assert abs(ours / exact - 1) <= TOLERANCE, f"{name}: PNG / exact = {ours / exact:.4f}"
