"""One big line: 10^6 noisy points through add_line_xform, to PNG at 200 dpi on a 6.4 x 4.8 in
page, against matplotlib drawing the same line; and the same render on one core against two.

Run as a script; `--cores` times ours only, for the comparison under `taskset`."""
import io
import os
import pathlib
import subprocess
import sys

import numpy as np

import _corvane_core as cc

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from common import best_time, report  # noqa: E402

W_IN, H_IN, DPI = 6.4, 4.8, 200
N = 1_000_000


def data(n=N, seed=0):
    rng = np.random.default_rng(seed)
    x = np.linspace(0.0, 10.0, n)
    y = np.sin(x) + rng.normal(0.0, 0.1, n)
    return x, y


# The line's axes: x in [0, 10], y in [-1.6, 1.6], on the page's inner 80%.
X_RANGE, Y_RANGE = (0.0, 10.0), (-1.6, 1.6)
BOX = (0.1, 0.1, 0.8, 0.8)  # left, bottom, width, height as fractions of the page


def our_scene(x, y):
    w_pt, h_pt = W_IN * 72, H_IN * 72
    left, bottom, bw, bh = BOX
    x0, y0, pw, ph = left * w_pt, (1 - bottom - bh) * h_pt, bw * w_pt, bh * h_pt
    s = cc.Scene(w_pt, h_pt)
    s.add_path([(x0, y0), (x0 + pw, y0), (x0 + pw, y0 + ph), (x0, y0 + ph)], close=True,
               stroke_color=(0, 0, 0, 255), stroke_width=0.8)
    ax = pw / (X_RANGE[1] - X_RANGE[0])
    ay = -ph / (Y_RANGE[1] - Y_RANGE[0])
    s.add_line_xform(x, y, ax, x0 - ax * X_RANGE[0], ay, y0 - ay * Y_RANGE[1],
                     (31, 119, 180, 255), stroke_width=1.0)
    return s


def mpl_figure(x, y):
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib.figure import Figure
    from matplotlib.backends.backend_agg import FigureCanvasAgg

    fig = Figure(figsize=(W_IN, H_IN), dpi=DPI)
    FigureCanvasAgg(fig)
    ax = fig.add_axes(BOX)
    ax.plot(x, y, lw=1.0, color=(31 / 255, 119 / 255, 180 / 255))
    ax.set_xlim(*X_RANGE)
    ax.set_ylim(*Y_RANGE)
    ax.set_xticks([])
    ax.set_yticks([])
    return fig


def bench_vs_matplotlib(x, y):
    scene = our_scene(x, y)
    fig = mpl_figure(x, y)

    def mpl_png():
        fig.savefig(io.BytesIO(), format="png", dpi=DPI)

    report("10^6-point line, 200 dpi: PNG", best_time(lambda: scene.to_png(dpi=DPI)),
           best_time(mpl_png), "matplotlib")


def bench_cores():
    """Ours pinned to one core and to two, each in its own process."""
    times = {}
    for cpus in ("0", "0,1"):
        out = subprocess.run(["taskset", "-c", cpus, sys.executable, __file__, "--cores"],
                             capture_output=True, text=True, check=True)
        times[cpus] = float(out.stdout.split()[-1])
    report("10^6-point line: two cores vs one", times["0,1"], times["0"], "one core")


if __name__ == "__main__":
    x, y = data()
    if "--cores" in sys.argv:
        scene = our_scene(x, y)
        print(best_time(lambda: scene.to_png(dpi=DPI), repeat=20))
        sys.exit(0)
    bench_vs_matplotlib(x, y)
    if len(os.sched_getaffinity(0)) >= 2:
        bench_cores()
