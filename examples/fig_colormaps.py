"""Every registered colormap by category, with its CAM16-UCS uniformity (U) and deuteranopia
safety ratio (D) beside it, plus the palettes and a table built from stops in four spaces."""
import _corvane_core as cc

# A 3x5 pixel font (rows top to bottom, 3 bits each); lower case is drawn as upper case.
FONT = {
    "0": "111 101 101 101 111", "1": "010 110 010 010 111", "2": "111 001 111 100 111",
    "3": "111 001 111 001 111", "4": "101 101 111 001 001", "5": "111 100 111 001 111",
    "6": "111 100 111 101 111", "7": "111 001 001 001 001", "8": "111 101 111 101 111",
    "9": "111 101 111 001 111", "A": "010 101 111 101 101", "B": "110 101 110 101 110",
    "C": "011 100 100 100 011", "D": "110 101 101 101 110", "E": "111 100 110 100 111",
    "F": "111 100 110 100 100", "G": "011 100 101 101 011", "H": "101 101 111 101 101",
    "I": "111 010 010 010 111", "J": "001 001 001 101 010", "K": "101 101 110 101 101",
    "L": "100 100 100 100 111", "M": "101 111 111 101 101", "N": "110 101 101 101 101",
    "O": "010 101 101 101 010", "P": "110 101 110 100 100", "Q": "010 101 101 110 011",
    "R": "110 101 110 101 101", "S": "011 100 010 001 110", "T": "111 010 010 010 010",
    "U": "101 101 101 101 111", "V": "101 101 101 101 010", "W": "101 101 111 111 101",
    "X": "101 101 010 101 101", "Y": "101 101 010 010 010", "Z": "111 001 010 100 111",
    "_": "000 000 000 000 111", ".": "000 000 000 000 010", "-": "000 000 111 000 000",
    "=": "000 111 000 111 000", " ": "000 000 000 000 000",
}

INK = (30, 30, 30, 255)
ROW = 11.0
STRIP_W, STRIP_H = 192.0, 8.0
NAME_W, VALUE_W = 92.0, 86.0
COLUMN_W = NAME_W + STRIP_W + VALUE_W + 24


def rect(s, x, y, w, h, color):
    s.add_path([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], fill_color=color, close=True)


def text(s, x, y, string, px=1.3, color=INK):
    """Draws `string` with its top-left corner at (x, y); one merged rectangle per pixel run."""
    for ch in string.upper():
        rows = FONT.get(ch, FONT[" "]).split()
        for r, bits in enumerate(rows):
            c = 0
            while c < 3:
                if bits[c] == "1":
                    run = c
                    while run < 3 and bits[run] == "1":
                        run += 1
                    rect(s, x + c * px, y + r * px, (run - c) * px, px, color)
                    c = run
                else:
                    c += 1
        x += 4 * px


def strip(s, x, y, table, w=STRIP_W, h=STRIP_H):
    """The table as adjacent cells, equal neighbours merged."""
    n = len(table)
    i = 0
    while i < n:
        j = i
        while j + 1 < n and table[j + 1] == table[i]:
            j += 1
        rect(s, x + w * i / n, y, w * (j + 1 - i) / n + 0.05, h, (*table[i], 255))
        i = j + 1


def colormap_row(s, x, y, name):
    table = cc.colormap_table(name)
    text(s, x, y + 1, name)
    strip(s, x + NAME_W, y, table)
    u = cc.perceptual_uniformity(table)
    d = cc.cvd_safety_ratio(table, "deuteranopia")
    text(s, x + NAME_W + STRIP_W + 8, y + 1, f"U={u:.2f} D={d:.2f}")


def build():
    columns = [["perceptually_uniform", "sequential"], ["diverging", "cyclic", "miscellaneous"], ["palettes", "stops"]]
    width = 3 * COLUMN_W + 40
    height = 40 + ROW * (2 + 5 + 69) + 20
    s = cc.Scene(width, height)
    rect(s, 0, 0, width, height, (255, 255, 255, 255))
    text(s, 20, 14, "colormaps: U = CAM16-UCS step unevenness, D = deuteranopia safety ratio", px=1.8)
    for col, categories in enumerate(columns):
        x = 20 + col * (COLUMN_W + 10)
        y = 40.0
        for category in categories:
            text(s, x, y, category, px=1.6, color=(120, 40, 40, 255))
            y += ROW + 2
            if category == "palettes":
                for name in cc.list_palettes():
                    colors = cc.categorical_palette(name)
                    text(s, x, y + 1, name)
                    strip(s, x + NAME_W, y, colors)
                    d = cc.cvd_safety_ratio(colors, "deuteranopia")
                    text(s, x + NAME_W + STRIP_W + 8, y + 1, f"{len(colors)} D={d:.2f}")
                    y += ROW
            elif category == "stops":
                stops = [(0.0, (20, 40, 160)), (0.5, (250, 250, 250)), (1.0, (200, 30, 30))]
                for space in ["srgb", "linear", "lab", "oklab"]:
                    table = cc.colormap_table_from_stops(stops, space)
                    text(s, x, y + 1, space)
                    strip(s, x + NAME_W, y, table)
                    text(s, x + NAME_W + STRIP_W + 8, y + 1, f"U={cc.perceptual_uniformity(table):.2f}")
                    y += ROW
            else:
                for name in cc.list_colormaps(category):
                    colormap_row(s, x, y, name)
                    y += ROW
            y += 6
    return s


def render():
    yield "colormaps.svg", build().to_svg()
