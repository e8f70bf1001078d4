"""Lines, bands and marker clouds built from whole arrays, observed through their SVG output."""
import math
import random
import re

import numpy as np
import pytest

import _corvane_core as core

from ..helpers import circle_path_data

NAN = float("nan")
INF = float("inf")
RED = (255, 0, 0, 255)
IDENTITY = (1.0, 0.0, 1.0, 0.0)  # ax, bx, ay, by


def n3(v):
    return f"{v:.3f}"


def path_data(points_per_subpath):
    """The SVG path data of open subpaths given as lists of (x, y)."""
    parts = []
    for sub in points_per_subpath:
        for i, (x, y) in enumerate(sub):
            parts.append(f"{'M' if i == 0 else 'L'}{n3(x)} {n3(y)}")
    return " ".join(parts)


def line_d(xs, ys, coeffs=IDENTITY, **kwargs):
    s = core.Scene(100, 100)
    s.add_line_xform(xs, ys, *coeffs, RED, **kwargs)
    doc = s.to_svg()
    paths = re.findall(r'<path d="([^"]*)"', doc)
    assert len(paths) == 1, doc
    return paths[0]


def body_of(scene):
    """The drawing elements of the scene's SVG, without the defs block."""
    m = re.match(r'<\?xml[^\n]*\n<svg[^\n]*>\n(?:<defs>.*?</defs>\n)?(.*)</svg>\n\Z', scene.to_svg(),
                 re.S)
    return m.group(1)


# ----------------------------------------------------------------------------
# Mapping, scales and gaps
# ----------------------------------------------------------------------------


def test_log_axis_breaks_the_line_at_a_zero():
    d = line_d([1, 10, 0, 100, 1000], [1, 2, 3, 4, 5], (10.0, 5.0, -2.0, 50.0), x_scale="log")
    assert d == path_data([[(5, 48), (15, 46)], [(25, 42), (35, 40)]])


@pytest.mark.parametrize(
    "scale, values, expected",
    [
        ("linear", [-2.5, 0, 3], [-2.5, 0, 3]),
        ("log", [0.01, 1, 1e3], [-2, 0, 3]),
        ("logit", [0.5, 0.9], [0, math.log10(9)]),
        ("symlog", [1, -1, 10, -100], [10 / 9, -10 / 9, 10 / 9 + 1, -(10 / 9 + 2)]),
        ("symlog:2", [1, 20, -2], [10 / 9, 2 * (10 / 9 + 1), -20 / 9]),
        ("symlog:0.5", [10], [0.5 * (10 / 9 + math.log10(20))]),
        # Refused thresholds fall back to 1.
        ("symlog:-1", [10], [10 / 9 + 1]),
        ("symlog:inf", [10], [10 / 9 + 1]),
        ("symlog:x", [10], [10 / 9 + 1]),
        ("symlog:", [10], [10 / 9 + 1]),
        # Unknown names are linear.
        ("Log", [100], [100]),
        ("log:2", [100], [100]),
        ("logit:3", [0.5], [0.5]),
        ("", [7], [7]),
    ],
)
def test_scale_functions(scale, values, expected):
    # A large ax keeps the three written decimals meaningful.
    ys = list(range(len(values)))
    d = line_d(values, ys, (1000.0, 0.0, 1.0, 0.0), x_scale=scale, simplify=False)
    assert d == path_data([[(1000 * e, y) for e, y in zip(expected, ys)]])


@pytest.mark.parametrize(
    "scale, bad",
    [("log", [0, -1]), ("logit", [0, 1, -0.5, 1.5]), ("linear", [NAN, INF, -INF])],
)
def test_values_outside_the_scale_domain_split_the_line(scale, bad):
    xs, ys = [], []
    for i, b in enumerate(bad):
        xs += [0.5, b]
        ys += [i, i]
    xs.append(0.5)
    ys.append(len(bad))
    d = line_d(xs, ys, (100.0, 0.0, 1.0, 0.0), x_scale=scale, y_scale=scale if scale == "linear" else "linear")
    fx = {"log": math.log10(0.5) * 100, "logit": 0.0, "linear": 50.0}[scale]
    assert d == " ".join(f"M{n3(fx)} {n3(y)}" for y in range(len(bad) + 1))


def test_y_scale_applies_to_ys_and_overflow_is_unusable():
    d = line_d([0, 1, 2, 3], [10, 1e300, 100, 1000], (1.0, 0.0, 1e10, 0.0), y_scale="log",
               simplify=False)
    assert d == path_data([[(0, 1e10), (1, 3e12), (2, 2e10), (3, 3e10)]])
    d = line_d([0, 1, 2], [1, 1e300, 2], (1.0, 0.0, 1e10, 0.0), simplify=False)
    assert d == "M0.000 10000000000.000 M2.000 20000000000.000"


@pytest.mark.parametrize(
    "xs, ys, expected",
    [
        ([], [], ""),
        ([NAN, NAN], [1, 2], ""),
        ([NAN, 3, NAN], [0, 4, 0], "M3.000 4.000"),
        ([1, 2, 3], [1, 2], "M1.000 1.000 L2.000 2.000"),  # the shorter array decides
    ],
)
def test_degenerate_lines_still_add_a_node(xs, ys, expected):
    s = core.Scene(10, 10)
    s.add_line_xform(xs, ys, *IDENTITY, RED)
    assert body_of(s) == (
        f'<path d="{expected}" fill="none" stroke="#ff0000" stroke-width="1.000" '
        'stroke-linecap="round" stroke-linejoin="round"/>\n'
    )


@pytest.mark.parametrize(
    "dash, cap, join, attrs",
    [
        (None, "round", "round", ' stroke-linecap="round" stroke-linejoin="round"'),
        ([4.0], "round", "round", ' stroke-linecap="round" stroke-linejoin="round"'),
        ([], "square", "bevel", ' stroke-linecap="square" stroke-linejoin="bevel"'),
        ([4.0, 2.0], "butt", "miter", ' stroke-dasharray="4.000,2.000"'),
        ([1, 2, 3], "Round", "MITER", ' stroke-linejoin="round" stroke-dasharray="1.000,2.000,3.000"'),
    ],
)
def test_stroke_style(dash, cap, join, attrs):
    s = core.Scene(10, 10)
    s.add_line_xform([0, 1], [0, 0], *IDENTITY, (1, 2, 3, 128), stroke_width=2.5, dash=dash,
                     cap=cap, join=join)
    assert body_of(s) == (
        '<path d="M0.000 0.000 L1.000 0.000" fill="none" stroke="#010203" stroke-width="2.500" '
        f'stroke-opacity="0.502"{attrs}/>\n'
    )


def test_nodes_go_to_the_innermost_open_group():
    s = core.Scene(10, 10)
    s.begin_group(2, 0, 0, 2, 1, 1)
    s.add_line_xform([0, 1], [0, 0], *IDENTITY, RED)
    s.add_band_xform([0, 1], [0, 0], [1, 1], *IDENTITY, RED)
    s.add_markers_xform([0], [0], *IDENTITY, "s", 2, RED)
    s.end_group()
    s.add_line_xform([5], [5], *IDENTITY, RED)
    body = body_of(s)
    assert body.startswith('<g transform="matrix(2.000,0.000,0.000,2.000,1.000,1.000)">\n<path d="M0')
    inner, outer = body.split("</g>\n</g>\n")
    assert inner.count("<path") == 2 and "<use" in inner
    assert outer.startswith('<path d="M5.000 5.000"')


@pytest.mark.parametrize("scale", ["log", "logit", "symlog"])
def test_long_scaled_series_map_like_short_pieces(scale):
    # Long scaled arrays are mapped in chunks, on several threads; pieces short enough for a
    # single pass must give the same points, in the same order.
    rng = np.random.default_rng(3)
    n, piece = 30011, 3000
    xs = rng.uniform(-0.2, 1.2, n)  # partly outside the log and logit domains
    ys = rng.normal(0, 1, n)
    ys[rng.integers(0, n, 50)] = NAN
    coeffs = (300.0, 5.0, 2.0, 1.0)

    def markers(a, b):
        s = core.Scene(10, 10)
        s.add_markers_xform(a, b, *coeffs, "s", 2, RED, x_scale=scale)
        return re.findall(r'<use [^>]*x="([^"]*)" y="([^"]*)"', s.to_svg())

    def line_points(a, b):
        return re.findall(r"[ML](\S+) (\S+)", line_d(a, b, coeffs, simplify=False, x_scale=scale))

    for build in (markers, line_points):
        whole = build(xs, ys)
        assert len(whole) > n // 2
        pieces = [build(xs[i:i + piece], ys[i:i + piece]) for i in range(0, n, piece)]
        assert whole == [p for points in pieces for p in points]


# ----------------------------------------------------------------------------
# Simplification
# ----------------------------------------------------------------------------


@pytest.mark.parametrize(
    "xs, ys, kwargs, expected",
    [
        # A straight run collapses to its end points ...
        (list(range(100)), [3] * 100, {}, [[(0, 3), (99, 3)]]),
        # ... unless simplification is off, or the threshold disables it.
        (list(range(5)), [3] * 5, {"simplify": False}, [[(x, 3) for x in range(5)]]),
        (list(range(5)), [3] * 5, {"simplify_threshold": 0.0}, [[(x, 3) for x in range(5)]]),
        (list(range(5)), [3] * 5, {"simplify_threshold": -1.0}, [[(x, 3) for x in range(5)]]),
        (list(range(5)), [3] * 5, {"simplify_threshold": NAN}, [[(x, 3) for x in range(5)]]),
        # Two points are never simplified, even when they coincide.
        ([1, 1], [1, 1], {}, [[(1, 1), (1, 1)]]),
        # Running back without passing behind the origin is absorbed.
        ([0, 1, 2, 3, 2, 1, 0.5], [0] * 7, {}, [[(0, 0), (0.5, 0)]]),
        ([0, 1, 2, 3, 2, 1, 0], [0] * 7, {}, [[(0, 0)]]),
        # A sideways turn is kept.
        ([0, 1, 1], [0, 0, 1], {}, [[(0, 0), (1, 0), (1, 1)]]),
        # Passing behind the origin emits the turning point.
        ([0, 2, 4, -1], [0, 0, 0, 0], {}, [[(0, 0), (4, 0), (-1, 0)]]),
        # Wiggles within the threshold are dropped; larger ones are kept.
        # (deviations on both sides add up: 0.04 + 0.04 against the threshold).
        ([0, 1, 2, 3, 4], [0, 0, 0.04, -0.04, 0], {}, [[(0, 0), (4, 0)]]),
        ([0, 1, 2, 3, 4], [0, 0, 0.04, -0.04, 0], {"simplify_threshold": 0.05},
         [[(0, 0), (2, 0.04), (3, -0.04), (4, 0)]]),
        # Points inside the threshold circle of the origin vanish.
        ([0, 0.05, 0.02, 5], [0, 0, 0.05, 0], {}, [[(0, 0), (5, 0)]]),
        # Each run between gaps is simplified on its own.
        ([0, 1, 2, NAN, 5, 6, 7], [0] * 7, {}, [[(0, 0), (2, 0)], [(5, 0), (7, 0)]]),
    ],
)
def test_simplification_cases(xs, ys, kwargs, expected):
    assert line_d(xs, ys, **kwargs) == path_data(expected)


def reference_simplify(run, t):
    """The simplifier written out plainly over a whole buffered run."""
    out = [run[0]]
    ox, oy = run[0]
    d = None
    ml = mr = 0.0
    t2 = t * t
    for i in range(1, len(run)):
        px, py = run[i]
        qx, qy = run[i - 1]
        if d is None:
            if (px - ox) ** 2 + (py - oy) ** 2 <= t2:
                continue
            d = (px - ox, py - oy, (px - ox) ** 2 + (py - oy) ** 2)
            continue
        dx, dy, dd = d
        vx, vy = px - ox, py - oy
        s = dx * vx + dy * vy
        perp2 = max(0.0, vx * vx + vy * vy - s * s / dd)
        c = dx * vy - dy * vx
        if c >= 0:
            ml = max(ml, perp2)
        emit = s < 0
        if not emit:
            if c < 0:
                mr = max(mr, perp2)
            emit = math.sqrt(ml) + math.sqrt(mr) > t
        if emit:
            out.append((qx, qy))
            ox, oy = qx, qy
            ml = mr = 0.0
            e2 = (px - qx) ** 2 + (py - qy) ** 2
            d = (px - qx, py - qy, e2) if e2 > t2 else None
    if out[-1] != run[-1]:
        out.append(run[-1])
    return out


def reference_line(xs, ys, coeffs, t):
    ax, bx, ay, by = coeffs
    runs, run = [], []
    for x, y in zip(xs, ys):
        p = (ax * x + bx, ay * y + by)
        if math.isfinite(p[0]) and math.isfinite(p[1]):
            run.append(p)
        else:
            if run:
                runs.append(run)
            run = []
    if run:
        runs.append(run)
    return [reference_simplify(r, t) if len(r) >= 3 else r for r in runs]


@pytest.mark.parametrize("seed", range(6))
def test_simplifier_matches_plain_reference_on_random_walks(seed):
    rng = random.Random(seed)
    n = 3000
    xs, ys = [], []
    x = y = 0.0
    for _ in range(n):
        # Mostly forward with noise, some reversals, some gaps and repeated points.
        r = rng.random()
        if r < 0.02:
            xs.append(NAN)
            ys.append(y)
            continue
        if r < 0.05:
            xs.append(x)
            ys.append(y)
            continue
        x += rng.gauss(0.3 if rng.random() < 0.9 else -1.0, 0.2)
        y += rng.gauss(0, 0.3)
        xs.append(x)
        ys.append(y)
    coeffs = (3.0, 1.5, -2.0, 40.0)
    t = rng.choice([0.1, 0.5, 2.0])
    expected = reference_line(xs, ys, coeffs, t)
    assert line_d(xs, ys, coeffs, simplify_threshold=t) == path_data(expected)


# ----------------------------------------------------------------------------
# Array forms
# ----------------------------------------------------------------------------


def array_forms():
    base = np.array([1.0, 2.0, 4.0, 8.0, 3.0, 1.0, 16.0])
    wide = np.zeros((7, 3))
    wide[:, 1] = base
    return base, [
        base.astype(np.float32),
        base.astype(np.int64),
        np.repeat(base, 2)[::2],  # strided
        wide[:, 1],  # non-contiguous column of a 2-D array
        base.astype(">f8"),  # other byte order
        base.tolist(),
        tuple(base.tolist()),
    ]


def fast_path_svg(xs, ys):
    s = core.Scene(100, 100)
    s.add_line_xform(xs, ys, 2.0, 1.0, 3.0, 2.0, RED, simplify=False, x_scale="log")
    s.add_line_xform(xs, ys, 2.0, 1.0, 3.0, 2.0, RED, simplify_threshold=0.5)
    s.add_band_xform(xs, ys, ys, 2.0, 1.0, 3.0, 2.0, RED, y_scale="symlog")
    s.add_markers_xform(xs, ys, 2.0, 1.0, 3.0, 2.0, "D", 3.0, RED)
    s.add_markers_xform_colored(xs, ys, 2.0, 1.0, 3.0, 2.0, "o", 3.0, [RED] * 7)
    return s.to_svg()


def test_every_numeric_array_form_gives_the_float64_nodes():
    base, forms = array_forms()
    expected = fast_path_svg(base, base[::-1].copy())
    for form in forms:
        ys = form[::-1] if not isinstance(form, (list, tuple)) else list(reversed(form))
        assert fast_path_svg(form, ys) == expected, type(form)


# ----------------------------------------------------------------------------
# Bands
# ----------------------------------------------------------------------------


def band_body(seq, lo, hi, coeffs=IDENTITY, **kwargs):
    s = core.Scene(10, 10)
    s.add_band_xform(seq, lo, hi, *coeffs, (0, 0, 255, 64), **kwargs)
    return body_of(s)


def test_band_is_lower_edge_forward_then_upper_edge_back():
    body = band_body([0, 1, 2], [0, 1, 0], [5, 6, 7], (2.0, 1.0, -1.0, 10.0))
    assert body == (
        '<path d="M1.000 10.000 L3.000 9.000 L5.000 10.000 L5.000 3.000 L3.000 4.000 '
        'L1.000 5.000 Z" fill="#0000ff" fill-opacity="0.251" stroke="none"/>\n'
    )


def test_band_drops_unusable_points_without_splitting():
    body = band_body([0, 1, 2], [0, NAN, 0], [5, 6, 7])
    assert 'd="M0.000 0.000 L2.000 0.000 L2.000 7.000 L1.000 6.000 L0.000 5.000 Z"' in body


def test_band_with_swapped_axes_maps_seq_along_y():
    body = band_body([1, 10, 100], [0, 0, 0], [1, 2, 3], (1.0, 0.0, 1.0, 0.0), swap_axes=True,
                     y_scale="log", x_scale="symlog")
    k = 10 / 9
    expect = [(0, 0), (0, 1), (0, 2), (3 * 0 + k + math.log10(3), 2), (k + math.log10(2), 1), (k, 0)]
    assert f'd="{path_data([expect])} Z"' in body


@pytest.mark.parametrize(
    "seq, lo, hi",
    [
        ([], [], []),
        ([1], [0], [1]),  # one sample, even though finite
        ([0, 1, 2], [NAN, NAN, NAN], [NAN, 4, NAN]),  # a single usable point
        ([0, 1], [NAN, 0], [NAN, 1]),  # two usable points
        ([0, 1, 2], [0, 0], []),  # the shortest array is empty
    ],
)
def test_band_that_adds_nothing(seq, lo, hi):
    assert band_body(seq, lo, hi) == ""


def test_band_uses_the_shortest_of_three_lengths():
    body = band_body([0, 1, 2, 3], [0, 0, 0], [1, 1])
    assert 'd="M0.000 0.000 L1.000 0.000 L1.000 1.000 L0.000 1.000 Z"' in body


# ----------------------------------------------------------------------------
# Markers
# ----------------------------------------------------------------------------


def marker_defs_and_body(marker, diameter=4.0, **kwargs):
    s = core.Scene(10, 10)
    s.add_markers_xform([1, 2], [3, 4], *IDENTITY, marker, diameter, (0, 128, 0, 255), **kwargs)
    doc = s.to_svg()
    defs = re.search(r'<path id="m0" d="([^"]*)"/>', doc).group(1)
    return defs, body_of(s)


@pytest.mark.parametrize(
    "marker, d",
    [
        ("^", "M0.000 -2.000 L1.900 1.600 L-1.900 1.600 Z"),
        ("v", "M0.000 2.000 L-1.900 -1.600 L1.900 -1.600 Z"),
        ("s", "M-2.000 -2.000 L2.000 -2.000 L2.000 2.000 L-2.000 2.000 Z"),
        ("D", "M0.000 -2.000 L1.600 0.000 L0.000 2.000 L-1.600 0.000 Z"),
        ("+", "M-2.000 0.000 L2.000 0.000 M0.000 -2.000 L0.000 2.000"),
        ("x", "M-2.000 -2.000 L2.000 2.000 M-2.000 2.000 L2.000 -2.000"),
    ],
)
def test_marker_outlines(marker, d):
    assert marker_defs_and_body(marker)[0] == d


def circle_d(r, tol=0.2):
    """The cubic circle of radius r around the origin, as the clip circle is built."""
    return circle_path_data(0.0, 0.0, r, tol)


@pytest.mark.parametrize("diameter", [6.0, 3000.0])
def test_circle_marker_is_flattened_at_tolerance_0_2(diameter):
    # 1500 / 0.2 is past the four-arc limit: five arcs (a 0.05 tolerance would give six).
    d = marker_defs_and_body("o", diameter=diameter)[0]
    assert d == circle_d(diameter / 2)
    assert d.count("C") == (4 if diameter < 100 else 5)


@pytest.mark.parametrize("marker", ["o", ".", "circle", "", "xx", "S", "^^", "é"])
def test_every_other_marker_is_a_circle(marker):
    assert marker_defs_and_body(marker, diameter=6.0)[0] == circle_d(3.0)


@pytest.mark.parametrize(
    "marker, kwargs, group",
    [
        # Open outlines are stroked in the edge colour or else the fill colour, at least 1 wide.
        ("x", {"edge_width": 0.5}, 'fill="none" stroke="#008000" stroke-width="1.000"'),
        ("+", {"edge_color": (1, 2, 3, 4), "edge_width": 2.5},
         'fill="none" stroke="#010203" stroke-width="2.500" stroke-opacity="0.016"'),
        # Closed outlines are filled, stroked only with an edge colour, at the width given.
        ("s", {"edge_width": 0.5}, 'fill="#008000" stroke="none"'),
        ("o", {"edge_color": (9, 9, 9, 255), "edge_width": 0.25},
         'fill="#008000" stroke="#090909" stroke-width="0.250"'),
    ],
)
def test_marker_style(marker, kwargs, group):
    _, body = marker_defs_and_body(marker, **kwargs)
    round_ = ' stroke-linecap="round" stroke-linejoin="round"' if "stroke=\"#" in group else ""
    assert body == (
        f"<g {group}{round_}>\n"
        '<use xlink:href="#m0" x="1.000" y="3.000"/>\n'
        '<use xlink:href="#m0" x="2.000" y="4.000"/>\n'
        "</g>\n"
    )


def test_markers_drop_unusable_points_and_share_one_shape():
    s = core.Scene(10, 10)
    s.add_markers_xform([1, NAN, 100, 0, 1000], [1, 2, 3, 4, 5], 1.0, 0.0, 1.0, 0.0, "s", 2,
                        RED, x_scale="log")
    s.add_markers_xform([NAN], [0], *IDENTITY, "s", 2, RED)  # a node with no positions
    s.add_markers_xform([1], [1], *IDENTITY, "D", 2, RED)
    doc = s.to_svg()
    assert re.findall(r'<use xlink:href="#(m\d)" x="([^"]*)" y="([^"]*)"/>', doc) == [
        ("m0", "0.000", "1.000"), ("m0", "2.000", "3.000"), ("m0", "3.000", "5.000"),
        ("m1", "1.000", "1.000"),
    ]
    assert doc.count('<path id="m') == 2


def test_colored_markers_keep_colours_parallel_to_kept_points():
    s = core.Scene(10, 10)
    # The first point is dropped with its colour; the fifth and sixth have no colour.
    colors = [(0, 0, 0, 0), (10, 0, 0, 255), (20, 0, 0, 100), (30, 0, 0, 255)]
    s.add_markers_xform_colored([NAN, 1, 2, 3, 4, 5], [0, 1, 2, 3, 4, 5], *IDENTITY, "+", 4,
                                colors, edge_color=(0, 0, 9, 255), edge_width=0.5)
    assert body_of(s) == (
        '<g fill="#0a0000" stroke="#000009" stroke-width="0.500" '
        'stroke-linecap="round" stroke-linejoin="round">\n'
        '<use xlink:href="#m0" x="1.000" y="1.000" fill="#0a0000"/>\n'
        '<use xlink:href="#m0" x="2.000" y="2.000" fill="#140000" fill-opacity="0.392"/>\n'
        '<use xlink:href="#m0" x="3.000" y="3.000" fill="#1e0000"/>\n'
        "</g>\n"
    )


def test_colored_markers_without_edge_have_no_stroke_even_when_open():
    s = core.Scene(10, 10)
    s.add_markers_xform_colored([1, 2, 3, 4, 5], [1, 2, 3, 4, 5], *IDENTITY, "x", 4,
                                [RED, RED, RED], edge_width=3.0)
    body = body_of(s)
    assert body.startswith('<g fill="#ff0000" stroke="none">\n')
    assert body.count("<use") == 3


@pytest.mark.parametrize("method", ["add_markers_xform", "add_markers_xform_colored"])
def test_markers_with_nothing_placed_write_nothing(method):
    s = core.Scene(10, 10)
    last = RED if method == "add_markers_xform" else [RED]
    getattr(s, method)([NAN], [1], *IDENTITY, "o", 3, last)
    getattr(s, method)([], [], *IDENTITY, "o", 3, last)
    assert body_of(s) == ""
