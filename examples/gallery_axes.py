"""Shared drawing helpers for the gallery: aligned text, frames, ticked axes, legends and colour
bars, all drawn through the module's own scene calls."""
import _corvane_core as cc

INK = (40, 40, 40, 255)
WHITE = (255, 255, 255, 255)
TICK = 8.0    # tick label size
LABEL = 9.5   # axis label size
TITLE = 11.5  # axes title size


def background(s, w, h, color=WHITE):
    s.add_path([(0, 0), (w, 0), (w, h), (0, h)], fill_color=color, close=True)


def rect(s, x, y, w, h, fill=None, stroke=None, width=0.8):
    s.add_path([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], fill_color=fill,
               stroke_color=stroke, stroke_width=width, close=True, join="miter")


def frame(s, x, y, w, h, color=INK, width=0.8):
    rect(s, x, y, w, h, stroke=color, width=width)


def text(s, x, y, string, size, align="left", valign="baseline", color=INK, font="body"):
    """Draws `string` anchored at (x, y): `align` is left/center/right, `valign` is baseline,
    top (the line's ascent at y), center (digits centred on y) or bottom (descent at y).
    Returns the drawn width."""
    width = s.measure_text(string, size, font=font)
    ascent, descent, _ = s.font_vmetrics(size, font=font)
    if align == "center":
        x -= width / 2
    elif align == "right":
        x -= width
    if valign == "top":
        y += ascent
    elif valign == "center":
        y += (ascent - descent) / 2
    elif valign == "bottom":
        y -= descent
    s.add_text(x, y, string, size, color=color, font=font)
    return width


def minus(label):
    """A tick label with a typographic minus sign."""
    return label.replace("-", "\u2212")


def vtext(s, x, y, string, size, color=INK, font="body"):
    """Text reading upwards, centred vertically on y, its ascent towards the left of x."""
    width = s.measure_text(string, size, font=font)
    ascent, _, _ = s.font_vmetrics(size, font=font)
    s.begin_group(0, -1, 1, 0, x + ascent, y + width / 2)
    s.add_text(0, 0, string, size, color=color, font=font)
    s.end_group()


class Axes:
    """A 2D plot area at (x, y, w, h) on the page showing the data window xlim x ylim, with
    linear or log scales. `coefficients()` gives the ax, bx, ay, by of the *_xform calls."""

    def __init__(self, s, x, y, w, h, xlim, ylim, xscale="linear", yscale="linear"):
        self.s, self.x, self.y, self.w, self.h = s, x, y, w, h
        self.xlim, self.ylim, self.xscale, self.yscale = xlim, ylim, xscale, yscale

    def _t(self, v, lim, scale):
        import math
        if scale == "log":
            return (math.log10(v) - math.log10(lim[0])) / (math.log10(lim[1]) - math.log10(lim[0]))
        return (v - lim[0]) / (lim[1] - lim[0])

    def px(self, v):
        return self.x + self._t(v, self.xlim, self.xscale) * self.w

    def py(self, v):
        return self.y + self.h - self._t(v, self.ylim, self.yscale) * self.h

    def page(self, x, y):
        return self.px(x), self.py(y)

    def coefficients(self):
        """Page = a * data + b per axis; on a log axis `data` is log10 of the value."""
        import math
        lx = [math.log10(v) for v in self.xlim] if self.xscale == "log" else list(self.xlim)
        ly = [math.log10(v) for v in self.ylim] if self.yscale == "log" else list(self.ylim)
        ax = self.w / (lx[1] - lx[0])
        ay = -self.h / (ly[1] - ly[0])
        return ax, self.x - ax * lx[0], ay, self.y + self.h - ay * ly[0]

    def clip(self):
        self.s.begin_group(1, 0, 0, 1, 0, 0, clip=(self.x, self.y, self.w, self.h))

    def unclip(self):
        self.s.end_group()

    def grid(self, xticks=None, yticks=None, color=(0, 0, 0, 30)):
        for v, _ in xticks or []:
            x = self.px(v)
            self.s.add_path([(x, self.y), (x, self.y + self.h)], stroke_color=color,
                            stroke_width=0.5)
        for v, _ in yticks or []:
            y = self.py(v)
            self.s.add_path([(self.x, y), (self.x + self.w, y)], stroke_color=color,
                            stroke_width=0.5)

    def ticks(self, axis, max_ticks=6):
        lim, scale = (self.xlim, self.xscale) if axis == "x" else (self.ylim, self.yscale)
        if scale == "log":
            import math
            lo, hi = math.ceil(math.log10(lim[0]) - 1e-9), math.floor(math.log10(lim[1]) + 1e-9)
            return [(10.0 ** e, f"{10.0 ** e:g}") for e in range(lo, hi + 1)]
        eps = 1e-9 * (lim[1] - lim[0])
        return [(v, label) for v, label in cc.nice_ticks(*lim, max_ticks=max_ticks)
                if lim[0] - eps <= v <= lim[1] + eps]

    def draw(self, title=None, xlabel=None, ylabel=None, xticks=None, yticks=None,
             max_xticks=6, max_yticks=6, size=TICK):
        """Frame, outward ticks with labels, axis labels and a title."""
        s = self.s
        xticks = self.ticks("x", max_xticks) if xticks is None else xticks
        yticks = self.ticks("y", max_yticks) if yticks is None else yticks
        frame(s, self.x, self.y, self.w, self.h)
        bottom = self.y + self.h
        for v, label in xticks:
            x = self.px(v)
            s.add_path([(x, bottom), (x, bottom + 3.5)], stroke_color=INK, stroke_width=0.8)
            text(s, x, bottom + 5, minus(label), size, align="center", valign="top")
        widest = 0.0
        for v, label in yticks:
            y = self.py(v)
            s.add_path([(self.x - 3.5, y), (self.x, y)], stroke_color=INK, stroke_width=0.8)
            widest = max(widest, text(s, self.x - 5, y, minus(label), size, align="right",
                                      valign="center"))
        ascent, descent, _ = s.font_vmetrics(size)
        if xlabel:
            text(s, self.x + self.w / 2, bottom + 7 + ascent + descent, xlabel, LABEL,
                 align="center", valign="top")
        if ylabel:
            la, ld, _ = s.font_vmetrics(LABEL)
            vtext(s, self.x - 8 - widest - la - ld, self.y + self.h / 2, ylabel, LABEL)
        if title:
            text(s, self.x + self.w / 2, self.y - 6, title, TITLE, align="center",
                 valign="bottom", font="bold")


def legend(s, x, y, entries, size=TICK, pad=5.0, box=True):
    """A legend box with its top-left at (x, y). Each entry is (label, kind, color) with kind
    'line', 'band', 'marker' or 'dashed'. Returns the box's (w, h)."""
    ascent, descent, _ = s.font_vmetrics(size)
    row = ascent + descent + 3
    swatch = 18.0
    w = pad * 2 + swatch + 5 + max(s.measure_text(label, size) for label, _, _ in entries)
    h = pad * 2 + row * len(entries) - 3
    if box:
        rect(s, x, y, w, h, fill=(255, 255, 255, 225), stroke=(0, 0, 0, 90), width=0.6)
    for i, (label, kind, color) in enumerate(entries):
        cy = y + pad + row * i + (ascent + descent) / 2
        sx = x + pad
        if kind == "band":
            rect(s, sx, cy - 4, swatch, 8, fill=color)
        elif kind == "marker":
            s.add_markers_xform([sx + swatch / 2], [cy], 1, 0, 1, 0, "o", 6, color)
        else:
            s.add_path([(sx, cy), (sx + swatch, cy)], stroke_color=color, stroke_width=1.8,
                       dash=[3, 2] if kind == "dashed" else None)
        text(s, sx + swatch + 5, cy, label, size, valign="center")
    return w, h


def colorbar(s, x, y, w, h, lut, vmin, vmax, label=None, norm="linear", max_ticks=6,
             vertical=True, size=TICK):
    """A colour bar filling (x, y, w, h) from a 256-entry RGBA lut, ticked on its outer side."""
    import math
    if norm == "log":
        l0, l1 = math.log10(vmin), math.log10(vmax)
        ramp = [10 ** (l0 + (l1 - l0) * i / 255) for i in range(256)]
    else:
        ramp = [vmin + (vmax - vmin) * i / 255 for i in range(256)]
    if vertical:
        s.add_colormapped_image(ramp, 1, 256, vmin, vmax, lut, False, x, y, w, h, norm=norm)
    else:
        s.add_colormapped_image(ramp, 256, 1, vmin, vmax, lut, False, x, y, w, h, norm=norm)
    frame(s, x, y, w, h, width=0.6)
    if norm == "log":
        lo, hi = math.ceil(math.log10(vmin) - 1e-9), math.floor(math.log10(vmax) + 1e-9)
        ticks = [(10.0 ** e, f"{10.0 ** e:g}") for e in range(lo, hi + 1)]
        frac = lambda v: (math.log10(v) - math.log10(vmin)) / (math.log10(vmax) - math.log10(vmin))  # noqa: E731
    else:
        eps = 1e-9 * (vmax - vmin)
        ticks = [(v, t) for v, t in cc.nice_ticks(vmin, vmax, max_ticks=max_ticks)
                 if vmin - eps <= v <= vmax + eps]
        frac = lambda v: (v - vmin) / (vmax - vmin)  # noqa: E731
    widest = 0.0
    for v, label_text in ticks:
        if vertical:
            ty = y + h - frac(v) * h
            s.add_path([(x + w, ty), (x + w + 3, ty)], stroke_color=INK, stroke_width=0.8)
            widest = max(widest, text(s, x + w + 5, ty, minus(label_text), size, valign="center"))
        else:
            tx = x + frac(v) * w
            s.add_path([(tx, y + h), (tx, y + h + 3)], stroke_color=INK, stroke_width=0.8)
            text(s, tx, y + h + 4, minus(label_text), size, align="center", valign="top")
    if label:
        if vertical:
            # Reads upwards to the right of the tick labels.
            s.begin_group(0, -1, 1, 0, x + w + 9 + widest + s.font_vmetrics(LABEL)[0],
                          y + h / 2 + s.measure_text(label, LABEL) / 2)
            s.add_text(0, 0, label, LABEL, color=INK)
            s.end_group()
        else:
            a, d, _ = s.font_vmetrics(size)
            text(s, x + w / 2, y + h + 6 + a + d, label, LABEL, align="center", valign="top")


def outputs(name, scene, dpi=200):
    """The figure as a PNG, an SVG and a PDF."""
    yield name + ".png", scene.to_png(dpi=dpi)
    yield name + ".svg", scene.to_svg()
    yield name + ".pdf", scene.to_pdf()
