"""A million samples a line: a noisy oscillation that folds back on itself at nearly every
sample, beside a slow random walk, each drawn with round joins and caps; their ink stays as
heavy as the stroke's true area, with no dark seams where the line doubles back."""
import numpy as np

import _corvane_core as cc

import gallery_axes as ga

W, H = 760, 330
N = 1_000_000


def build():
    rng = np.random.default_rng(11)
    x = np.linspace(0.0, 10.0, N)
    noisy = np.sin(x) + rng.normal(0.0, 0.1, N)
    walk = np.sin(0.7 * x) + rng.normal(0.0, 0.2, N).cumsum() / np.sqrt(N)
    s = cc.Scene(W, H)
    ga.background(s, W, H)
    panels = [(noisy, "sine with noise, 1,000,000 samples", (31, 119, 180, 255), 0.6),
              (walk, "random walk, 1,000,000 samples", (214, 39, 40, 255), 1.2)]
    for i, (y, title, color, width) in enumerate(panels):
        lo, hi = cc.data_range(y)
        pad = 0.05 * (hi - lo)
        a = ga.Axes(s, 60 + i * 370, 36, 310, 240, (0.0, 10.0), (lo - pad, hi + pad))
        a.grid(a.ticks("x"), a.ticks("y"))
        a.clip()
        s.add_line_xform(x, y, *a.coefficients(), color, stroke_width=width)
        a.unclip()
        a.draw(title=title, xlabel="time (s)", ylabel="signal" if i == 0 else None)
    return s


def render():
    yield from ga.outputs("dense_lines", build())
