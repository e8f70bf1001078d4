"""A rotating 3D wireframe of z = sin(r) / r, projected by project3d frame by frame, saved as
an animated GIF and an animated PNG."""
import math

import _corvane_core as cc

import gallery_axes as ga

W, H = 320, 260
FRAMES = 36
XLIM, YLIM, ZLIM = (-8.0, 8.0), (-8.0, 8.0), (-0.3, 1.0)
N = 25


def height(x, y):
    r = math.hypot(x, y)
    return math.sin(r) / r if r > 1e-9 else 1.0


GRID = [XLIM[0] + (XLIM[1] - XLIM[0]) * i / (N - 1) for i in range(N)]
LINES = [([g] * N, GRID, [height(g, y) for y in GRID]) for g in GRID] + \
        [(GRID, [g] * N, [height(x, g) for x in GRID]) for g in GRID]


def ramp(t):
    t = min(1.0, max(0.0, t))
    return (int(40 + 200 * t), int(60 + 100 * math.sin(math.pi * t)), int(200 - 160 * t), 230)


def view(k):
    return 28.0, -60.0 + 360.0 * k / FRAMES


def fixed_scale():
    """The largest scale at which the box fits the page at every azimuth, so that the surface
    does not breathe as it turns."""
    spans = [cc.cube_screen_bbox(*view(k)) for k in range(FRAMES)]
    span_x = max(b[1] - b[0] for b in spans)
    span_y = max(b[3] - b[2] for b in spans)
    return 0.84 * min(W / span_x, H / span_y)


SCALE = fixed_scale()


def frame(k):
    elev, azim = view(k)
    limits = (XLIM[0], XLIM[1] - XLIM[0], YLIM[0], YLIM[1] - YLIM[0], ZLIM[0], ZLIM[1] - ZLIM[0])
    min_x, max_x, min_y, max_y = cc.cube_screen_bbox(elev, azim)
    device = (W / 2, H / 2 + 6, (min_x + max_x) / 2, (min_y + max_y) / 2, SCALE)

    def project(xs, ys, zs):
        return cc.project3d(xs, ys, zs, elev, azim, *limits, *device)

    s = cc.Scene(W, H)
    s.add_path([(0, 0), (W, 0), (W, H), (0, H)], close=True, fill_color=(255, 255, 255, 255))
    corners = [(x, y, z) for x in XLIM for y in YLIM for z in ZLIM]
    cx, cy, _ = project(*zip(*corners))
    for i in range(8):
        for j in range(i + 1, 8):
            if sum(corners[i][m] != corners[j][m] for m in range(3)) == 1:
                s.add_path([(cx[i], cy[i]), (cx[j], cy[j])], stroke_color=(0, 0, 0, 70),
                           stroke_width=0.6)
    for xs, ys, zs in LINES:
        dx, dy, _ = project(xs, ys, zs)
        t = (sum(zs) / len(zs) - ZLIM[0]) / (ZLIM[1] - ZLIM[0])
        s.add_path(list(zip(dx, dy)), stroke_color=ramp(2.5 * t), stroke_width=0.7,
                   join="round")
    ga.text(s, W / 2, 6, "sin(r) / r, turning", 11, align="center", valign="top", font="bold")
    ga.text(s, W - 8, H - 6, f"azimuth {azim:+.0f}\u00b0", ga.TICK, align="right",
            valign="bottom")
    ga.text(s, 8, H - 6, f"elevation {elev:.0f}\u00b0", ga.TICK, valign="bottom")
    return s


def render():
    scenes = [frame(k) for k in range(FRAMES)]
    yield "animation_wireframe.gif", cc.scenes_to_gif(scenes, 150 / 72, 6)
    yield "animation_wireframe.png", cc.scenes_to_apng(scenes, 150, 3, 50)
