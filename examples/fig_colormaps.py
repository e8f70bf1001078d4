"""Every registered colormap by category, with its CAM16-UCS uniformity (U) and deuteranopia
safety ratio (D) beside it, plus the palettes and a table built from stops in four spaces."""
import _corvane_core as cc

INK = (30, 30, 30, 255)
HEAD = (120, 40, 40, 255)
SIZE = 7.0
ROW = 11.0
STRIP_W, STRIP_H = 192.0, 8.0
NAME_W, VALUE_W = 92.0, 86.0
COLUMN_W = NAME_W + STRIP_W + VALUE_W + 24


def rect(s, x, y, w, h, color):
    s.add_path([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], fill_color=color, close=True)


def text(s, x, y, string, size=SIZE, color=INK, font="body"):
    """Draws `string` with the middle of its digits at height y."""
    ascent, descent, _ = s.font_vmetrics(size, font=font)
    s.add_text(x, y + (ascent - descent) / 2, string, size, color=color, font=font)


def strip(s, x, y, table, w=STRIP_W, h=STRIP_H):
    """The table as a one-row image, each entry one pixel."""
    rgba = b"".join(bytes(tuple(c)) + b"\xff" for c in table)
    s.add_image(rgba, len(table), 1, x, y, w, h)
    s.add_path([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], stroke_color=(0, 0, 0, 60),
               stroke_width=0.4, close=True, join="miter")


def colormap_row(s, x, y, name):
    table = cc.colormap_table(name)
    text(s, x, y + STRIP_H / 2, name)
    strip(s, x + NAME_W, y, table)
    u = cc.perceptual_uniformity(table)
    d = cc.cvd_safety_ratio(table, "deuteranopia")
    text(s, x + NAME_W + STRIP_W + 8, y + STRIP_H / 2, f"U = {u:.2f}   D = {d:.2f}")


def build():
    columns = [["perceptually_uniform", "sequential"], ["diverging", "cyclic", "miscellaneous"], ["palettes", "stops"]]
    width = 3 * COLUMN_W + 40
    height = 40 + ROW * (2 + 5 + 69) + 20
    s = cc.Scene(width, height)
    rect(s, 0, 0, width, height, (255, 255, 255, 255))
    s.add_text(20, 24, "Colormaps and palettes", 15, color=INK, font="bold")
    s.add_text(20 + s.measure_text("Colormaps and palettes", 15, font="bold") + 12, 24,
               "U = CAM16-UCS step unevenness,  D = deuteranopia safety ratio", 9,
               color=(90, 90, 90, 255), font="italic")
    for col, categories in enumerate(columns):
        x = 20 + col * (COLUMN_W + 10)
        y = 40.0
        for category in categories:
            text(s, x, y + 3, category.replace("_", " "), size=9, color=HEAD, font="bold")
            y += ROW + 2
            if category == "palettes":
                for name in cc.list_palettes():
                    colors = cc.categorical_palette(name)
                    text(s, x, y + STRIP_H / 2, name)
                    strip(s, x + NAME_W, y, colors)
                    d = cc.cvd_safety_ratio(colors, "deuteranopia")
                    text(s, x + NAME_W + STRIP_W + 8, y + STRIP_H / 2, f"{len(colors)} colours   D = {d:.2f}")
                    y += ROW
            elif category == "stops":
                stops = [(0.0, (20, 40, 160)), (0.5, (250, 250, 250)), (1.0, (200, 30, 30))]
                for space in ["srgb", "linear", "lab", "oklab"]:
                    table = cc.colormap_table_from_stops(stops, space)
                    text(s, x, y + STRIP_H / 2, space)
                    strip(s, x + NAME_W, y, table)
                    text(s, x + NAME_W + STRIP_W + 8, y + STRIP_H / 2,
                         f"U = {cc.perceptual_uniformity(table):.2f}")
                    y += ROW
            else:
                for name in cc.list_colormaps(category):
                    colormap_row(s, x, y, name)
                    y += ROW
            y += 6
    return s


def render():
    s = build()
    yield "colormaps.png", s.to_png(dpi=200)
    yield "colormaps.svg", s.to_svg()
    yield "colormaps.pdf", s.to_pdf()
