"""Math in figures: a sheet of formulas in both math font sets, and a plot with math labels."""
import numpy as np

import _corvane_core as cc

FORMULAS = [
    ("Greek", r"$\alpha + \beta = \gamma, \quad \Omega \approx 2\pi r$"),
    ("scripts", r"$x_i^2 + y_{i+1}^{n-1} = e^{-t/\tau}$"),
    ("limits", r"$\lim_{n \to \infty} \left(1 + \frac{1}{n}\right)^n = e$"),
    ("fractions", r"$\frac{a + b}{c - d} = \frac{1}{2}\,\frac{\partial f}{\partial x}$"),
    ("roots", r"$\sqrt{2}, \quad \sqrt[3]{x^3 + y^3}, \quad \sqrt{\frac{a}{b}}$"),
    ("sums and integrals", r"$\sum_{k=0}^{N} k^2, \quad \int_0^\infty e^{-x^2}\,dx = \frac{\sqrt{\pi}}{2}$"),
    ("big delimiters", r"$\left[ \frac{\left( a + b \right)^2}{c} \right]$"),
    ("matrix and cases", r"$\begin{pmatrix} a & b \\ c & d \end{pmatrix}, \; |x| = \begin{cases} x & x \geq 0 \\ -x & x < 0 \end{cases}$"),
    ("accents", r"$\hat{x}, \bar{y}, \vec{v}, \dot{a}, \tilde{n}$"),
    ("styled alphabets", r"$\mathbb{R}^n, \mathcal{L}, \mathfrak{g}, \mathbf{F} = m\mathbf{a}, \mathrm{d}x$"),
    ("colour", r"$\textcolor{#d62728}{E} = \textcolor{#1f77b4}{m}c^2, \; \colorbox{#ffe680}{x+1}$"),
]


def sheet():
    s = cc.Scene(620, 36 + 30 * len(FORMULAS))
    s.add_text(20, 22, "math font set", 11, font="bold")
    for col, fontset in enumerate(["sans", "stix"]):
        cc.set_mathtext_fontset(fontset)
        s.add_text(160 + 230 * col, 22, f'"{fontset}"', 11, font="bold")
        for row, (label, formula) in enumerate(FORMULAS):
            y = 56 + 30 * row
            if col == 0:
                s.add_text(20, y, label, 10, color=(90, 90, 90, 255))
            s.add_math(160 + 230 * col, y, formula, 11)
    cc.set_mathtext_fontset("sans")
    return s


def plot():
    s = cc.Scene(420, 300)
    x0, y0, w, h = 60, 30, 340, 220
    s.add_path([(x0, y0), (x0 + w, y0), (x0 + w, y0 + h), (x0, y0 + h)], close=True,
               stroke_color=(40, 40, 40, 255), stroke_width=0.8, join="miter")
    t = np.linspace(0, 4 * np.pi, 2000)
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(x0, y0, w, h))
    for k, color in [(1, (31, 119, 180, 255)), (3, (214, 39, 40, 255))]:
        y = np.exp(-t / (2 * k)) * np.cos(k * t)
        s.add_line_xform(t, y, w / (4 * np.pi), x0, -h / 2.4, y0 + h / 2, color, stroke_width=1.4)
    s.end_group()
    for i in range(5):
        tx = x0 + w * i / 4
        s.add_path([(tx, y0 + h), (tx, y0 + h + 4)], stroke_color=(40, 40, 40, 255), stroke_width=0.8)
        label = ["$0$", r"$\pi$", r"$2\pi$", r"$3\pi$", r"$4\pi$"][i]
        width = s.measure_math(label, 9)[0]
        s.add_math(tx - width / 2, y0 + h + 16, label, 9)
    s.add_math(x0 + w / 2 - 40, y0 + h + 38, r"time $t$ (s)", 11)
    s.begin_group(0, -1, 1, 0, 26, y0 + h / 2 + 50)
    s.add_math(0, 0, r"$x(t) = e^{-t/2k} \cos(k t)$", 11)
    s.end_group()
    s.add_math(x0 + 8, y0 - 10, r"Damped modes, $k \in \{1, 3\}$", 12, font="bold")
    return s


def render():
    s = sheet()
    yield "math.png", s.to_png(dpi=200)
    yield "math.svg", s.to_svg()
    yield "math.pdf", s.to_pdf()
    p = plot()
    yield "math_plot.png", p.to_png(dpi=200)
    yield "math_plot.svg", p.to_svg()
    yield "math_plot.pdf", p.to_pdf()
