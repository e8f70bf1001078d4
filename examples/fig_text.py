"""Text: tick labels placed with measured widths and font metrics, a bold title, italic axis
labels, and a caption whose symbols come from fallback faces."""
import math

import _corvane_core as cc

W, H = 500, 372
PLOT = (70, 50, 400, 200)  # x, y, w, h of the plot area
BLACK = (0, 0, 0, 255)


def build():
    s = cc.Scene(W, H)
    s.add_path([(0, 0), (W, 0), (W, H), (0, H)], fill_color=(255, 255, 255, 255), close=True)
    x0, y0, pw, ph = PLOT
    s.add_path([(x0, y0), (x0 + pw, y0), (x0 + pw, y0 + ph), (x0, y0 + ph)],
               stroke_color=(40, 40, 40, 255), stroke_width=1.0, close=True, join="miter")

    # The decaying response on a log axis spanning 0.01 to 100.
    pts = []
    for i in range(801):
        tt = i / 800
        v = 100 * math.exp(-9.2 * tt) * (0.55 + 0.45 * math.cos(30 * tt))
        pts.append((x0 + pw * tt, y0 + ph - ph * (math.log10(v) + 2) / 4))
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(x0, y0, pw, ph))
    s.add_path(pts, stroke_color=(214, 39, 40, 255), stroke_width=1.4)
    s.end_group()

    size = 9.0
    ascent, descent, _ = s.font_vmetrics(size)
    # x tick labels centred under their ticks, hanging from the axis by their ascent.
    for i in range(6):
        x = x0 + pw * i / 5
        label = f"{i * 0.2:.1f}"
        s.add_path([(x, y0 + ph), (x, y0 + ph + 4)], stroke_color=BLACK, stroke_width=0.8)
        s.add_text(x - s.measure_text(label, size) / 2, y0 + ph + 6 + ascent, label, size)
    # y tick labels right-aligned and centred on their ticks.
    for i in range(5):
        y = y0 + ph - ph * i / 4
        label = f"{10 ** (i - 2):g}"
        s.add_path([(x0 - 4, y), (x0, y)], stroke_color=BLACK, stroke_width=0.8)
        s.add_text(x0 - 6 - s.measure_text(label, size), y + (ascent - descent) / 2, label, size)

    title = "Response of the damped system"
    t_size = 14.0
    s.add_text(x0 + (pw - s.measure_text(title, t_size, font="bold")) / 2, y0 - 14, title, t_size,
               font="bold")
    label = "time since release (s)"
    s.add_text(x0 + (pw - s.measure_text(label, 10, font="italic")) / 2, y0 + ph + 34, label, 10,
               font="italic", color=(60, 60, 60, 255))

    label = "amplitude (mm)"
    s.begin_group(0, -1, 1, 0, x0 - 34, y0 + (ph + s.measure_text(label, 10, font="italic")) / 2)
    s.add_text(0, 0, label, 10, font="italic", color=(60, 60, 60, 255))
    s.end_group()

    # A caption of symbols the body face lacks: each comes from the first fallback face that has it,
    # with an underline placed from the face's own table values.
    note = "Weather \u2603 \u2602 \u2600  arrows \u21c4 \u27f9  sets \u2208 \u2209 \u2286  \u2660\u2665\u2666\u2663"
    nx, ny = 24, y0 + ph + 64
    s.add_text(nx, ny, note, 11, color=(31, 119, 180, 255))
    u_off, u_thick, _, _ = s.text_decorations(11)
    s.add_path([(nx, ny + u_off), (nx + s.measure_text("Weather", 11), ny + u_off)],
               stroke_color=(31, 119, 180, 255), stroke_width=u_thick)
    missing = s.missing_glyphs(note)
    s.add_text(nx, ny + 20, f"characters no face has: {len(missing)}", 9, color=(90, 90, 90, 255))
    s.add_text(nx, ny + 42, "math face: x\u00b2 + y\u00b2 = r\u00b2,  \u222b f dx", 11, font="math")
    return s


def render():
    s = build()
    yield "text.png", s.to_png(dpi=200)
    yield "text.svg", s.to_svg()
    # The PDF is tagged: one Figure with alternate text, and a document title.
    yield "text.pdf", s.to_pdf(tagged=True, title="Text in corvane figures",
                               alt="A damped oscillation with rotated and styled labels, a caption "
                                   "of symbols from fallback faces and a line in the math face.")
