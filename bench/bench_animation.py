"""60 frames of a moving line plot saved as GIF and APNG, against matplotlib's animation
module with its Pillow writer. Both sides draw the same frame, axes box and tick marks (no
text: tick labels are left out on both sides)."""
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
AX = (0.125, 0.11, 0.775, 0.77)  # matplotlib's default axes box, figure fractions


def ours_scenes():
    w, h = W_IN * 72, H_IN * 72
    x0, y0 = AX[0] * w, (1 - AX[1] - AX[3]) * h
    pw, ph = AX[2] * w, AX[3] * h
    scenes = []
    for k in range(FRAMES):
        s = cc.Scene(w, h)
        s.add_path([(x0, y0), (x0 + pw, y0), (x0 + pw, y0 + ph), (x0, y0 + ph)], close=True,
                   stroke_color=(0, 0, 0, 255), stroke_width=0.8, join="miter")
        for i in range(9):
            tx = x0 + pw * i / 8
            s.add_path([(tx, y0 + ph), (tx, y0 + ph + 3.5)], stroke_color=(0, 0, 0, 255),
                       stroke_width=0.8)
            ty = y0 + ph * i / 8
            s.add_path([(x0 - 3.5, ty), (x0, ty)], stroke_color=(0, 0, 0, 255), stroke_width=0.8)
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
    ax.set_xlim(0, X[-1])
    ax.set_ylim(-1.1, 1.1)
    ax.set_xticks(np.linspace(0, X[-1], 9))
    ax.set_yticks(np.linspace(-1.1, 1.1, 9))
    ax.set_xticklabels([])
    ax.set_yticklabels([])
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
        report(f"60-frame line plot, 100 dpi, {kind.upper()}", best_time(lambda: ours(kind), 3),
               best_time(lambda: matplotlib_save(kind, path), 3), "matplotlib")


if __name__ == "__main__":
    main()
