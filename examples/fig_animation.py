"""An animated line plot: a travelling damped wave with a trailing translucent band, saved as
an animated GIF and as an animated PNG."""
import math

import _corvane_core as cc

import gallery_axes as ga

W, H = 380, 250
PLOT = (50, 30, 310, 170)
FRAMES = 36
BLUE = (31, 119, 180, 255)
RED = (214, 39, 40, 255)


def frame(k):
    s = cc.Scene(W, H)
    ga.background(s, W, H)
    a = ga.Axes(s, *PLOT, (0.0, 10.0), (-1.2, 1.2))
    xt, yt = a.ticks("x"), a.ticks("y", 5)
    a.grid(xt, yt)
    phase = 2 * math.pi * k / FRAMES
    x0, y0, pw, ph = PLOT
    s.begin_group(pw / 10, 0, 0, -ph / 2.4, x0, y0 + ph / 2, clip=(0, -1.2, 10, 2.4))
    pts = [(t / 20, math.exp(-0.12 * t / 20) * math.sin(t / 20 * 1.7 - phase)) for t in range(201)]
    band = [(x, y + 0.15) for x, y in pts] + [(x, y - 0.15) for x, y in reversed(pts)]
    s.add_path(band, fill_color=(31, 119, 180, 50), close=True)
    s.add_path(pts, stroke_color=BLUE, stroke_width=0.05, cap="round")
    s.end_group()
    # A dot travelling with one zero crossing of the wave.
    s.add_markers_xform([(phase / 1.7) % 10], [0.0], *a.coefficients(), "o", 8, RED)
    a.draw(title="A travelling damped wave", xlabel="position (m)", ylabel="amplitude",
           xticks=xt, yticks=yt)
    ga.text(s, a.x + a.w - 6, a.y + 6, f"phase {360 * k / FRAMES:5.1f}\u00b0", ga.TICK,
            align="right", valign="top")
    return s


def render():
    scenes = [frame(k) for k in range(FRAMES)]
    yield "animation_wave.gif", cc.scenes_to_gif(scenes, 150 / 72, 4)
    yield "animation_wave.png", cc.scenes_to_apng(scenes, 150, 1, 25)
