"""Ink of PNG strokes against the exact geometry: the union of round-capped segments,
supersampled. Summing the coverage of overlapping pieces of one outline within a pixel would
draw dense lines that fold or run back over themselves too heavy; the second column draws the
same outlines at four times the scale and averages them, for comparison."""
import pathlib
import re
import sys

import numpy as np

import _corvane_core as cc

ROOT = pathlib.Path(__file__).parents[1]
sys.path.insert(0, str(ROOT / "examples"))
sys.path.insert(0, str(ROOT / "tools"))
import gallery_axes as ga  # noqa: E402
from stroke_ink import exact_ink, png_ink  # noqa: E402

DPI = 200


def compare(label, polylines, w_pt, h_pt, width=1.0):
    s = cc.Scene(w_pt, h_pt)
    for pts in polylines:
        s.add_path(pts, stroke_color=(0, 0, 0, 255), stroke_width=width, cap="round",
                   join="round")
    k = DPI / 72
    exact = exact_ink(polylines, width, k, round(w_pt * k), round(h_pt * k))
    ours = png_ink(s, DPI)
    supersampled = png_ink(s, 4 * DPI) / 16
    print(f"{label:<48} PNG / exact {ours / exact:6.3f}   4x PNG / exact {supersampled / exact:6.3f}")


def log_x_panel():
    """The fast-path figure's log-x line, as simplified by add_line_xform."""
    rng = np.random.default_rng(1)
    s = cc.Scene(330, 220)
    a = ga.Axes(s, 70, 50, 240, 160, (0.1, 1e4), (-0.1, 1.5), xscale="log")
    xs = np.logspace(-1, 4, 200_000)
    ys = np.exp(-xs / 2000) * (1 + 0.3 * np.sin(np.log(xs) * 6)) + rng.normal(0, 0.01, xs.size)
    s.add_line_xform(xs, ys, *a.coefficients(), (0, 0, 0, 255), x_scale="log")
    d = re.search(r'<path d="([^"]*)"', s.to_svg()).group(1)
    out = []
    for part in re.findall(r"M[^M]*", d):
        nums = [float(v) for v in re.findall(r"-?[\d.]+", part)]
        out.append(list(zip(nums[0::2], nums[1::2])))
    return out


if __name__ == "__main__":
    compare("noisy log-x line of the fast-path figure", log_x_panel(), 330, 220)
    for height, half in [(10, 0.1), (5, 0.05), (4, 0.5)]:
        vs = [[(10 + 9 * i, 15), (10 + half + 9 * i, 15 + height), (10 + 2 * half + 9 * i, 15)]
              for i in range(20)]
        compare(f"twenty V shapes {height} pt tall, {2 * half} pt wide", vs, 200, 40)
    across = [[(y, x) for x, y in v] for v in
              [[(10 + 9 * i, 15), (10.1 + 9 * i, 25), (10.2 + 9 * i, 15)] for i in range(20)]]
    compare("twenty V shapes 10 pt long lying on their side", across, 40, 200)
    forward = [(10 + 4 * i, 10 + 12 * (i % 2)) for i in range(40)]
    compare("zigzag drawn forward and back over itself", [forward + forward[-2::-1]], 180, 40,
            width=0.7)
