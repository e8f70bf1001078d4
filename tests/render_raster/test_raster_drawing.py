"""What to_png draws: fills, strokes, dashes, caps, joins, groups with clips and opacity."""
import io
import math
import threading

import numpy as np
import pytest
from PIL import Image

import _corvane_core as core

from ..helpers import builder_calls_during

RED = (255, 0, 0, 255)
BLUE = (0, 0, 255, 255)
BLACK = (0, 0, 0, 255)


def rect(x, y, w, h):
    return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]


def draw(scene, dpi=72.0, transparent=False):
    return np.asarray(Image.open(io.BytesIO(scene.to_png(dpi=dpi, transparent=transparent))))


def test_half_transparent_fill_is_straight_alpha_in_transparent_output():
    s = core.Scene(10, 10)
    s.add_path(rect(0, 0, 10, 10), close=True, fill_color=(255, 0, 0, 128))
    assert (draw(s, transparent=True) == (255, 0, 0, 128)).all()
    # On the white page the same fill is blended.
    assert (draw(s)[5, 5] == (255, 127, 127, 255)).all()


def test_opaque_fills_of_every_run_length():
    # Solid runs are written several pixels at a time: every length, and nothing past either end.
    s = core.Scene(20, 9)
    for w in range(1, 10):
        s.add_path(rect(3, w - 1, w, 1), close=True, fill_color=(10, 200, 30, 255))
    px = draw(s)
    for w in range(1, 10):
        row = px[w - 1]
        assert (row[3:3 + w] == (10, 200, 30, 255)).all()
        assert (row[:3] == 255).all() and (row[3 + w:] == 255).all()


def test_unpremultiplied_colours_round_back():
    s = core.Scene(8, 1)
    for i, a in enumerate([1, 3, 64, 100, 128, 200, 254, 255]):
        s.add_path(rect(i, 0, 1, 1), close=True, fill_color=(90, 200, 17, a))
    px = draw(s, transparent=True)[0]
    assert list(px[:, 3]) == [1, 3, 64, 100, 128, 200, 254, 255]
    # Premultiplying to 8 bits loses precision at low alpha; the rounding back stays close.
    for (r, g, b, a) in px:
        tolerance = 255 / a
        assert abs(int(r) - 90) <= tolerance and abs(int(g) - 200) <= tolerance
        assert abs(int(b) - 17) <= tolerance


def test_straight_alpha_of_every_colour_and_alpha():
    # An image holding every (channel, alpha) pair is premultiplied when drawn onto the
    # transparent page and converted back when written: both steps, in plain arithmetic.
    c, a = np.meshgrid(np.arange(256), np.arange(256))
    rgba = np.stack([c, 255 - c, c, a], axis=-1).astype(np.uint8)
    s = core.Scene(256, 256)
    s.add_image(rgba.tobytes(), 256, 256, 0, 0, 256, 256)
    got = draw(s, transparent=True)

    def straight(value):
        pre = (value * a + 127) // 255
        with np.errstate(divide="ignore", invalid="ignore"):
            v = np.trunc(np.clip(pre / (a / 255.0) + 0.5, 0, 255))
        return np.where(a == 255, value, np.nan_to_num(v, nan=0.0))

    assert (got[..., 3] == a).all()
    for k, value in enumerate([c, 255 - c, c]):
        assert (got[..., k] == straight(value)).all(), k


def test_scale_maps_points_to_pixels():
    s = core.Scene(20, 10)
    s.add_path(rect(5, 2, 10, 4), close=True, fill_color=RED)
    px = draw(s, dpi=144)
    covered = np.argwhere((px == RED).all(axis=2))
    assert covered.min(axis=0).tolist() == [4, 10] and covered.max(axis=0).tolist() == [11, 29]


@pytest.mark.parametrize("rule, hole_painted", [("nonzero", True), ("evenodd", False)])
def test_fill_rules(rule, hole_painted):
    s = core.Scene(30, 30)
    # Two squares wound the same way, the inner one inside the outer one.
    s.add_path(rect(0, 0, 30, 30) + [(0, 0)] + rect(10, 10, 10, 10) + [(10, 10)], close=True,
               fill_color=RED, fill_rule=rule)
    px = draw(s)
    assert (px[2, 2] == RED).all()
    assert (px[15, 15] == RED).all() == hole_painted


@pytest.mark.parametrize("dash, gaps", [
    (None, False),
    ([5, 3], True),
    ([5, 3, 2], False),   # odd length: solid
    ([0, 0], False),      # zero sum: solid
    ([4, -1], False),     # negative entry: solid
])
def test_dash_lists(dash, gaps):
    s = core.Scene(100, 10)
    s.add_path([(0, 5), (100, 5)], stroke_color=BLACK, stroke_width=4, dash=dash)
    row = draw(s)[5, :, 0]
    assert (row > 128).any() == gaps
    assert (row < 10).any()


def test_dash_pattern_positions():
    s = core.Scene(40, 10)
    s.add_path([(0, 5), (40, 5)], stroke_color=BLACK, stroke_width=4, dash=[6, 4])
    row = draw(s)[5, :, 0]
    on = [x for x in range(40) if row[x] < 10]
    assert on == [x for x in range(40) if x % 10 < 6]


def ink(px):
    """Pixels' worth of black ink on the white page."""
    return float((255 - px[..., 0].astype(np.float64)).sum() / 255)


def inked_extent(px):
    cols = np.nonzero((px[..., 0] < 128).any(axis=0))[0]
    return 0 if cols.size == 0 else int(cols.max() - cols.min() + 1)


# A 4 pt stroke at 144 dpi: caps of 8 pixels across. Round caps are polygons within an eighth
# of a pixel of the arc, a few percent short of the disc.
ZERO_LENGTH_CAPS = [("butt", 0.0), ("round", math.pi * 16), ("square", 64.0)]


@pytest.mark.parametrize("cap, area", ZERO_LENGTH_CAPS)
def test_zero_length_dashes_draw_their_caps(cap, area):
    s = core.Scene(100, 20)
    s.add_path([(5, 10), (95, 10)], stroke_color=BLACK, stroke_width=4, cap=cap, dash=[0, 10])
    px = draw(s, dpi=144)
    for k in range(9):  # a dot every 10 pt; the pattern restarts past the end, at 95
        cx = 2 * (5 + 10 * k)
        assert ink(px[:, cx - 8:cx + 8]) == pytest.approx(area, rel=0.05, abs=0.5), k
    assert ink(px[:, 2 * 8:2 * 12]) == pytest.approx(0, abs=0.01)  # the gaps stay blank


@pytest.mark.parametrize("dash, dots", [
    ([6, 4, 0, 4], [(6 + 4) * 2, (20 + 6 + 4) * 2]),  # a dot between dashes
    ([0, 8], [0, 16, 32]),
])
def test_zero_length_dashes_within_patterns(dash, dots):
    s = core.Scene(40, 20)
    s.add_path([(0, 10), (40, 10)], stroke_color=BLACK, stroke_width=2, cap="round", dash=dash)
    px = draw(s, dpi=144)
    for cx in dots:
        assert px[20, cx, 0] < 64, cx


def test_zero_length_dashes_take_the_direction_of_the_path():
    s = core.Scene(60, 60)
    s.add_path([(10, 10), (50, 50)], stroke_color=BLACK, stroke_width=4, cap="square",
               dash=[0, 20 * math.sqrt(2)])
    px = draw(s, dpi=144)
    dot = px[10:30, 10:30]  # the first dot, around (20, 20) px: a square turned by 45 degrees
    assert ink(dot) == pytest.approx(64, abs=0.5)
    assert inked_extent(dot) >= 10


@pytest.mark.parametrize("cap, area", ZERO_LENGTH_CAPS)
@pytest.mark.parametrize("close", [False, True])
def test_zero_length_subpaths_draw_their_caps(cap, area, close):
    s = core.Scene(20, 20)
    s.add_path([(10, 10), (10, 10)], stroke_color=BLACK, stroke_width=4, cap=cap, close=close)
    px = draw(s, dpi=144)
    assert ink(px) == pytest.approx(area, rel=0.05, abs=0.5)
    if area:
        assert inked_extent(px) == 8  # a square along the x axis


def test_zero_length_subpath_square_follows_the_path_space():
    s = core.Scene(20, 20)
    c, r = math.cos(math.pi / 4), math.sin(math.pi / 4)
    s.begin_group(c, r, -r, c, 10, 10)
    s.add_path([(0, 0), (0, 0)], stroke_color=BLACK, stroke_width=4, cap="square")
    s.end_group()
    px = draw(s, dpi=144)
    assert ink(px) == pytest.approx(64, abs=0.5) and inked_extent(px) >= 10


@pytest.mark.parametrize("cap, reach", [("butt", 20), ("square", 25), ("round", 25)])
def test_caps_extend_by_half_the_width(cap, reach):
    s = core.Scene(40, 20)
    s.add_path([(10, 10), (20, 10)], stroke_color=BLACK, stroke_width=10, cap=cap)
    px = draw(s)
    inked = np.nonzero(px[10, :, 0] < 128)[0]
    assert (inked.min(), inked.max() + 1) == (30 - reach, reach)
    # A round cap leaves its corner blank; a square cap fills it. (The pixel at the corner
    # of the cap's box is entirely outside the round cap's circle, and inside the square.)
    assert (px[5, 24, 0] < 128) == (cap == "square")


def corner(join, angle_deg, width=4):
    """A corner at (50, 50) whose arms open by angle_deg, pointing right; returns how far right
    of the vertex the ink reaches."""
    s = core.Scene(100, 100)
    a = math.radians(angle_deg) / 2
    arm = 40
    s.add_path([(50 - arm * math.cos(a), 50 - arm * math.sin(a)), (50, 50),
                (50 - arm * math.cos(a), 50 + arm * math.sin(a))],
               stroke_color=BLACK, stroke_width=width, join=join)
    inked = np.nonzero(draw(s, dpi=144)[100, :, 0] < 128)[0]
    return (inked.max() + 1) / 2 - 50


def test_joins_and_the_miter_limit():
    # At 60 degrees the miter reaches w/2 / sin(30°) = w from the vertex; bevel stays near w/4.
    assert corner("miter", 60) == pytest.approx(4, abs=0.6)
    assert corner("bevel", 60) == pytest.approx(1, abs=0.6)
    assert corner("round", 60) == pytest.approx(2, abs=0.6)
    # At 20 degrees the miter would reach 5.8 widths, past the limit of 4: it is bevelled.
    assert corner("miter", 20) == pytest.approx(corner("bevel", 20), abs=0.5)


def exact_stroke(points, width, cap, join, size, samples=8):
    """The fraction of each pixel of a size x size page inside the stroke of the polyline, by
    sampling: the segments' rectangles, a half disc past each end with round caps, and at each
    inner vertex the round join's sector or the bevel's triangle on the outer side of the turn."""
    h = width / 2
    at = (np.arange(size)[:, None] + (np.arange(samples) + 0.5) / samples).ravel()
    px, py = np.meshgrid(at, at)  # x along the columns, y down the rows
    inside = np.zeros(px.shape, bool)
    pts = [np.array(p, float) for p in points]
    for a, b in zip(pts, pts[1:]):
        d = b - a
        t = ((px - a[0]) * d[0] + (py - a[1]) * d[1]) / (d @ d)
        across = np.abs((px - a[0]) * d[1] - (py - a[1]) * d[0]) / np.hypot(*d)
        inside |= (t >= 0) & (t <= 1) & (across <= h)
    if cap == "round":
        for end, before in ((pts[0], pts[1]), (pts[-1], pts[-2])):
            out = end - before
            inside |= (np.hypot(px - end[0], py - end[1]) <= h) & \
                      ((px - end[0]) * out[0] + (py - end[1]) * out[1] >= 0)
    for v0, v, v1 in zip(pts, pts[1:], pts[2:]):
        d0, d1 = v - v0, v1 - v
        turn = d0[0] * d1[1] - d0[1] * d1[0]
        side = -np.sign(turn) or 1.0  # the outer side of the turn
        n0 = side * h * np.array([-d0[1], d0[0]]) / np.hypot(*d0)
        n1 = side * h * np.array([-d1[1], d1[0]]) / np.hypot(*d1)
        if join == "round":
            # p - v = s n0 + t n1 with s, t >= 0: within the sector between the two normals
            det = n0[0] * n1[1] - n0[1] * n1[0]
            if det == 0:
                continue
            qx, qy = px - v[0], py - v[1]
            s_ = (qx * n1[1] - qy * n1[0]) / det
            t_ = (n0[0] * qy - n0[1] * qx) / det
            inside |= (s_ >= 0) & (t_ >= 0) & (np.hypot(qx, qy) <= h)
            continue
        tri = [v, v + n0, v + n1]
        signs = [(px - p[0]) * (q[1] - p[1]) - (py - p[1]) * (q[0] - p[0])
                 for p, q in zip(tri, tri[1:] + tri[:1])]
        inside |= ((signs[0] >= 0) & (signs[1] >= 0) & (signs[2] >= 0)) | \
                  ((signs[0] <= 0) & (signs[1] <= 0) & (signs[2] <= 0))
    return inside.reshape(size, samples, size, samples).mean(axis=(1, 3))


@pytest.mark.parametrize("cap", ["butt", "round"])
@pytest.mark.parametrize("join", ["round", "bevel"])
def test_thick_strokes_of_short_segments_cover_their_ground(cap, join):
    # Strokes far wider than their segments: where the inner side of a turn reaches past the
    # neighbouring segments, no part of the ground may be left out.
    rng = np.random.default_rng(4)
    lines = [[(0, 5), (10, 5), (10, 9)]]
    for _ in range(6):
        start = rng.uniform(12, 28, 2)
        steps = rng.uniform(-6, 6, (rng.integers(2, 5), 2))
        lines.append([tuple(p) for p in np.vstack([start, start + np.cumsum(steps, axis=0)])])
    for points in lines:
        for width in (8.0, 30.0):
            s = core.Scene(40, 40)
            s.add_path(points, stroke_color=BLACK, stroke_width=width, cap=cap, join=join)
            alpha = draw(s, transparent=True)[:, :, 3] / 255
            exact = exact_stroke(points, width, cap, join, 40)
            assert np.abs(alpha - exact).max() < 0.2, (points, width)


def test_group_transform_and_rect_clip():
    s = core.Scene(40, 40)
    s.begin_group(2, 0, 0, 2, 10, 5, clip=(0, 0, 5, 5))
    s.add_path(rect(-100, -100, 200, 200), close=True, fill_color=RED)
    s.end_group()
    px = draw(s)
    covered = np.argwhere((px == RED).all(axis=2))
    # The clip (0..5 in group units) lands on 10..20 by 5..15 on the page.
    assert covered.min(axis=0).tolist() == [5, 10] and covered.max(axis=0).tolist() == [14, 19]
    assert (px[30, 30] == 255).all()


def test_nested_clips_intersect():
    s = core.Scene(40, 40)
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(0, 0, 20, 40))
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(10, 0, 30, 40))
    s.add_path(rect(0, 0, 40, 40), close=True, fill_color=BLUE)
    s.end_group()
    s.end_group()
    row = draw(s)[20]
    blue = [x for x in range(40) if (row[x] == BLUE).all()]
    assert blue == list(range(10, 20))


def test_soft_clip_edges_multiply():
    s = core.Scene(4, 4)
    # Two clips that each cover half of column 1: the product covers about a quarter.
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(1.5, 0, 10, 10))
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(1.5, 0, 10, 10))
    s.add_path(rect(0, 0, 4, 4), close=True, fill_color=BLACK)
    s.end_group()
    s.end_group()
    value = int(draw(s, transparent=True)[2, 1, 3])
    assert value == pytest.approx(64, abs=3)


def test_group_opacity_composites_one_layer():
    s = core.Scene(30, 10)
    s.begin_group(1, 0, 0, 1, 0, 0, opacity=0.5)
    s.add_path(rect(0, 0, 20, 10), close=True, fill_color=RED)
    s.add_path(rect(10, 0, 20, 10), close=True, fill_color=RED)
    s.end_group()
    row = draw(s)[5]
    assert (row == row[0]).all(), "overlap must not be darker"
    assert tuple(row[0]) == (255, 127, 127, 255)


@pytest.mark.parametrize("opacity, painted", [(0.0, False), (-3.0, False), (2.0, True),
                                              (math.nan, True)])
def test_group_opacity_out_of_range(opacity, painted):
    s = core.Scene(10, 10)
    s.begin_group(1, 0, 0, 1, 0, 0, opacity=opacity)
    s.add_path(rect(0, 0, 10, 10), close=True, fill_color=RED)
    s.end_group()
    assert (draw(s)[5, 5] == RED).all() == painted


def test_circle_clip_is_antialiased_and_round():
    s = core.Scene(40, 40)
    s.begin_group(1, 0, 0, 1, 0, 0, clip_circle=(20, 20, 10))
    s.add_path(rect(0, 0, 40, 40), close=True, fill_color=BLACK)
    s.end_group()
    alpha = draw(s, transparent=True)[:, :, 3].astype(float) / 255
    assert alpha.sum() == pytest.approx(math.pi * 100, rel=0.01)
    assert 0 < alpha[20, 10] < 1 or 0 < alpha[20, 9] < 1


def test_enormous_coordinates_are_clipped_not_overflowed():
    s = core.Scene(50, 50)
    s.add_path([(-1e30, -1e30), (1e30, -1e30), (1e30, 1e30), (-1e30, 1e30)], close=True,
               fill_color=BLUE)
    s.add_path([(-1e12, 25), (1e12, 25.0)], stroke_color=RED, stroke_width=2)
    px = draw(s)
    assert (px[0, 0] == BLUE).all() and (px[49, 49] == BLUE).all()
    assert (px[24, :] == RED).all()


@pytest.mark.parametrize("bad", [math.nan, math.inf, 1e300])
def test_paths_with_unusable_coordinates_are_skipped(bad):
    s = core.Scene(20, 20)
    s.add_path([(0, 0), (20, 0), (bad, 20), (0, 20)], close=True, fill_color=RED,
               stroke_color=BLACK)
    s.add_path(rect(5, 5, 10, 10), close=True, fill_color=BLUE)
    px = draw(s)
    assert (px[10, 10] == BLUE).all()
    assert (px[1, 1] == 255).all()


def test_degenerate_clips_hide_or_keep():
    s = core.Scene(10, 10)
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(2, 2, 0, 0))  # zero area: nothing shows
    s.add_path(rect(0, 0, 10, 10), close=True, fill_color=RED)
    s.end_group()
    assert (draw(s) == 255).all()


def busy_scene():
    s = core.Scene(400, 300)
    rng = np.random.default_rng(3)
    for _ in range(100):
        pts = [tuple(p) for p in rng.uniform(0, 300, size=(20, 2)).tolist()]
        s.add_path(pts, stroke_color=BLACK, fill_color=(0, 90, 200, 60))
    return s


def test_concurrent_renders_of_one_scene_agree():
    s = busy_scene()
    reference = s.to_png(dpi=150)
    out = []
    threads = [threading.Thread(target=lambda: out.append(s.to_png(dpi=150))) for _ in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert out == [reference] * 3


def test_builder_during_render_raises_already_borrowed():
    s = busy_scene()
    errors, _ = builder_calls_during(
        lambda: s.to_png(dpi=300), lambda: s.add_path([(1, 1), (2, 2)], stroke_color=BLACK)
    )
    assert errors, "never observed a builder call during a render"
    assert set(errors) == {"Already borrowed"}


def test_pages_after_other_renders_start_from_the_page_colour():
    # Rasters of finished renders are reused: a page drawn after a busy one of the same size,
    # or after a larger one, shows nothing of it, banded or not.
    painted = core.Scene(400, 300)
    painted.add_path(rect(0, 0, 400, 300), close=True, fill_color=(200, 30, 10, 255))
    empty = [core.Scene(400, 300), core.Scene(390, 290)]
    for before in (painted, busy_scene()):
        for scene in empty:
            for dpi in (72.0, 150.0):
                before.to_png(dpi=dpi)
                assert (draw(scene, dpi, transparent=True) == 0).all()
                before.to_png(dpi=dpi, transparent=True)
                assert (draw(scene, dpi) == 255).all()
