"""Draws 40 corpus expressions typeset by the module beside matplotlib's mathtext of the same
string at the same size, as a reference picture for review by eye.

Usage: python tools/math_compare.py OUT.png [fontset]   (fontset "sans" or "stix", default "stix")
"""
import io
import pathlib
import sys

import matplotlib

matplotlib.use("agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from PIL import Image, ImageDraw  # noqa: E402

import _corvane_core as cc  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "math"))
from corpus import LABELS  # noqa: E402

SIZE = 14.0
DPI = 144
ROW_PT = 34
COLUMN_PT = 330


def ours(text):
    s = cc.Scene(COLUMN_PT, ROW_PT)
    s.add_math(6, ROW_PT * 0.62, text, SIZE)
    return Image.open(io.BytesIO(s.to_png(dpi=DPI))).convert("RGB")


def theirs(text, fontset):
    fig = plt.figure(figsize=(COLUMN_PT / 72, ROW_PT / 72), dpi=DPI)
    with matplotlib.rc_context({"mathtext.fontset": "stixsans" if fontset == "sans" else "stix"}):
        fig.text(6 / COLUMN_PT, 1 - 0.62, text, fontsize=SIZE, va="baseline")
        buf = io.BytesIO()
        fig.savefig(buf, format="png", dpi=DPI)
    plt.close(fig)
    return Image.open(buf).convert("RGB")


def parses(text):
    """Whether matplotlib's mathtext reads `text`; what it cannot read is left out."""
    try:
        theirs(text, "stix")
        return True
    except Exception:
        return False


def main(out, fontset="stix"):
    cc.set_mathtext_fontset(fontset)
    chosen = [t for t in LABELS if "$" in t and parses(t)][:40]
    w, h = round(COLUMN_PT * DPI / 72), round(ROW_PT * DPI / 72)
    sheet = Image.new("RGB", (2 * w + 12, (len(chosen) + 1) * h), "white")
    draw = ImageDraw.Draw(sheet)
    draw.text((8, 8), f"corvane ({fontset})", fill="black")
    draw.text((w + 20, 8), "matplotlib mathtext (reference)", fill="black")
    for row, text in enumerate(chosen, start=1):
        sheet.paste(ours(text).resize((w, h)), (0, row * h))
        sheet.paste(theirs(text, fontset).resize((w, h)), (w + 12, row * h))
        draw.line([(0, row * h), (2 * w + 12, row * h)], fill=(220, 220, 220))
    sheet.save(out)
    print(f"wrote {out}: {len(chosen)} expressions")


if __name__ == "__main__":
    main(sys.argv[1], *(sys.argv[2:3]))
