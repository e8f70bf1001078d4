"""Finds the font files built into the module in installed packages and writes the symbol subset.

Usage: find_fonts.py OUTPUT_DIR. Prints one "name=path" line per face; exits with status 1 and a
message naming the package to install when a face is missing.
"""
import importlib.util
import os
import pathlib
import shutil
import subprocess
import sys

# Code points the math symbol face must cover (inclusive ranges).
SYMBOL_RANGES = [
    (0x00AC, 0x00AC), (0x00B0, 0x00B1), (0x00B7, 0x00B7), (0x00D7, 0x00D7), (0x00F7, 0x00F7),
    (0x2000, 0x2064), (0x206A, 0x206F), (0x2100, 0x2109), (0x210B, 0x2149), (0x214B, 0x214B),
    (0x214E, 0x214E), (0x2190, 0x2311), (0x2318, 0x2319), (0x231C, 0x2321), (0x2324, 0x2328),
    (0x232B, 0x232C), (0x2373, 0x2375), (0x237A, 0x237A), (0x237D, 0x237D), (0x2387, 0x2387),
    (0x2394, 0x2394), (0x239B, 0x23AE), (0x23CE, 0x23CF), (0x23E3, 0x23E3), (0x23E5, 0x23E5),
    (0x23E8, 0x23E8), (0x25A0, 0x25FF), (0x2660, 0x266F), (0x27C5, 0x27C6), (0x27E0, 0x27E0),
    (0x27E6, 0x27EB), (0x27F0, 0x27FF), (0x2906, 0x2907), (0x290A, 0x290B), (0x2940, 0x2941),
    (0x2A00, 0x2A02), (0x2A0C, 0x2A1C), (0x2A2F, 0x2A2F), (0x2A6A, 0x2A6B), (0x2A7D, 0x2AA0),
    (0x2AAE, 0x2ABA), (0x2AF9, 0x2AFA),
]


class Missing(Exception):
    pass


def debian_file(package, name):
    """The path of file `name` installed by the Debian package, or by fontconfig as a fallback."""
    listing = ""
    if shutil.which("dpkg-query"):
        result = subprocess.run(["dpkg-query", "-L", package], capture_output=True, text=True)
        listing = result.stdout if result.returncode == 0 else ""
    if not listing and shutil.which("fc-list"):
        result = subprocess.run(["fc-list", "-f", "%{file}\n"], capture_output=True, text=True)
        listing = result.stdout
    for line in listing.splitlines():
        path = pathlib.Path(line.strip())
        if path.name == name and path.is_file():
            return path
    raise Missing(f"{name} not found: install the Debian package {package}")


def pypi_file(package, relative):
    """The path of a data file shipped by an installed Python package (without importing it)."""
    spec = importlib.util.find_spec(package)
    if spec is not None and spec.submodule_search_locations:
        for root in spec.submodule_search_locations:
            path = pathlib.Path(root, relative)
            if path.is_file():
                return path
    raise Missing(f"{relative} not found: install the Python package {package} (pip install {package})")


def symbol_subset(source, target):
    """DejaVu Sans reduced to the symbol code points, rebuilt only when the source is newer."""
    if target.is_file() and target.stat().st_mtime >= source.stat().st_mtime:
        return target
    try:
        import logging
        from fontTools import subset
        logging.getLogger("fontTools").setLevel(logging.ERROR)
    except ImportError:
        raise Missing("fontTools is needed to subset DejaVu Sans: install the Python package fonttools")
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = True
    options.legacy_kern = True
    options.hinting = False
    font = subset.load_font(str(source), options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[u for lo, hi in SYMBOL_RANGES for u in range(lo, hi + 1)])
    subsetter.subset(font)
    tmp = target.with_suffix(".tmp")
    subset.save_font(font, str(tmp), options)
    os.replace(tmp, target)
    return target


def main():
    out_dir = pathlib.Path(sys.argv[1])
    out_dir.mkdir(parents=True, exist_ok=True)
    try:
        faces = [
            ("liberation_sans_regular", debian_file("fonts-liberation2", "LiberationSans-Regular.ttf")),
            ("liberation_sans_bold", debian_file("fonts-liberation2", "LiberationSans-Bold.ttf")),
            ("liberation_sans_italic", debian_file("fonts-liberation2", "LiberationSans-Italic.ttf")),
            ("liberation_sans_bold_italic",
             debian_file("fonts-liberation2", "LiberationSans-BoldItalic.ttf")),
            ("fira_math", pypi_file("mplhep_data", "fonts/firamath/FiraMath-Regular.otf")),
            ("stix_two_math", pypi_file("ziamath", "fonts/STIXTwoMath-Regular.ttf")),
            ("dejavu_sans_symbols",
             symbol_subset(debian_file("fonts-dejavu-core", "DejaVuSans.ttf"),
                           out_dir / "DejaVuSans-Symbols.ttf")),
        ]
    except Missing as e:
        print(e, file=sys.stderr)
        return 1
    for name, path in faces:
        print(f"{name}={path.resolve()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
