"""Whole figures against matplotlib, from building the figure to finished bytes: a small line
plot with axes, a line of 10^6 points, a scatter of 10^5 markers with their own colours and a
1000 x 1000 heatmap, each 6.4 x 4.8 in at 200 dpi; then the same figures on one core against two
(`taskset`), and a batch of small figures on two workers.

    python bench/bench_figures.py                 all rows
    python bench/bench_figures.py --time NAME     best time of one of our figures, in seconds
"""
import io
import os
import pathlib
import shutil
import subprocess
import sys

import numpy as np

import _corvane_core as cc

HERE = pathlib.Path(__file__).parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "examples"))
from common import best_time, report  # noqa: E402
import batch_render  # noqa: E402
import gallery_axes as ga  # noqa: E402

W_IN, H_IN, DPI = 6.4, 4.8, 200
W_PT, H_PT = W_IN * 72, H_IN * 72
# The axes box, where matplotlib's default subplot puts it.
AX = (0.125 * W_PT, 0.12 * H_PT, 0.775 * W_PT, 0.77 * H_PT)
BLUE = (31, 119, 180, 255)
LUT = cc.colormap_rgba_lut(cc.colormap_table("viridis"), 1.0)


def line_data(n):
    rng = np.random.default_rng(0)
    x = np.linspace(0, 10, n)
    return x, np.sin(x) + rng.normal(0, 0.2, n).cumsum() / np.sqrt(n)


def scatter_data(n=100_000):
    rng = np.random.default_rng(1)
    x, y = rng.normal(0, 1, n), rng.normal(0, 1, n)
    return x, y, np.clip(np.hypot(x, y) / 3, 0, 1)


def heat_data(n=1000):
    yy, xx = np.mgrid[0:n, 0:n] / n
    return np.sin(9 * xx) * np.cos(7 * yy) + xx


DATA = {}


def data(name):
    if name not in DATA:
        DATA[name] = {"small_line": lambda: line_data(10_000), "big_line": lambda: line_data(10**6),
                      "scatter": scatter_data, "heatmap": heat_data}[name]()
    return DATA[name]


def lims(x, y, pad=0.05):
    """The padded x and y limits of a line or scatter, from the vertices with both coordinates
    finite, as the package's Python layer finds them (matplotlib's plot and scatter find theirs
    too, inside the timed call)."""
    def padded(lo, hi):
        d = (hi - lo) * pad
        return lo - d, hi + d
    xr, yr = cc.paired_range(x, y)
    return padded(*xr), padded(*yr)


# ---------------------------------------------------------------------------------------------
# Ours: the scene as the package's Python layer would build it.

def ours_axes(s, xlim, ylim, title):
    ga.background(s, W_PT, H_PT)
    a = ga.Axes(s, *AX, xlim, ylim)
    return a, lambda: a.draw(title=title, xlabel="time (s)", ylabel="signal")


def ours_line(name):
    x, y = data(name)
    s = cc.Scene(W_PT, H_PT)
    a, draw = ours_axes(s, *lims(x, y), f"{x.size:,} points")
    a.clip()
    s.add_line_xform(x, y, *a.coefficients(), BLUE, stroke_width=1.5)
    a.unclip()
    draw()
    return s


def ours_scatter():
    x, y, t = data("scatter")
    s = cc.Scene(W_PT, H_PT)
    a, draw = ours_axes(s, *lims(x, y), "100,000 markers")
    colors = cc.map_colors(t, LUT, 0.0, 1.0, "linear")
    a.clip()
    s.add_markers_xform_colored(x, y, *a.coefficients(), "o", 4.0, colors)
    a.unclip()
    draw()
    return s


def ours_heatmap():
    field = data("heatmap")
    n = field.shape[0]
    s = cc.Scene(W_PT, H_PT)
    a, draw = ours_axes(s, (0, n), (0, n), "1000 x 1000 heatmap")
    values = field.ravel()
    lo, hi = cc.data_range(values)  # the colour limits, as the package's Python layer finds them
    s.add_colormapped_image(values, n, n, lo, hi, LUT, True, a.x, a.y, a.w, a.h)
    draw()
    return s


OURS = {"small_line": lambda: ours_line("small_line"), "big_line": lambda: ours_line("big_line"),
        "scatter": ours_scatter, "heatmap": ours_heatmap}


def ours(name, fmt="png"):
    s = OURS[name]()
    return s.to_png(dpi=DPI) if fmt == "png" else s.to_svg()


# ---------------------------------------------------------------------------------------------
# matplotlib: the same figures with its object interface and the Agg canvas.

def theirs(name, fmt="png"):
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure

    fig = Figure(figsize=(W_IN, H_IN), dpi=DPI)
    FigureCanvasAgg(fig)
    ax = fig.add_subplot()
    if name in ("small_line", "big_line"):
        x, y = data(name)
        ax.plot(x, y, lw=1.5)
        ax.set_title(f"{x.size:,} points")
    elif name == "scatter":
        x, y, t = data(name)
        ax.scatter(x, y, s=16, c=t, cmap="viridis", vmin=0, vmax=1, linewidths=0)
        ax.set_title("100,000 markers")
    else:
        field = data(name)
        ax.imshow(field, cmap="viridis", aspect="auto", interpolation="antialiased",
                  origin="lower")
        ax.set_title("1000 x 1000 heatmap")
    ax.set_xlabel("time (s)")
    ax.set_ylabel("signal")
    buf = io.BytesIO()
    fig.savefig(buf, format=fmt, dpi=DPI)
    return buf.getvalue()


# ---------------------------------------------------------------------------------------------

def one_core_vs_two(name):
    """Our best time of 40 for `name` under taskset on CPU 0 alone and on CPUs 0 and 1 (a burst
    of other work on this machine spoils fewer than 40 runs of a figure)."""
    times = []
    for cpus in ("0", "0,1"):
        out = subprocess.run(["taskset", "-c", cpus, sys.executable, __file__, "--time", name],
                             capture_output=True, text=True, check=True)
        times.append(float(out.stdout.split()[-1]))
    return times


def main():
    print(f"load average {os.getloadavg()[0]:.2f} (2 cores: above 0.5 the ratios are pessimistic)")
    rows = [("small_line", "png", "line of 10^4 points with axes -> PNG"),
            ("big_line", "png", "line of 10^6 points with axes -> PNG"),
            ("scatter", "png", "scatter 10^5 markers, own colours -> PNG"),
            ("heatmap", "png", "1000 x 1000 heatmap with axes -> PNG"),
            ("heatmap", "svg", "1000 x 1000 heatmap with axes -> SVG")]
    for name, fmt, label in rows:
        data(name)
        # Several rounds on both sides: a burst of other work on this machine spoils a round of
        # our tens of milliseconds more easily than one of matplotlib's hundreds.
        repeat = 9 if name == "small_line" else 7
        report(label, best_time(lambda: ours(name, fmt), repeat=repeat),
               best_time(lambda: theirs(name, fmt), repeat=repeat), "matplotlib")
    if shutil.which("taskset") and len(os.sched_getaffinity(0)) >= 2:
        for name in ("big_line", "scatter", "heatmap"):
            one, two = one_core_vs_two(name)
            print(f"{name + ': two cores against one':<48} one {one * 1e3:9.2f} ms   two "
                  f"{two * 1e3:9.2f} ms   ratio {one / two:6.2f}x")
    else:
        print("two cores against one: needs taskset and two CPUs")
    ours_rate, theirs_rate = batch_render.compare(n=200, workers=2)
    print(f"{'batch of 200 small figures, 2 workers':<48} ours {ours_rate:7.1f} fig/s   "
          f"matplotlib {theirs_rate:7.1f} fig/s   ratio {ours_rate / theirs_rate:6.2f}x")
    print(f"load average {os.getloadavg()[0]:.2f} at the end")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--time":
        name = sys.argv[2]
        data(name)
        print(best_time(lambda: ours(name), repeat=40))
    else:
        main()
