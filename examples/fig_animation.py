"""An animated line plot: a travelling damped wave with a trailing translucent band, saved as
an animated GIF and as an animated PNG."""
import math

import _corvane_core as cc

W, H = 360, 220
PLOT = (30, 20, 310, 170)
FRAMES = 36


def frame(k):
    s = cc.Scene(W, H)
    s.add_path([(0, 0), (W, 0), (W, H), (0, H)], close=True, fill_color=(255, 255, 255, 255))
    x0, y0, pw, ph = PLOT
    s.add_path([(x0, y0), (x0 + pw, y0), (x0 + pw, y0 + ph), (x0, y0 + ph)], close=True,
               stroke_color=(40, 40, 40, 255), stroke_width=0.8, join="miter")
    for i in range(1, 6):
        gx = x0 + pw * i / 6
        s.add_path([(gx, y0), (gx, y0 + ph)], stroke_color=(0, 0, 0, 40), stroke_width=0.5,
                   dash=[2, 2])
    phase = 2 * math.pi * k / FRAMES
    s.begin_group(pw / 10, 0, 0, -ph / 2.4, x0, y0 + ph / 2, clip=(0, -1.2, 10, 2.4))
    pts = [(t / 20, math.exp(-0.12 * t / 20) * math.sin(t / 20 * 1.7 - phase)) for t in range(201)]
    band = [(x, y + 0.15) for x, y in pts] + [(x, y - 0.15) for x, y in reversed(pts)]
    s.add_path(band, fill_color=(31, 119, 180, 50), close=True)
    s.add_path(pts, stroke_color=(31, 119, 180, 255), stroke_width=0.05, cap="round")
    s.end_group()
    # A dot travelling with one zero crossing of the wave, drawn as a filled polygon.
    cx = x0 + pw * ((phase / 1.7) % 10) / 10
    cy = y0 + ph / 2
    s.add_path([(cx + 4 * math.cos(a / 12 * math.pi), cy + 4 * math.sin(a / 12 * math.pi))
                for a in range(24)], close=True, fill_color=(214, 39, 40, 255))
    return s


def render():
    scenes = [frame(k) for k in range(FRAMES)]
    yield "animation_wave.gif", cc.scenes_to_gif(scenes, 150 / 72, 4)
    yield "animation_wave.png", cc.scenes_to_apng(scenes, 150, 1, 25)
