"""Scene construction: groups, clips, paths and the node-append rule, observed through SVG."""
import math
import re

import pytest

import _corvane_core as core

from ..helpers import circle_path_data

RED = (255, 0, 0, 255)
BLACK = (0, 0, 0, 255)


@pytest.mark.parametrize("size", [(0, 0), (-5, float("nan")), (1e300, -0.0)])
def test_any_page_size_constructs(size):
    core.Scene(*size).to_svg()


def test_end_group_without_open_group_changes_nothing(svg_body):
    s = core.Scene(10, 10)
    s.add_path([(0, 0)], fill_color=RED)
    before = s.to_svg()
    assert s.end_group() is None
    assert s.to_svg() == before


def test_unclosed_group_is_absent_from_output(svg_body):
    s = core.Scene(10, 10)
    s.add_path([(0, 0)], fill_color=RED)
    s.begin_group(1, 0, 0, 1, 0, 0)
    s.add_path([(5, 5)], fill_color=BLACK)
    assert svg_body(s) == '<path d="M0.000 0.000" fill="#ff0000" stroke="none"/>\n'


def test_nested_groups_land_in_their_parents(svg_body):
    s = core.Scene(10, 10)
    s.begin_group(1, 0, 0, 1, 1, 0)
    s.add_path([(0, 0)], fill_color=RED)
    s.begin_group(2, 0, 0, 2, 0, 0)
    s.add_path([(1, 1)], fill_color=BLACK)
    s.end_group()
    s.add_path([(2, 2)], fill_color=RED)
    s.end_group()
    s.end_group()  # surplus: ignored
    assert svg_body(s) == (
        '<g transform="matrix(1.000,0.000,0.000,1.000,1.000,0.000)">\n'
        '<path d="M0.000 0.000" fill="#ff0000" stroke="none"/>\n'
        '<g transform="matrix(2.000,0.000,0.000,2.000,0.000,0.000)">\n'
        '<path d="M1.000 1.000" fill="#000000" stroke="none"/>\n'
        "</g>\n"
        '<path d="M2.000 2.000" fill="#ff0000" stroke="none"/>\n'
        "</g>\n"
    )


@pytest.mark.parametrize("r", [3.0, 254.0, 300.0, 5000.0, -10.0])
def test_circle_clip_arcs(svg_parts, r):
    s = core.Scene(10, 10)
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(0, 0, 10, 10), clip_circle=(5, 5, r))
    s.end_group()
    defs, body = svg_parts(s)
    d = re.search(r'<clipPath[^>]*><path d="([^"]*)"', defs).group(1)
    assert d == circle_path_data(5, 5, r, 0.05)
    assert d.count("C") == (4 if abs(r) / 0.05 < 5099.959200326397 else
                            math.ceil((1.1163 * abs(r) / 0.05) ** (1 / 6)))


@pytest.mark.parametrize("r", [float("nan"), float("inf"), 1e300])
def test_absurd_circle_radius_stays_bounded(svg_parts, r):
    s = core.Scene(10, 10)
    s.begin_group(1, 0, 0, 1, 0, 0, clip_circle=(0, 0, r))
    s.end_group()
    defs, _ = svg_parts(s)
    assert defs.count("C") <= 1024


def test_rect_clip_path(svg_parts):
    s = core.Scene(10, 10)
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(1, 2, 3, 4))
    s.end_group()
    defs, body = svg_parts(s)
    assert defs == (
        '<clipPath id="clip0" clipPathUnits="userSpaceOnUse"><path d="M1.000 2.000 '
        'L4.000 2.000 L4.000 6.000 L1.000 6.000 Z"/></clipPath>\n'
    )
    assert body == '<g clip-path="url(#clip0)">\n</g>\n'


@pytest.mark.parametrize(
    "kwargs, expected",
    [
        (dict(fill_color=RED, close=True), '<path d="" fill="#ff0000" stroke="none"/>\n'),
        (dict(stroke_color=BLACK, dash=[4.0]),
         '<path d="" fill="none" stroke="#000000" stroke-width="1.000" stroke-linejoin="round"/>\n'),
        (dict(stroke_color=BLACK, dash=[]),
         '<path d="" fill="none" stroke="#000000" stroke-width="1.000" stroke-linejoin="round"/>\n'),
        (dict(fill_color=RED, fill_rule="EvenOdd"), '<path d="" fill="#ff0000" stroke="none"/>\n'),
        (dict(fill_color=RED, fill_rule="evenodd"),
         '<path d="" fill="#ff0000" fill-rule="evenodd" stroke="none"/>\n'),
        (dict(stroke_color=BLACK, cap="Round", join="MITER"),
         '<path d="" fill="none" stroke="#000000" stroke-width="1.000" stroke-linejoin="round"/>\n'),
        (dict(stroke_color=BLACK, join="miter"),
         '<path d="" fill="none" stroke="#000000" stroke-width="1.000"/>\n'),
        (dict(), '<path d="" fill="none" stroke="none"/>\n'),
        (dict(dash=[1, 2], cap="round"), '<path d="" fill="none" stroke="none"/>\n'),
    ],
)
def test_add_path_style_rules(svg_body, kwargs, expected):
    s = core.Scene(10, 10)
    s.add_path([], **kwargs)
    assert svg_body(s) == expected


def test_add_path_accepts_non_finite_points(svg_body):
    s = core.Scene(10, 10)
    s.add_path([(float("nan"), float("inf")), (-float("inf"), 0)], stroke_color=BLACK)
    assert svg_body(s).startswith('<path d="MNaN inf L-inf 0.000"')


def test_group_opacity_is_stored_as_f32(svg_body):
    s = core.Scene(10, 10)
    s.begin_group(1, 0, 0, 1, 0, 0, opacity=0.1)
    s.end_group()
    # 0.1 as a 32-bit float is 0.100000001490116...
    assert svg_body(s) == '<g opacity="0.100">\n</g>\n'
