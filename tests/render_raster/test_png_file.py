"""The PNG bytes of to_png: page size, chunk layout, the piecewise zlib stream and row filters."""
import io
import math
import shutil
import struct
import subprocess
import zlib

import numpy as np
import pytest
from PIL import Image

import _corvane_core as core

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(png):
    assert png[:8] == SIGNATURE
    out, at = [], 8
    while at < len(png):
        (length,) = struct.unpack(">I", png[at:at + 4])
        kind = png[at + 4:at + 8]
        data = png[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", png[at + 8 + length:at + 12 + length])
        assert crc == zlib.crc32(kind + data), kind
        out.append((kind.decode(), data))
        at += 12 + length
    return out


def pixels(png):
    im = Image.open(io.BytesIO(png))
    assert im.mode == "RGBA"
    return np.asarray(im)


def noisy_scene(w, h, seed=0):
    """Random strokes, so the filtered image does not compress to almost nothing."""
    rng = np.random.default_rng(seed)
    s = core.Scene(w, h)
    for _ in range(40):
        pts = [tuple(p) for p in rng.uniform([0, 0], [w, h], size=(6, 2)).tolist()]
        c = tuple(int(v) for v in rng.integers(0, 256, 3))
        s.add_path(pts, stroke_color=c + (255,), stroke_width=float(rng.uniform(0.5, 3)))
    return s


@pytest.mark.parametrize("size, dpi, expected", [
    ((0, 0), 200.0, (1, 1)),          # clamped to at least one pixel
    ((100, 50), 144.0, (200, 100)),
    ((100, 50), 0.0, (100, 50)),      # unusable dpi renders as 72
    ((100, 50), -1.0, (100, 50)),
    ((100, 50), math.nan, (100, 50)),
    ((100, 50), math.inf, (100, 50)),
    ((5, 5), 36.0, (3, 3)),           # 2.5 rounds away from zero
])
def test_page_size_in_pixels(size, dpi, expected):
    png = core.Scene(*size).to_png(dpi=dpi)
    assert Image.open(io.BytesIO(png)).size == expected
    (_, ihdr) = chunks(png)[0]
    assert struct.unpack(">IIBBBBB", ihdr) == expected + (8, 6, 0, 0, 0)


def test_file_is_signature_ihdr_phys_idat_iend():
    png = core.Scene(1, 1).to_png(dpi=72)
    parts = chunks(png)
    assert [k for k, _ in parts] == ["IHDR", "pHYs", "IDAT", "IEND"]
    assert parts[3][1] == b""
    # One filtered row: filter byte plus four bytes.
    assert zlib.decompress(parts[2][1]) == b"\x00\xff\xff\xff\xff"


@pytest.mark.parametrize("dpi, ppm", [(200.0, 7874), (72.0, 2835), (0.0, 2835), (1e-3, 0)])
def test_phys_holds_pixels_per_metre(dpi, ppm):
    phys = dict(chunks(core.Scene(1, 1).to_png(dpi=dpi)))["pHYs"]
    assert struct.unpack(">IIB", phys) == (ppm, ppm, 1)


@pytest.mark.parametrize("transparent, value", [(False, 255), (True, 0)])
def test_empty_page_colour(transparent, value):
    px = pixels(core.Scene(20, 10).to_png(dpi=72, transparent=transparent))
    assert px.shape == (10, 20, 4)
    assert (px == value).all()


# Filtered sizes h × (1 + 4w) around one 262144-byte piece (odd, so never exactly on it).
@pytest.mark.parametrize("w, h, pieces", [(2427, 27, 1), (1008, 65, 2), (16, 4033, 2),
                                           (300, 1000, 5)])
def test_zlib_stream_of_pieces_inflates_with_checksum(w, h, pieces):
    png = noisy_scene(w, h).to_png(dpi=72)
    idat = dict(chunks(png))["IDAT"]
    assert idat[:2] == b"\x78\x9c"
    filtered = zlib.decompress(idat)  # checks the combined Adler-32 too
    assert len(filtered) == h * (1 + 4 * w)
    assert struct.unpack(">I", idat[-4:])[0] == zlib.adler32(filtered)
    # Raw inflate stops at the final block exactly before the checksum; every earlier piece
    # ends with a sync flush (an empty stored block).
    raw = zlib.decompressobj(-15)
    assert raw.decompress(idat[2:-4]) == filtered and raw.eof and raw.unused_data == b""
    assert idat[2:-4].count(b"\x00\x00\xff\xff") >= pieces - 1
    # Pillow's decoder agrees, row filters included.
    assert pixels(png).shape == (h, w, 4)


def filter_types(png, w, h):
    filtered = zlib.decompress(dict(chunks(png))["IDAT"])
    return [filtered[r * (1 + 4 * w)] for r in range(h)]


def test_row_filter_choice():
    w, h = 12, 4
    # Uniform non-zero colour: Sub wins the first row (Paeth ties and loses), then Up.
    blue = core.Scene(w, h)
    blue.add_path([(-1, -1), (w + 1, -1), (w + 1, h + 1), (-1, h + 1)], close=True,
                  fill_color=(10, 20, 200, 255))
    assert filter_types(blue.to_png(dpi=72), w, h) == [1, 2, 2, 2]
    # All-zero rows choose None.
    assert filter_types(core.Scene(w, h).to_png(dpi=72, transparent=True), w, h) == [0] * h


def test_size_limit_raises_before_allocating():
    with pytest.raises(ValueError) as e:
        core.Scene(10000, 10000).to_png(dpi=500)
    assert str(e.value) == ("raster would be 69444 x 69444 px (19.3 GB, limit 4 GB); "
                            "reduce the figure size or the dpi")


def test_unusable_page_size_cannot_allocate():
    with pytest.raises(ValueError, match=r"^cannot allocate a 0 x 0 px raster$"):
        core.Scene(math.nan, math.nan).to_png()


def reference_filter_types(px):
    """Per row, the filter with the smallest sum of |signed byte|, lower number on ties."""
    rows = px.reshape(px.shape[0], -1).astype(np.int32)
    out = []
    for r in range(rows.shape[0]):
        x = rows[r]
        p = rows[r - 1] if r else np.zeros_like(x)
        a = np.concatenate([np.zeros(4, np.int32), x[:-4]])
        c = np.concatenate([np.zeros(4, np.int32), p[:-4]])
        pa, pb, pc = np.abs(p - c), np.abs(a - c), np.abs(a + p - 2 * c)
        paeth = np.where((pa <= pb) & (pa <= pc), a, np.where(pb <= pc, p, c))
        candidates = [x, x - a, x - p, x - (a + p) // 2, x - paeth]
        scores = [int(np.minimum(v % 256, 256 - v % 256).sum()) for v in candidates]
        out.append(scores.index(min(scores)))
    return out


def test_row_filters_match_a_naive_reference():
    # Translucent strokes on a transparent page give rows where every filter can win.
    s = noisy_scene(97, 61, seed=5)
    s.add_path([(0, 0), (97, 61), (0, 61)], close=True, fill_color=(10, 200, 90, 77))
    png = s.to_png(dpi=150, transparent=True)
    px = pixels(png)
    got = filter_types(png, px.shape[1], px.shape[0])
    assert got == reference_filter_types(px)
    assert len(set(got)) >= 3


def pngcheck_ok(png, tmp_path):
    path = tmp_path / "page.png"
    path.write_bytes(png)
    out = subprocess.run(["pngcheck", "-v", str(path)], capture_output=True, text=True)
    return out.returncode == 0, out.stdout


@pytest.mark.skipif(shutil.which("pngcheck") is None, reason="pngcheck is not installed")
@pytest.mark.parametrize("scene, dpi, transparent, value", [
    (lambda: core.Scene(460.8, 345.6), 200.0, False, 255),  # a blank page: runs only
    (lambda: core.Scene(460.8, 345.6), 200.0, True, 0),     # all-zero rows
    (lambda: core.Scene(0, 0), 72.0, False, 255),           # one pixel
    (lambda: noisy_scene(1008, 65), 72.0, False, None),     # two pieces
    (lambda: noisy_scene(300, 1000, seed=3), 72.0, True, None),
])
def test_files_pass_pngcheck(scene, dpi, transparent, value, tmp_path):
    png = scene().to_png(dpi=dpi, transparent=transparent)
    ok, report = pngcheck_ok(png, tmp_path)
    assert ok, report
    if value is not None:
        assert (pixels(png) == value).all()
