"""Other programs' pictures of the module's SVG and PDF output, at the scale of its own PNG.

Each reader takes the scene's document, the PNG's pixel size and its scale in pixels per point,
and returns an RGB array of floats (0-255), composited on white. Used by the fidelity tests and
by `make gallery`'s side-by-side sheets.
"""
import io
import os
import re
import shutil
import subprocess
import tempfile

import numpy as np
from PIL import Image

# rsvg-convert ignores the fonts an SVG embeds and asks fontconfig for the family instead; with
# the built-in body face preferred for sans-serif, its text differs from ours only where it
# ignores the per-glyph positions.
FONTS_CONF = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <alias binding="strong"><family>sans-serif</family><prefer><family>Liberation Sans</family></prefer></alias>
</fontconfig>
"""

SVG_READERS = {"rsvg": "rsvg-convert", "chromium": "chromium"}
PDF_READERS = {"poppler": "pdftoppm", "mupdf": "mutool"}


def available(reader):
    return shutil.which({**SVG_READERS, **PDF_READERS}[reader]) is not None


def exact_scale_svg(doc, width, height, scale):
    """The document sized width x height pixels, its view box mapping `scale` pixels to a point,
    so that a reader draws it at exactly the PNG's scale rather than stretched to whole pixels."""
    box = (f'width="{width}px" height="{height}px" '
           f'viewBox="0 0 {width / scale!r} {height / scale!r}"')
    return re.sub(r'width="[^"]*" height="[^"]*" viewBox="[^"]*"', box, doc, count=1)


def _on_white(png_bytes):
    image = Image.open(io.BytesIO(png_bytes)).convert("RGBA")
    page = Image.new("RGBA", image.size, (255, 255, 255, 255))
    page.alpha_composite(image)
    return np.asarray(page.convert("RGB")).astype(np.float64)


def draw_svg(reader, doc, width, height, scale):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "figure.svg")
        with open(path, "w", encoding="utf-8") as f:
            f.write(exact_scale_svg(doc, width, height, scale))
        if reader == "rsvg":
            conf = os.path.join(tmp, "fonts.conf")
            with open(conf, "w") as f:
                f.write(FONTS_CONF)
            env = dict(os.environ, FONTCONFIG_FILE=conf)
            out = subprocess.run(["rsvg-convert", path], capture_output=True, check=True,
                                 env=env).stdout
            return _on_white(out)
        shot = os.path.join(tmp, "shot.png")
        subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu",
                        "--hide-scrollbars", "--force-device-scale-factor=1",
                        f"--window-size={width},{height}", f"--screenshot={shot}",
                        "file://" + path], capture_output=True, check=True, timeout=300)
        with open(shot, "rb") as f:
            return _on_white(f.read())


def draw_pdf(reader, data, width, height):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "figure.pdf")
        with open(path, "wb") as f:
            f.write(data)
        if reader == "poppler":
            args = ["pdftoppm", "-png", "-singlefile", "-scale-to-x", str(width), "-scale-to-y",
                    str(height), path]
        else:
            args = ["mutool", "draw", "-q", "-F", "png", "-w", str(width), "-h", str(height),
                    "-o", "-", path]
        return _on_white(subprocess.run(args, capture_output=True, check=True).stdout)


def draw(reader, scene, dpi):
    """(the scene's own PNG, the reader's picture of its SVG or PDF), both RGB float arrays of
    the PNG's size; a reader that rounds the size its own way is cropped or padded with white."""
    png = _on_white(scene.to_png(dpi=dpi))
    height, width = png.shape[:2]
    if reader in SVG_READERS:
        got = draw_svg(reader, scene.to_svg(dpi=dpi), width, height, dpi / 72)
    else:
        got = draw_pdf(reader, scene.to_pdf(dpi=dpi), width, height)
    fitted = np.full_like(png, 255.0)
    h, w = min(height, got.shape[0]), min(width, got.shape[1])
    fitted[:h, :w] = got[:h, :w]
    return png, fitted


def mean_difference(a, b):
    """Mean absolute difference of two RGB arrays, as a fraction of full scale."""
    return float(np.abs(a - b).mean() / 255)
