"""The ink of PNG strokes matches the exact geometry, the union of round-capped segments, also
where a line turns back on itself and its outline overlaps."""
import io
import math
import re

import numpy as np
import pytest
from PIL import Image

import _corvane_core as cc

DPI = 200
K = DPI / 72
TOLERANCE = 0.02


def exact_ink(polylines, half_width, width, height, ss=6):
    """Pixels covered by the union of capsules around every segment, in device pixels,
    sampled ss x ss times per pixel."""
    mask = np.zeros((height * ss, width * ss), bool)
    for pts in polylines:
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            x0, y0, x1, y1 = x0 * K, y0 * K, x1 * K, y1 * K
            lx = max(0, math.floor((min(x0, x1) - half_width) * ss))
            hx = min(width * ss, math.ceil((max(x0, x1) + half_width) * ss))
            ly = max(0, math.floor((min(y0, y1) - half_width) * ss))
            hy = min(height * ss, math.ceil((max(y0, y1) + half_width) * ss))
            if lx >= hx or ly >= hy:
                continue
            ys, xs = np.mgrid[ly:hy, lx:hx]
            px, py = (xs + 0.5) / ss, (ys + 0.5) / ss
            dx, dy = x1 - x0, y1 - y0
            length2 = dx * dx + dy * dy
            t = np.clip(((px - x0) * dx + (py - y0) * dy) / length2, 0, 1) if length2 else 0
            mask[ly:hy, lx:hx] |= (px - x0 - t * dx) ** 2 + (py - y0 - t * dy) ** 2 <= half_width ** 2
    return mask.sum() / ss / ss


def png_ink(polylines, w_pt, h_pt, width):
    s = cc.Scene(w_pt, h_pt)
    for pts in polylines:
        s.add_path(pts, stroke_color=(0, 0, 0, 255), stroke_width=width, cap="round", join="round")
    px = np.asarray(Image.open(io.BytesIO(s.to_png(dpi=DPI))).convert("RGB"))
    return (255 - px[..., 0].astype(np.float64)).sum() / 255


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
    exact = exact_ink(polylines, width * K / 2, round(w_pt * K), round(h_pt * K))
    ours = png_ink(polylines, w_pt, h_pt, width)
    assert abs(ours / exact - 1) <= TOLERANCE, f"{name}: PNG / exact = {ours / exact:.4f}"
