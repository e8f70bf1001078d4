"""to_png against matplotlib's Agg on scatter markers, a colormapped image and many text labels,
same figure size and 200 dpi, both timed from building the figure to finished PNG bytes."""
import io
import pathlib
import sys

import numpy as np

import _corvane_core as cc

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from common import best_time, report  # noqa: E402

W_IN, H_IN, DPI = 6.4, 4.8, 200
W_PT, H_PT = W_IN * 72, H_IN * 72
N_MARKERS = 100_000
MARKER_PT = 4.0


def matplotlib_modules():
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib.figure import Figure
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    return Figure, FigureCanvasAgg


def mpl_png(fig):
    buf = io.BytesIO()
    fig.savefig(buf, format="png", dpi=DPI)
    return buf


def bench_scatter():
    Figure, FigureCanvasAgg = matplotlib_modules()
    rng = np.random.default_rng(0)
    x, y = rng.uniform(0, 1, N_MARKERS), rng.uniform(0, 1, N_MARKERS)
    t = rng.uniform(0, 1, N_MARKERS)
    rgb = np.stack([t, 0.4 + 0.3 * t, 1 - t], axis=1)
    colors = [tuple(c) + (255,) for c in (rgb * 255).round().astype(int).tolist()]

    def ours(per_marker):
        s = cc.Scene(W_PT, H_PT)
        if per_marker:
            s.add_markers_xform_colored(x, y, W_PT, 0, -H_PT, H_PT, "o", MARKER_PT, colors)
        else:
            s.add_markers_xform(x, y, W_PT, 0, -H_PT, H_PT, "o", MARKER_PT, (31, 119, 180, 255))
        return s.to_png(dpi=DPI)

    def theirs(per_marker):
        fig = Figure(figsize=(W_IN, H_IN), dpi=DPI)
        FigureCanvasAgg(fig)
        ax = fig.add_axes([0, 0, 1, 1])
        ax.set_axis_off()
        ax.set_xlim(0, 1)
        ax.set_ylim(0, 1)
        # scatter sizes are areas in points squared.
        ax.scatter(x, y, s=MARKER_PT**2, c=rgb if per_marker else "#1f77b4", linewidths=0)
        return mpl_png(fig)

    for per_marker, label in [(False, "one colour"), (True, "per-marker colours")]:
        report(f"scatter 10^5 markers, {label}", best_time(lambda: ours(per_marker), repeat=7),
               best_time(lambda: theirs(per_marker), repeat=7), "matplotlib")


def bench_image():
    Figure, FigureCanvasAgg = matplotlib_modules()
    import matplotlib
    n = 1000
    yy, xx = np.mgrid[0:n, 0:n] / n
    field = np.sin(9 * xx) * np.cos(7 * yy) + xx
    table = [tuple(int(round(255 * v)) for v in matplotlib.colormaps["viridis"](i / 255)[:3])
             for i in range(256)]
    lut = cc.colormap_rgba_lut(table, 1.0)
    flat = field.ravel()
    vmin, vmax = float(field.min()), float(field.max())

    def ours():
        s = cc.Scene(W_PT, H_PT)
        s.add_colormapped_image(flat, n, n, vmin, vmax, lut, True, 0, 0, W_PT, H_PT)
        return s.to_png(dpi=DPI)

    def theirs():
        fig = Figure(figsize=(W_IN, H_IN), dpi=DPI)
        FigureCanvasAgg(fig)
        ax = fig.add_axes([0, 0, 1, 1])
        ax.set_axis_off()
        ax.imshow(field, cmap="viridis", vmin=vmin, vmax=vmax, aspect="auto",
                  interpolation="antialiased")
        return mpl_png(fig)

    report("1000 x 1000 colormapped image", best_time(ours, repeat=3),
           best_time(theirs, repeat=3), "matplotlib")


def bench_text():
    Figure, FigureCanvasAgg = matplotlib_modules()
    rng = np.random.default_rng(2)
    pos = rng.uniform(0.02, 0.9, size=(2000, 2))
    labels = [f"label {i}: {v:.3f}" for i, v in enumerate(rng.normal(size=2000))]

    def ours():
        s = cc.Scene(W_PT, H_PT)
        for (px, py), text in zip(pos.tolist(), labels):
            s.add_text(px * W_PT, (1 - py) * H_PT, text, 8)
        return s.to_png(dpi=DPI)

    def theirs():
        fig = Figure(figsize=(W_IN, H_IN), dpi=DPI)
        FigureCanvasAgg(fig)
        for (px, py), text in zip(pos.tolist(), labels):
            fig.text(px, py, text, fontsize=8, family="Liberation Sans")
        return mpl_png(fig)

    report("2000 text labels", best_time(ours, repeat=3), best_time(theirs, repeat=3),
           "matplotlib")


if __name__ == "__main__":
    bench_scatter()
    bench_image()
    bench_text()
