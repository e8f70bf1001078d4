"""The SVG writer for paths and groups: exact document text."""
import math
import re
import xml.dom.minidom

import pytest

import _corvane_core as core

from .golden import check_golden

RED = (255, 0, 0, 255)


def test_empty_document_is_exact():
    assert core.Scene(100, 50).to_svg() == (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
        'width="100pt" height="50pt" viewBox="0 0 100 50">\n'
        "</svg>\n"
    )


@pytest.mark.parametrize(
    "w, h, text",
    [
        (10.5, 0.1, 'width="10.5pt" height="0.1pt" viewBox="0 0 10.5 0.1"'),
        (-5, float("nan"), 'width="-5pt" height="NaNpt" viewBox="0 0 -5 NaN"'),
        (1e21, float("-inf"), 'width="1000000000000000000000pt" height="-infpt"'),
        (0, 0, 'width="0pt" height="0pt" viewBox="0 0 0 0"'),
    ],
)
def test_page_size_is_written_shortest(w, h, text):
    assert text in core.Scene(w, h).to_svg()


def test_closed_red_path(svg_body):
    s = core.Scene(10, 10)
    s.add_path([(0, 0), (10, 0)], fill_color=RED, close=True)
    assert svg_body(s) == '<path d="M0.000 0.000 L10.000 0.000 Z" fill="#ff0000" stroke="none"/>\n'


@pytest.mark.parametrize("alpha, attr", [(128, ' fill-opacity="0.502"'), (255, ""), (0, ' fill-opacity="0.000"')])
def test_fill_opacity(svg_body, alpha, attr):
    s = core.Scene(10, 10)
    s.add_path([(0, 0)], fill_color=(1, 2, 3, alpha))
    assert svg_body(s) == f'<path d="M0.000 0.000" fill="#010203"{attr} stroke="none"/>\n'


def test_stroke_attributes(svg_body):
    s = core.Scene(10, 10)
    s.add_path([(0, 0), (1, 1)], stroke_color=(31, 119, 180, 64), stroke_width=1.5, cap="round",
               join="bevel", dash=[3, 2])
    assert svg_body(s) == (
        '<path d="M0.000 0.000 L1.000 1.000" fill="none" stroke="#1f77b4" stroke-width="1.500"'
        ' stroke-opacity="0.251" stroke-linecap="round" stroke-linejoin="bevel"'
        ' stroke-dasharray="3.000,2.000"/>\n'
    )


def test_evenodd_is_written_without_fill():
    s = core.Scene(10, 10)
    s.add_path([(0, 0)], stroke_color=RED, fill_rule="evenodd", join="miter", cap="square")
    assert ('<path d="M0.000 0.000" fill="none" fill-rule="evenodd" stroke="#ff0000" '
            'stroke-width="1.000" stroke-linecap="square"/>') in s.to_svg()


@pytest.mark.parametrize(
    "value, text",
    [(2.5, "2.500"), (0.0625, "0.062"), (0.1875, "0.188"), (-0.0, "-0.000"), (-0.0004, "-0.000"),
     (1e-300, "0.000"), (123456789.0125, "123456789.013"), (1e20, "100000000000000000000.000")],
)
def test_n3_numbers(svg_body, value, text):
    s = core.Scene(10, 10)
    s.add_path([(value, 0)])
    assert svg_body(s) == f'<path d="M{text} 0.000" fill="none" stroke="none"/>\n'


@pytest.mark.parametrize(
    "kwargs, attrs",
    [
        (dict(), ""),
        (dict(opacity=0.5), ' opacity="0.500"'),
        (dict(opacity=1.0), ""),
        (dict(opacity=2.0), ""),
        (dict(opacity=float("nan")), ""),
        (dict(opacity=-0.5), ' opacity="-0.500"'),
    ],
)
def test_group_attributes(svg_body, kwargs, attrs):
    s = core.Scene(10, 10)
    s.begin_group(1, 0, 0, 1, 0, 0, **kwargs)
    s.end_group()
    assert svg_body(s) == f"<g{attrs}>\n</g>\n"


def test_transform_written_unless_exact_identity(svg_body):
    s = core.Scene(10, 10)
    s.begin_group(1, 0, 0, 1, 0, -0.0)  # -0.0 == 0: still the identity
    s.end_group()
    s.begin_group(1, 0, 0, 1, 0, 1e-9)
    s.end_group()
    assert svg_body(s) == '<g>\n</g>\n<g transform="matrix(1.000,0.000,0.000,1.000,0.000,0.000)">\n</g>\n'


def test_clip_ids_are_numbered_in_writing_order(svg_parts):
    s = core.Scene(10, 10)
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(0, 0, 1, 1))
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(0, 0, 2, 2))
    s.end_group()
    s.end_group()
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(0, 0, 3, 3))
    s.end_group()
    defs, body = svg_parts(s)
    assert re.findall(r'<clipPath id="(clip\d)"', defs) == ["clip0", "clip1", "clip2"]
    assert re.findall(r'url\(#(clip\d)\)', body) == ["clip0", "clip1", "clip2"]
    assert s.to_svg() == s.to_svg()


def composite_scene():
    s = core.Scene(200, 120)
    s.add_path([(0, 0), (200, 0), (200, 120), (0, 120)], fill_color=(250, 250, 250, 255), close=True)
    s.begin_group(0.8, 0, 0, 0.8, 20, 10, clip=(0, 0, 200, 120), opacity=0.75)
    for i in range(5):
        y = 10 + 20 * i
        s.add_path([(10, y), (60, y + 10), (110, y), (160, y + 15)],
                   stroke_color=(31 * i, 119, 180, 255 - 40 * i), stroke_width=0.5 + i,
                   dash=[6, 3] if i % 2 else None, cap=["butt", "round", "square"][i % 3],
                   join=["miter", "round", "bevel"][i % 3])
    s.begin_group(1, 0.2, -0.2, 1, 100, 60, clip_circle=(0, 0, 30))
    s.add_path([(-40, -40), (40, -40), (40, 40), (-40, 40)], fill_color=(214, 39, 40, 128),
               close=True, fill_rule="evenodd")
    s.end_group()
    s.end_group()
    return s


def test_composite_document_matches_golden():
    check_golden("paths_groups.svg", composite_scene().to_svg())


def test_document_is_well_formed_xml():
    xml.dom.minidom.parseString(composite_scene().to_svg())


def test_every_n3_number_reads_back_within_half_a_thousandth():
    s = core.Scene(10, 10)
    import random

    rng = random.Random(7)
    values = [rng.uniform(-1e6, 1e6) for _ in range(200)] + [rng.uniform(-1, 1) for _ in range(200)]
    s.add_path([(v, v) for v in values])
    nums = re.findall(r"-?\d+\.\d{3}", s.to_svg())
    assert len(nums) == 2 * len(values)
    for text, v in zip(nums[::2], values):
        assert abs(float(text) - v) <= 0.0005 + 1e-9 * abs(v)
        assert text == f"{v:.3f}"
