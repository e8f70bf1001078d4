"""Renders every gallery figure into the directory given on the command line, and beside each
figure that builds one scene a sheet of its PNG, its SVG drawn by rsvg-convert and its PDF drawn
by pdftoppm, side by side at one scale, so that a reviewer sees differences at a glance."""
import importlib
import pathlib
import sys

import numpy as np
from PIL import Image, ImageDraw

HERE = pathlib.Path(__file__).parent
SHEET_DPI = 100
GAP = 12


def sheet(scene):
    """PNG | SVG via rsvg | PDF via pdftoppm, labelled; None when a reader is missing."""
    import readers
    if not (readers.available("rsvg") and readers.available("poppler")):
        return None
    png, svg = readers.draw("rsvg", scene, SHEET_DPI)
    _, pdf = readers.draw("poppler", scene, SHEET_DPI)
    h, w = png.shape[:2]
    out = Image.new("RGB", (3 * w + 4 * GAP, h + 3 * GAP), (200, 200, 200))
    label = ImageDraw.Draw(out)
    for i, (title, pixels) in enumerate([("PNG", png), ("SVG via rsvg-convert", svg),
                                         ("PDF via pdftoppm", pdf)]):
        x = GAP + i * (w + GAP)
        out.paste(Image.fromarray(pixels.astype(np.uint8)), (x, 2 * GAP))
        diff = readers.mean_difference(png, pixels)
        label.text((x, 4), title if i == 0 else f"{title}: mean difference {diff:.2%}",
                   fill=(0, 0, 0))
    return out


def main(out_dir):
    out = pathlib.Path(out_dir)
    out.mkdir(parents=True, exist_ok=True)
    sys.path.insert(0, str(HERE))
    sys.path.insert(0, str(HERE.parent / "tools"))
    for path in sorted(HERE.glob("fig_*.py")):
        module = importlib.import_module(path.stem)
        for name, data in module.render():
            target = out / name
            if isinstance(data, str):
                target.write_text(data)
            else:
                target.write_bytes(data)
            print(f"wrote {target}")
        if hasattr(module, "build"):
            picture = sheet(module.build())
            if picture is not None:
                target = out / f"{path.stem.removeprefix('fig_')}_sheet.png"
                picture.save(target)
                print(f"wrote {target}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "gallery")
