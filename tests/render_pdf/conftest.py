"""Readers of PDF files: qpdf, poppler and mupdf as command-line tools, pikepdf in process."""
import io
import shutil
import subprocess

import numpy as np
import pikepdf
import pytest
from PIL import Image


def _run(args, data):
    return subprocess.run(args, input=data, capture_output=True, check=True).stdout


@pytest.fixture
def checked_pdf(tmp_path):
    """Returns the PDF bytes after `qpdf --check` accepted them without a warning."""

    def check(data):
        path = tmp_path / "checked.pdf"
        path.write_bytes(data)
        r = subprocess.run(["qpdf", "--check", str(path)], capture_output=True, text=True)
        assert r.returncode == 0, r.stdout + r.stderr
        assert "No syntax or stream encoding errors" in r.stdout, r.stdout
        return data

    return check


@pytest.fixture
def pdf_text(tmp_path):
    """The text poppler extracts from a PDF."""

    def text(data):
        path = tmp_path / "text.pdf"
        path.write_bytes(data)
        return subprocess.run(["pdftotext", "-q", str(path), "-"], capture_output=True,
                              check=True).stdout.decode("utf-8")

    return text


@pytest.fixture
def pdf_fonts(tmp_path):
    """pdffonts' table as a list of dicts with name, type, emb, sub and uni."""

    def fonts(data):
        path = tmp_path / "fonts.pdf"
        path.write_bytes(data)
        out = subprocess.run(["pdffonts", str(path)], capture_output=True, check=True,
                             text=True).stdout.splitlines()
        rows = []
        for line in out[2:]:
            parts = line.split()
            # name, type words..., encoding, emb, sub, uni, object number, generation
            rows.append({"name": parts[0], "type": " ".join(parts[1:-6]), "emb": parts[-5],
                         "sub": parts[-4], "uni": parts[-3]})
        return rows

    return fonts


def _rasterize(data, width, height, tool, tmp_path):
    path = tmp_path / "raster.pdf"
    path.write_bytes(data)
    if tool == "poppler":
        png = subprocess.run(["pdftoppm", "-png", "-singlefile", "-scale-to-x", str(width),
                              "-scale-to-y", str(height), str(path)], capture_output=True,
                             check=True).stdout
    else:
        png = subprocess.run(["mutool", "draw", "-q", "-F", "png", "-w", str(width), "-h",
                              str(height), "-o", "-", str(path)], capture_output=True,
                             check=True).stdout
    return np.asarray(Image.open(io.BytesIO(png)).convert("RGB")).astype(np.float64)


@pytest.fixture
def rasterize(tmp_path):
    """Renders a PDF with poppler or mupdf to an RGB array of the given size."""
    if shutil.which("mutool") is None:
        pytest.fail("mutool (Debian mupdf-tools) is needed")
    return lambda data, width, height, tool: _rasterize(data, width, height, tool, tmp_path)


@pytest.fixture
def open_pdf():
    """The PDF as a pikepdf document."""
    return lambda data: pikepdf.open(io.BytesIO(data))
