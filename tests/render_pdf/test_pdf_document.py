"""PDF documents: page size, determinism, tagging and metadata, groups, images and markers."""
import math
import re
import threading

import numpy as np
import pikepdf
import pytest

import _corvane_core as core

NAN = float("nan")
INF = float("inf")


def page_content(pdf):
    return pdf.pages[0].Contents.read_bytes().decode("latin-1")


def xobjects(pdf):
    return dict(pdf.pages[0].Resources.get("/XObject", {}).items())


@pytest.mark.parametrize(
    "width, height, tail",
    [
        (0, 100, "0 x 100 pt"),
        (-5, 10, "-5 x 10 pt"),
        (NAN, 10, "NaN x 10 pt"),
        (10, -INF, "10 x -inf pt"),
        (0.1, 0, "0.1 x 0 pt"),
    ],
)
def test_page_size_must_be_positive_and_finite(width, height, tail):
    with pytest.raises(ValueError) as err:
        core.Scene(width, height).to_pdf()
    assert str(err.value) == "figure size must be positive, got " + tail


def test_page_size_beyond_single_precision_is_rejected_in_plain_digits():
    with pytest.raises(ValueError) as err:
        core.Scene(1e300, 10).to_pdf()
    m = re.fullmatch(r"figure size must be positive, got (\d+) x 10 pt", str(err.value))
    assert m and len(m.group(1)) == 301 and float(m.group(1)) == 1e300


def test_empty_scene_is_one_page_of_its_size(checked_pdf, open_pdf):
    data = checked_pdf(core.Scene(123.5, 45).to_pdf())
    assert data.startswith(b"%PDF-1.7\n")
    pdf = open_pdf(data)
    assert len(pdf.pages) == 1
    assert [float(v) for v in pdf.pages[0].MediaBox] == [0, 0, 123.5, 45]
    assert "/StructTreeRoot" not in pdf.Root and "/Metadata" not in pdf.Root
    assert "/Info" not in pdf.trailer


def busy_scene():
    s = core.Scene(200, 150)
    s.begin_group(1, 0, 0, 1, 10, 10, clip=(0, 0, 180, 130), opacity=0.7)
    x = np.linspace(0, 10, 500)
    s.add_line_xform(x, np.sin(x), 18, 0, -50, 60, (200, 30, 30, 255), dash=[4, 2])
    s.add_markers_xform(x[::25], np.cos(x[::25]), 18, 0, -50, 60, "s", 5, (0, 90, 200, 128))
    s.end_group()
    s.add_image(bytes(range(256)) * 4, 16, 16, 150, 100, 40, 40)
    s.add_text(10, 140, "déterministic \u2603 text", 9)
    return s


def test_same_scene_gives_the_same_bytes_also_from_threads(checked_pdf):
    s = busy_scene()
    first = checked_pdf(s.to_pdf(tagged=True, title="t", alt="a"))
    assert busy_scene().to_pdf(tagged=True, title="t", alt="a") == first
    results = [None] * 6

    def work(i):
        results[i] = s.to_pdf(tagged=True, title="t", alt="a")

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(results))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [first] * len(results)


@pytest.mark.parametrize(
    "kwargs, alt, title",
    [
        ({"tagged": True}, "figure", None),
        ({"tagged": True, "title": "Growth \u2192 2026", "alt": "A line rising"},
         "A line rising", "Growth \u2192 2026"),
        ({"tagged": True, "alt": ""}, "", None),
    ],
)
def test_tagged_pdf_is_one_figure_with_alternate_text(checked_pdf, open_pdf, kwargs, alt, title):
    pdf = open_pdf(checked_pdf(busy_scene().to_pdf(**kwargs)))
    root = pdf.Root.StructTreeRoot
    figures = [k for k in root.K if k.S == "/Figure"]
    assert len(root.K) == 1 and len(figures) == 1
    figure = figures[0]
    assert str(figure.Alt) == alt and figure.K == 0
    assert figure.Pg.objgen == pdf.pages[0].objgen
    assert pdf.Root.MarkInfo.Marked is True and str(pdf.Root.Lang) == "en"
    assert pdf.pages[0].StructParents == 0
    parents = root.ParentTree.Nums
    assert parents[0] == 0 and parents[1][0].objgen == figure.objgen
    content = page_content(pdf)
    assert content.count("BDC") - content.count("/Span") == 1
    assert re.search(r"/Figure << /MCID 0 >> BDC\n", content)
    info = pdf.trailer.Info
    assert str(info.Producer) == "corvane"
    assert (str(info.Title) if "/Title" in info else None) == title
    with pdf.open_metadata() as meta:
        assert meta.get("pdf:Producer") == "corvane"
        assert meta.get("dc:title") == title


def test_untagged_pdf_writes_no_metadata_even_with_a_title(checked_pdf, open_pdf):
    data = checked_pdf(busy_scene().to_pdf(title="Ignored", alt="also ignored"))
    pdf = open_pdf(data)
    assert "/Info" not in pdf.trailer
    for key in ("/Metadata", "/StructTreeRoot", "/MarkInfo", "/Lang"):
        assert key not in pdf.Root
    assert b"Ignored" not in data and "BDC" not in page_content(pdf)


def group_scene(opacity=1.0, clip=None):
    s = core.Scene(100, 100)
    s.begin_group(1, 0, 0, 1, 0, 0, clip=clip, opacity=opacity)
    s.add_path([(10, 10), (90, 10), (90, 90)], fill_color=(255, 0, 0, 255), close=True)
    s.end_group()
    return s


@pytest.mark.parametrize("opacity, groups", [(0.5, 1), (0.0, 1), (1.0, 0), (2.0, 0), (NAN, 0),
                                             (-1.0, 0)])
def test_opacity_groups(checked_pdf, open_pdf, opacity, groups):
    pdf = open_pdf(checked_pdf(group_scene(opacity).to_pdf()))
    forms = [x for x in xobjects(pdf).values() if "/Group" in x]
    assert len(forms) == groups
    if groups:
        assert forms[0].Group.S == "/Transparency"
        gs = pdf.pages[0].Resources.ExtGState
        alphas = {float(g.ca) for g in gs.values() if "/ca" in g and "/CA" in g}
        assert alphas == {opacity}
        assert re.search(r"/G\d+ gs /X\d+ Do", page_content(pdf))


def test_opacity_group_matches_the_png(rasterize):
    s = core.Scene(60, 60)
    s.begin_group(1, 0, 0, 1, 0, 0, opacity=0.5)
    s.add_path([(5, 5), (40, 5), (40, 40), (5, 40)], fill_color=(255, 0, 0, 255), close=True)
    s.add_path([(20, 20), (55, 20), (55, 55), (20, 55)], fill_color=(0, 0, 255, 255), close=True)
    s.end_group()
    got = rasterize(s.to_pdf(), 60, 60, "poppler")
    # Inside the overlap only the blue square shows, at half strength: the group is one layer.
    assert np.abs(got[30, 30] - [127.5, 127.5, 255]).max() <= 2
    assert np.abs(got[10, 10] - [255, 127.5, 127.5]).max() <= 2


@pytest.mark.parametrize("clip, clipped", [((0, 0, 50, 50), True), ((0, 0, NAN, 50), False)])
def test_clip_with_an_unusable_coordinate_draws_unclipped(checked_pdf, open_pdf, rasterize,
                                                          clip, clipped):
    data = checked_pdf(group_scene(clip=clip).to_pdf())
    assert ("W n" in page_content(open_pdf(data))) == clipped
    got = rasterize(data, 100, 100, "poppler")
    assert (got[80, 85, 1] > 200) == clipped  # a point of the triangle outside the clip


def test_non_finite_or_huge_values_never_reach_the_file(checked_pdf, open_pdf):
    s = core.Scene(100, 100)
    s.add_path([(1, 1), (1e300, 5)], stroke_color=(0, 0, 0, 255))  # beyond single precision
    s.add_path([(1, 1), (50, 50)], stroke_color=(0, 0, 0, 255), stroke_width=1e300)
    s.add_path([(1, 1), (50, 50)], stroke_color=(0, 0, 0, 255), stroke_width=0)
    s.add_path([(1, 1), (50, 50)], stroke_color=(0, 0, 0, 255), dash=[0, 0])
    s.add_path([(1, 1), (50, 50)], stroke_color=(0, 0, 0, 255), dash=[3, -1])
    s.begin_group(1e300, 0, 0, 1, 0, 0)
    s.add_path([(1, 1), (50, 50)], stroke_color=(0, 0, 0, 255))
    s.end_group()
    s.add_text(1e300, 10, "x", 10)
    s.add_image(bytes(16), 2, 2, 0, 0, 1e300, 5)
    content = page_content(open_pdf(checked_pdf(s.to_pdf())))
    assert not re.search(r"nan|inf|e[+-]?\d", content, re.I)
    # Only the two drawable lines are stroked, both solid.
    assert content.count("S\n") == 2 and " d\n" not in content


def image_sizes(data, open_pdf):
    pdf = open_pdf(data)
    return [(int(x.Width), int(x.Height)) for x in xobjects(pdf).values()
            if x.Subtype == "/Image"]


@pytest.mark.parametrize(
    "img, rect, dpi, size",
    [
        ((10, 10), (100, 100), 144, (200, 200)),  # sparser than points: upsampled
        ((1000, 1000), (100, 100), 72, (100, 100)),  # denser than asked: downsampled
        ((150, 150), (100, 100), 144, (150, 150)),  # in between: left alone
        ((1, 1), (100, 100), 144, (1, 1)),
        ((100, 100), (800, 800), 600, (4000, 4000)),  # capped at 16,000,000 pixels
    ],
)
def test_image_resolution(checked_pdf, open_pdf, img, rect, dpi, size):
    s = core.Scene(900, 900)
    s.add_image(bytes(img[0] * img[1] * 4), *img, 0, 0, *rect)
    assert image_sizes(checked_pdf(s.to_pdf(dpi=dpi)), open_pdf) == [size]


def test_resampled_images_of_one_size_stay_apart(checked_pdf, open_pdf):
    # Each image is resampled to 40 x 40 and the copy freed once drawn; the next copy may be
    # given the same memory and must still be written as an image of its own.
    s = core.Scene(100, 20)
    for k in range(4):
        s.add_image(bytes([60 * k, 0, 0, 255]) * 4, 2, 2, 25 * k, 0, 20, 20)
    pdf = open_pdf(checked_pdf(s.to_pdf(dpi=144)))
    images = [x for x in xobjects(pdf).values() if x.Subtype == "/Image"]
    assert sorted(x.read_bytes()[0] for x in images) == [0, 60, 120, 180]


@pytest.mark.parametrize("rgba, width, height", [(bytes(7), 2, 1), (bytes(12), 2, 2),
                                                 (b"", 0, 0), (bytes(8), 0, 2)])
def test_malformed_images_draw_nothing(checked_pdf, open_pdf, rgba, width, height):
    s = core.Scene(10, 10)
    s.add_image(rgba, width, height, 0, 0, 5, 5)
    assert image_sizes(checked_pdf(s.to_pdf(dpi=72)), open_pdf) == []


def test_image_alpha_becomes_a_soft_mask_and_images_are_shared(checked_pdf, open_pdf):
    s = core.Scene(50, 50)
    rgba = bytes([10, 20, 30, 255, 40, 50, 60, 128])
    s.add_image(rgba, 2, 1, 0, 0, 2, 1)
    s.add_image(bytes([1, 2, 3, 255] * 2), 2, 1, 0, 5, 2, 1)
    pdf = open_pdf(checked_pdf(s.to_pdf(dpi=72)))
    images = {k: x for k, x in xobjects(pdf).items() if x.Subtype == "/Image"}
    masked = [x for x in images.values() if "/SMask" in x]
    assert len(images) == 2 and len(masked) == 1
    assert masked[0].read_bytes() == bytes([10, 20, 30, 40, 50, 60])
    assert masked[0].SMask.read_bytes() == bytes([255, 128])
    assert masked[0].SMask.ColorSpace == "/DeviceGray"


def test_uniform_markers_are_one_form_drawn_by_reference(checked_pdf, open_pdf):
    s = core.Scene(100, 100)
    xs = np.linspace(5, 95, 300)
    s.add_markers_xform(xs, xs, 1, 0, 1, 0, "o", 4, (0, 0, 0, 255))
    pdf = open_pdf(checked_pdf(s.to_pdf()))
    forms = [x for x in xobjects(pdf).values() if x.Subtype == "/Form"]
    assert len(forms) == 1 and b" c\n" in forms[0].read_bytes()
    assert len(re.findall(r"cm\n/X\d+ Do\nQ", page_content(pdf))) == 300


def test_coloured_markers_take_each_colour(checked_pdf, open_pdf, rasterize):
    s = core.Scene(40, 20)
    colors = [(255, 0, 0, 255), (0, 0, 255, 128)]
    s.add_markers_xform_colored([10, 30], [10, 10], 1, 0, 1, 0, "s", 12, colors)
    data = checked_pdf(s.to_pdf())
    got = rasterize(data, 40, 20, "poppler")
    assert np.abs(got[10, 10] - [255, 0, 0]).max() <= 2
    assert np.abs(got[10, 30] - [127, 127, 255]).max() <= 3


def test_every_colour_byte_comes_back(rasterize, checked_pdf):
    s = core.Scene(256, 3)
    for v in range(256):
        s.add_path([(v, 0), (v + 1, 0), (v + 1, 3), (v, 3)], fill_color=(v, 255 - v, v // 2, 255),
                   close=True)
    got = rasterize(checked_pdf(s.to_pdf()), 256, 3, "poppler")
    expected = np.array([(v, 255 - v, v // 2) for v in range(256)], float)
    assert np.array_equal(got[1], expected)


def test_coordinates_keep_a_thousandth_of_a_point_under_any_scale(open_pdf):
    # The same path at page scale and inside a group that shrinks data units a millionfold.
    s = core.Scene(100, 100)
    s.add_path([(1.23456, 2.5), (50.0004, 60)], stroke_color=(0, 0, 0, 255))
    s.begin_group(1e6, 0, 0, 1e6, 0, 0)
    s.add_path([(1.23456e-5, 2.5e-6), (5.00004e-5, 6e-5)], stroke_color=(0, 0, 0, 255),
               stroke_width=1e-6)
    s.end_group()
    content = page_content(open_pdf(s.to_pdf()))
    assert "1.235 2.5 m\n50 60 l\n" in content
    assert "0.000012346 0.0000025 m\n0.00005 0.00006 l\n" in content
