"""The SVG writer for marker clouds and images: shared shape definitions, use elements and
embedded PNG data URLs."""
import base64
import io
import re
import xml.dom.minidom

import numpy as np
import pytest
from PIL import Image

import _corvane_core as core

from .golden import check_golden

RED = (255, 0, 0, 255)
ID = (1.0, 0.0, 1.0, 0.0)


def marker_scene():
    s = core.Scene(120, 80)
    s.add_markers_xform([10, 20, 30], [10, 15, 12], *ID, "^", 6, (31, 119, 180, 255),
                        edge_color=(0, 0, 0, 200), edge_width=0.75)
    s.begin_group(2, 0, 0, -2, 0, 80, clip=(0, 0, 50, 30))
    s.add_markers_xform([1, 10, 100], [5, 6, 7], 10.0, 0.0, 1.0, 0.0, "+", 4, (255, 127, 14, 128),
                        x_scale="log")
    s.add_markers_xform_colored([5, 15, float("nan"), 25], [20, 22, 0, 24], *ID, "o", 3,
                                [(44, 160, 44, 255), (214, 39, 40, 77), RED, (148, 103, 189, 255)])
    s.end_group()
    s.begin_group(1, 0, 0, 1, 0, 0, clip_circle=(60, 40, 20))
    s.add_markers_xform([60, 70], [40, 45], *ID, "D", 5, (23, 190, 207, 255))
    s.end_group()
    return s


def test_marker_document_matches_golden():
    check_golden("markers.svg", marker_scene().to_svg())


def test_marker_document_is_well_formed_xml():
    dom = xml.dom.minidom.parseString(marker_scene().to_svg())
    ids = [p.getAttribute("id") for p in dom.getElementsByTagName("path") if p.getAttribute("id")]
    assert ids == ["m0", "m1", "m2", "m3"]
    refs = [u.getAttribute("xlink:href") for u in dom.getElementsByTagName("use")]
    assert refs == ["#m0"] * 3 + ["#m1"] * 3 + ["#m2"] * 3 + ["#m3"] * 2


def test_marker_and_clip_ids_count_separately_in_writing_order(svg_parts):
    s = core.Scene(10, 10)
    s.add_markers_xform([float("nan")], [0], *ID, "s", 2, RED)  # nothing written, no id used
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(0, 0, 5, 5))
    s.add_markers_xform([1], [1], *ID, "s", 2, RED)
    s.end_group()
    s.add_markers_xform([2], [2], *ID, "s", 2, RED)
    defs, body = svg_parts(s)
    assert re.findall(r'id="([^"]*)"', defs) == ["clip0", "m0", "m1"]
    assert re.findall(r'href="#([^"]*)"', body) == ["m0", "m1"]
    assert s.to_svg() == s.to_svg()


def test_marker_group_without_colours(svg_parts):
    s = core.Scene(10, 10)
    s.add_markers_xform([1.25, 2], [3, 4.0005], *ID, "s", 1, (1, 2, 3, 0))
    defs, body = svg_parts(s)
    assert defs == '<path id="m0" d="M-0.500 -0.500 L0.500 -0.500 L0.500 0.500 L-0.500 0.500 Z"/>\n'
    assert body == (
        '<g fill="#010203" fill-opacity="0.000" stroke="none">\n'
        '<use xlink:href="#m0" x="1.250" y="3.000"/>\n'
        '<use xlink:href="#m0" x="2.000" y="4.000"/>\n'
        "</g>\n"
    )


def decode(uri_b64):
    png = base64.b64decode(uri_b64, validate=True)
    return np.asarray(Image.open(io.BytesIO(png)))


def test_image_element_and_pixels(svg_parts):
    s = core.Scene(10, 10)
    pixels = bytes([255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 9])
    s.add_image(pixels, 2, 2, 1, 2.5, 2, 2)
    defs, body = svg_parts(s, dpi=72)
    assert defs == ""
    m = re.fullmatch(
        r'<image x="1.000" y="2.500" width="2.000" height="2.000" preserveAspectRatio="none" '
        r'xlink:href="data:image/png;base64,([A-Za-z0-9+/]*=*)"/>\n', body)
    assert m
    assert decode(m.group(1)).tobytes() == pixels


def test_images_follow_their_groups_and_the_dpi(svg_parts):
    s = core.Scene(10, 10)
    s.begin_group(0.5, 0, 0, 0.5, 0, 0)
    s.add_colormapped_image(np.linspace(0, 1, 64 * 64), 64, 64, 0, 1,
                            bytes(v for i in range(256) for v in (i, i, i, 255)), True,
                            0, 0, 16, 16)
    s.end_group()
    for dpi, size in [(72, 8), (144, 16), (576, 64), (2000, 64)]:
        _, body = svg_parts(s, dpi=dpi)
        uri = re.search(r"base64,([^\"]*)", body).group(1)
        assert decode(uri).shape == (size, size, 4), dpi


def test_zero_sized_image_fails_with_internal_error():
    s = core.Scene(10, 10)
    s.add_image(b"", 0, 0, 0, 0, 5, 5)
    with pytest.raises(ValueError, match="^png header"):
        s.to_svg()


# A few source rows drawn a billion points wide: the resampler shrinks first, so its
# intermediate stays near the output's size (once source rows x output width, 5 GB).
THIN_WIDE = """
import numpy as np
lut = bytes(v for i in range(256) for v in (i, i, i, 255))
s = cc.Scene(100, 100)
s.add_colormapped_image(np.linspace(0, 1, {w} * {h}), {w}, {h}, 0, 1, lut, True, 0, 0, 1e9, {drawn_h})
outcome(lambda: s.to_svg())
"""


@pytest.mark.parametrize("w, h, drawn_h", [(10, 40, 1), (40, 10, 0.01), (3, 2000, 5)])
def test_thin_wide_field_resampled_within_bounds(isolated, w, h, drawn_h):
    out = isolated(THIN_WIDE.format(w=w, h=h, drawn_h=drawn_h), timeout=60)
    assert out.startswith("returned str"), out
