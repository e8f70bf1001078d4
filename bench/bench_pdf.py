"""to_pdf against matplotlib's PDF backend on the same figures: export time and file size."""
import io
import pathlib
import sys

import matplotlib

matplotlib.use("pdf")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import _corvane_core as cc  # noqa: E402

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from common import best_time, report  # noqa: E402

W, H = 460.8, 345.6  # 6.4 x 4.8 inches
AX = (0.125, 0.11, 0.775, 0.77)  # matplotlib's default axes box
DPI = 200


def axes_box():
    x0, y0 = AX[0] * W, (1 - AX[1] - AX[3]) * H
    return x0, y0, AX[2] * W, AX[3] * H


def ours_scene(draw):
    s = cc.Scene(W, H)
    x0, y0, pw, ph = axes_box()
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(x0, y0, pw, ph))
    draw(s, x0, y0, pw, ph)
    s.end_group()
    return s


def theirs_figure(draw):
    fig = plt.figure(figsize=(W / 72, H / 72))
    ax = fig.add_axes(AX)
    ax.set_axis_off()
    draw(ax)
    return fig


def line(n):
    rng = np.random.default_rng(0)
    x = np.linspace(0, 1, n)
    y = np.cumsum(rng.normal(size=n))
    y = (y - y.min()) / (y.max() - y.min())

    def ours(s, x0, y0, pw, ph):
        s.add_line_xform(x, y, pw, x0, -ph, y0 + ph, (31, 119, 180, 255))

    def theirs(ax):
        ax.plot(x, y, color="C0", lw=1)
        ax.set_xlim(0, 1)
        ax.set_ylim(0, 1)

    return ours, theirs


def scatter(n):
    rng = np.random.default_rng(1)
    x, y = rng.random(n), rng.random(n)
    rgba = (rng.random((n, 4)) * 255).astype(np.uint8)
    rgba[:, 3] = 255
    colors = [tuple(c) for c in rgba.tolist()]

    def ours(s, x0, y0, pw, ph):
        s.add_markers_xform_colored(x, y, pw, x0, -ph, y0 + ph, "o", 3.0, colors)

    def theirs(ax):
        ax.scatter(x, y, s=9, c=rgba / 255, marker="o", linewidths=0)
        ax.set_xlim(0, 1)
        ax.set_ylim(0, 1)

    return ours, theirs


def heatmap(n):
    yy, xx = np.mgrid[0:n, 0:n] / n
    field = np.sin(12 * xx) * np.cos(9 * yy) + 0.1 * xx
    lut = cc.colormap_rgba_lut(cc.colormap_table("viridis"), 1.0)
    lo, hi = float(field.min()), float(field.max())

    def ours(s, x0, y0, pw, ph):
        s.add_colormapped_image(field.ravel(), n, n, lo, hi, lut, True, x0, y0, pw, ph)

    def theirs(ax):
        ax.imshow(field, cmap="viridis", vmin=lo, vmax=hi, aspect="auto",
                  extent=(0, 1, 0, 1), interpolation="antialiased")

    return ours, theirs


def labels(n):
    rng = np.random.default_rng(2)
    pos = rng.random((n, 2))
    texts = [f"label {i}: {v:.3f}" for i, v in enumerate(rng.random(n))]

    def ours(s, x0, y0, pw, ph):
        for (px, py), t in zip(pos.tolist(), texts):
            s.add_text(x0 + px * pw, y0 + (1 - py) * ph, t, 8)

    def theirs(ax):
        for (px, py), t in zip(pos.tolist(), texts):
            ax.text(px, py, t, fontsize=8)
        ax.set_xlim(0, 1)
        ax.set_ylim(0, 1)

    return ours, theirs


def main():
    cases = [
        ("line of 10^6 points", line(1_000_000), 3),
        ("scatter of 10^5 markers, one colour each", scatter(100_000), 3),
        ("1000x1000 heatmap", heatmap(1000), 3),
        ("2,000 text labels", labels(2000), 3),
    ]
    for label, (ours, theirs), repeat in cases:
        scene = ours_scene(ours)
        fig = theirs_figure(theirs)
        our_bytes = scene.to_pdf(dpi=DPI)
        buf = io.BytesIO()
        fig.savefig(buf, format="pdf", dpi=DPI)
        their_bytes = buf.getvalue()

        def save():
            fig.savefig(io.BytesIO(), format="pdf", dpi=DPI)

        report(f"PDF: {label}", best_time(lambda: scene.to_pdf(dpi=DPI), repeat=repeat),
               best_time(save, repeat=repeat), "matplotlib")
        print(f"{'':<48} size ours {len(our_bytes) / 1e3:9.1f} kB   matplotlib "
              f"{len(their_bytes) / 1e3:9.1f} kB")
        plt.close(fig)


if __name__ == "__main__":
    main()
