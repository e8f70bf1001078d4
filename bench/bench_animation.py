"""60 frames of a moving line plot with axes, tick labels, axis labels and a title, saved as GIF
and APNG, against matplotlib's animation module with its Pillow writer. Both sides draw the same
figure size, axes box, ticks (placed by nice_ticks, labelled on both sides), axis labels and
title at 100 dpi."""
import os
import pathlib
import sys
import tempfile

import numpy as np

import _corvane_core as cc

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from common import best_time, report  # noqa: E402

FRAMES = 60
W_IN, H_IN, DPI = 6.4, 4.8, 100
X = np.linspace(0, 4 * np.pi, 400)
XLIM, YLIM = (0.0, float(X[-1])), (-1.1, 1.1)
AX = (0.125, 0.11, 0.775, 0.77)  # matplotlib's default axes box, figure fractions
XTICKS = cc.nice_ticks(*XLIM)
YTICKS = cc.nice_ticks(*YLIM)
TICK_SIZE, LABEL_SIZE, TITLE_SIZE = 10.0, 10.0, 12.0
XLABEL, YLABEL, TITLE = "time (s)", "amplitude", "A travelling sine wave"
BLACK = (0, 0, 0, 255)


def ours_scenes():
    w, h = W_IN * 72, H_IN * 72
    x0, y0 = AX[0] * w, (1 - AX[1] - AX[3]) * h
    pw, ph = AX[2] * w, AX[3] * h
    fx = lambda v: x0 + (v - XLIM[0]) / (XLIM[1] - XLIM[0]) * pw  # noqa: E731
    fy = lambda v: y0 + ph - (v - YLIM[0]) / (YLIM[1] - YLIM[0]) * ph  # noqa: E731
    scenes = []
    for k in range(FRAMES):
        s = cc.Scene(w, h)
        s.add_path([(x0, y0), (x0 + pw, y0), (x0 + pw, y0 + ph), (x0, y0 + ph)], close=True,
                   stroke_color=BLACK, stroke_width=0.8, join="miter")
        for v, label in XTICKS:
            tx = fx(v)
            s.add_path([(tx, y0 + ph), (tx, y0 + ph + 3.5)], stroke_color=BLACK, stroke_width=0.8)
            s.add_text(tx - s.measure_text(label, TICK_SIZE) / 2, y0 + ph + 17, label, TICK_SIZE,
                       color=BLACK)
        for v, label in YTICKS:
            ty = fy(v)
            s.add_path([(x0 - 3.5, ty), (x0, ty)], stroke_color=BLACK, stroke_width=0.8)
            s.add_text(x0 - 7 - s.measure_text(label, TICK_SIZE), ty + 3.5, label, TICK_SIZE,
                       color=BLACK)
        s.add_text(x0 + pw / 2 - s.measure_text(XLABEL, LABEL_SIZE) / 2, y0 + ph + 31, XLABEL,
                   LABEL_SIZE, color=BLACK)
        # The y label reads upwards: a group rotated by -90 degrees around its anchor.
        s.begin_group(0, -1, 1, 0, x0 - 38, y0 + ph / 2)
        s.add_text(-s.measure_text(YLABEL, LABEL_SIZE) / 2, 0, YLABEL, LABEL_SIZE, color=BLACK)
        s.end_group()
        s.add_text(x0 + pw / 2 - s.measure_text(TITLE, TITLE_SIZE) / 2, y0 - 6, TITLE, TITLE_SIZE,
                   color=BLACK)
        s.begin_group(pw / X[-1], 0, 0, -ph / 2.2, x0, y0 + ph / 2, clip=(0, -1.1, X[-1], 2.2))
        y = np.sin(X + 2 * np.pi * k / FRAMES)
        s.add_path(list(zip(X.tolist(), y.tolist())), stroke_color=(31, 119, 180, 255),
                   stroke_width=1.5 * 2.2 / ph, join="round", cap="round")
        s.end_group()
        scenes.append(s)
    return scenes


def ours(kind):
    scenes = ours_scenes()
    if kind == "gif":
        return cc.scenes_to_gif(scenes, DPI / 72, 5)
    return cc.scenes_to_apng(scenes, DPI, 1, 20)


def matplotlib_save(kind, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.animation import FuncAnimation, PillowWriter

    fig = plt.figure(figsize=(W_IN, H_IN), dpi=DPI)
    ax = fig.add_axes(AX)
    ax.set_xlim(*XLIM)
    ax.set_ylim(*YLIM)
    ax.set_xticks([v for v, _ in XTICKS])
    ax.set_yticks([v for v, _ in YTICKS])
    ax.set_xlabel(XLABEL)
    ax.set_ylabel(YLABEL)
    ax.set_title(TITLE)
    (line,) = ax.plot(X, np.sin(X), lw=1.5)

    def update(k):
        line.set_ydata(np.sin(X + 2 * np.pi * k / FRAMES))
        return (line,)

    anim = FuncAnimation(fig, update, frames=FRAMES)
    anim.save(path, writer=PillowWriter(fps=20), dpi=DPI)
    plt.close(fig)


def main():
    tmp = tempfile.mkdtemp()
    for kind in ("gif", "apng"):
        path = os.path.join(tmp, "anim." + ("gif" if kind == "gif" else "png"))
        report(f"60-frame labelled line plot, 100 dpi, {kind.upper()}",
               best_time(lambda: ours(kind), 5), best_time(lambda: matplotlib_save(kind, path), 5),
               "matplotlib")


if __name__ == "__main__":
    main()
