"""Iso-lines (cell cases, saddles, stitching order) and filled contour band images."""
import math

import contourpy
import numpy as np
import pytest
from scipy.spatial import cKDTree

import _corvane_core as cc

NAN = math.nan


def f(level, p, q):
    return 0.5 if q == p else (level - p) / (q - p)


def crossings(tl, tr, br, bl, level):
    """The four edge crossings of the single cell of a 2 x 2 grid."""
    return {
        "T": (f(level, tl, tr), 0.0),
        "B": (f(level, bl, br), 1.0),
        "L": (0.0, f(level, tl, bl)),
        "R": (1.0, f(level, tr, br)),
    }


# The segment(s) of each case code, first end to second end.
CASES = {
    1: ["BL"], 14: ["BL"], 2: ["RB"], 13: ["RB"], 3: ["RL"], 12: ["RL"],
    4: ["TR"], 11: ["TR"], 6: ["TB"], 9: ["TB"], 7: ["TL"], 8: ["TL"],
}


@pytest.mark.parametrize("code", sorted(CASES) + [0, 15])
def test_every_cell_case(code):
    # corners from the code bits, TL TR BR BL; unequal highs so the crossings are not all 0.5
    tl, tr, br, bl = [(0.9 + 0.1 * i) if code >> (3 - i) & 1 else 0.1 * i for i in range(4)]
    level = 0.5
    lines = cc.contour_lines([tl, tr, bl, br], 2, 2, [level])
    p = crossings(tl, tr, br, bl, level)
    expected = [(0, False, [p[s[0]], p[s[1]]]) for s in CASES.get(code, [])]
    assert lines == expected


@pytest.mark.parametrize(
    "grid, level, segments",
    [
        # code 10 (TL and BR high), centre 0.5 is not below the level: T->R, B->L
        ([1, 0, 0, 1], 0.5, ["TR", "BL"]),
        ([1, 0, 0, 1], 0.6, ["LT", "RB"]),          # level above the centre joins L->T, R->B
        # code 5 (TR and BL high): level <= centre joins L->T, R->B, otherwise T->R, B->L
        ([0, 1, 1, 0], 0.5, ["LT", "RB"]),
        ([0, 1, 1, 0], 0.6, ["TR", "BL"]),
    ],
)
def test_saddles(grid, level, segments):
    tl, tr, bl, br = grid  # row-major: row 0 = [TL, TR], row 1 = [BL, BR]
    p = crossings(tl, tr, br, bl, level)
    assert cc.contour_lines(grid, 2, 2, [level]) == [
        (0, False, [p[s[0]], p[s[1]]]) for s in segments]


def test_spec_like_small_grids():
    assert cc.contour_lines([0, 0, 0, 1], 2, 2, [0.5]) == [(0, False, [(1.0, 0.5), (0.5, 1.0)])]
    bump = [0, 0, 0, 0, 1, 0, 0, 0, 0]
    assert cc.contour_lines(bump, 3, 3, [0.5]) == [
        (0, True, [(1.0, 0.5), (0.5, 1.0), (1.0, 1.5), (1.5, 1.0)])]


def test_a_corner_equal_to_the_level_counts_as_above():
    # TL == level: code 8, so a (degenerate) T->L segment at the corner
    assert cc.contour_lines([0.5, 0, 0, 0], 2, 2, [0.5]) == [(0, False, [(0.0, 0.0), (0.0, 0.0)])]
    assert cc.contour_lines([0.5, 0.5, 0.5, 0.5], 2, 2, [0.5]) == []  # all at or above


def test_open_lines_come_before_loops_and_start_at_their_free_end():
    # A loop around (1, 1) comes first in cell order; an open line crosses the right-hand column.
    z = np.zeros((4, 6))
    z[1, 1] = 1.0
    z[:, 5] = 1.0
    lines = cc.contour_lines(z.ravel(), 6, 4, [0.5])
    assert [closed for _, closed, _ in lines] == [False, True]
    _, _, open_pts = lines[0]
    assert open_pts == [(4.5, 0.0), (4.5, 1.0), (4.5, 2.0), (4.5, 3.0)]
    _, _, loop = lines[1]
    assert len(loop) == 4 and loop[0] != loop[-1]  # closed lines do not repeat their start


def test_levels_are_grouped_in_order():
    z = np.add.outer(np.arange(5.0), np.arange(5.0))  # a ramp: one open line per level
    lines = cc.contour_lines(z.ravel(), 5, 5, [6.5, NAN, 1.5, 100.0, 3.0])
    assert [i for i, _, _ in lines] == [0, 2, 4]
    assert all(not closed for _, closed, _ in lines)


def test_nan_sample_removes_the_four_cells_around_it():
    z = np.add.outer(np.zeros(5), np.arange(5.0))  # vertical lines x = const
    z[2, 2] = np.nan
    lines = cc.contour_lines(z.ravel(), 5, 5, [1.5, 2.5])
    # x = 1.5 and x = 2.5 both pass through cells touching (2, 2): each is cut in two
    assert [(i, len(p)) for i, _, p in lines] == [(0, 2), (0, 2), (1, 2), (1, 2)]
    assert lines[0][2] == [(1.5, 0.0), (1.5, 1.0)]
    assert lines[1][2] == [(1.5, 3.0), (1.5, 4.0)]
    z[2, 2] = np.inf
    assert cc.contour_lines(z.ravel(), 5, 5, [1.5, 2.5]) == lines


@pytest.mark.parametrize(
    "values, w, h",
    [([1.0, 2.0], 2, 1), ([1.0, 2.0], 1, 2), ([], 0, 0), ([], 0, 7), ([5, 6, 7, 8, 9], 2, 2)],
)
def test_small_grids_and_surplus_values(values, w, h):
    expected = [] if w < 2 or h < 2 else cc.contour_lines(values[: w * h], w, h, [6.5])
    assert cc.contour_lines(values, w, h, [6.5]) == expected


@pytest.mark.parametrize("name", ["contour_lines", "contourf_image"])
@pytest.mark.parametrize(
    "n, w, h, message",
    [
        (5, 2, 3, "{}: grid is 2x3 = 6 values but only 5 were given; rows must all be the same length"),
        (0, 1, 1, "{}: grid is 1x1 = 1 values but only 0 were given; rows must all be the same length"),
        (0, 2**32, 2**32, "{}: grid shape 4294967296x4294967296 overflows"),
        (3, 2**64 - 1, 2, "{}: grid shape 18446744073709551615x2 overflows"),
    ],
)
def test_grid_check(name, n, w, h, message):
    with pytest.raises(ValueError) as info:
        if name == "contour_lines":
            cc.contour_lines([0.0] * n, w, h, [0.5])
        else:
            cc.contourf_image([0.0] * n, w, h, [0, 1], b"\0" * 4, 1)
    assert str(info.value) == message.format(name)


def _same_points(ours, theirs, tol=1e-9):
    """The two point lists match one to one within tol, in any order."""
    a = np.array([p for line in ours for p in line]).reshape(-1, 2)
    b = np.array([p for line in theirs for p in line]).reshape(-1, 2)
    if a.shape != b.shape:
        return False
    if a.size == 0:
        return True
    da, ia = cKDTree(b).query(a)
    db, ib = cKDTree(a).query(b)
    return da.max() < tol and db.max() < tol and len(set(ia)) == len(a) and len(set(ib)) == len(b)


@pytest.mark.parametrize("shape", [(40, 60), (101, 77)])
def test_agrees_with_contourpy(shape):
    h, w = shape
    yy, xx = np.mgrid[0:h, 0:w]
    z = np.sin(xx / 7.0) * np.cos(yy / 5.0) + 0.02 * xx + 0.3 * np.exp(-((xx - w / 2) ** 2 + (yy - h / 3) ** 2) / 50)
    levels = np.linspace(z.min(), z.max(), 9)[1:-1]
    ours = cc.contour_lines(z.ravel(), w, h, levels)
    gen = contourpy.contour_generator(z=z)
    for i, level in enumerate(levels):
        mine = [(closed, pts) for li, closed, pts in ours if li == i]
        theirs = gen.lines(level)
        # contourpy repeats the first point of a closed line at its end
        ref = [[tuple(p) for p in (a[:-1] if np.array_equal(a[0], a[-1]) and len(a) > 2 else a)]
               for a in theirs]
        assert _same_points([p for _, p in mine], ref)
        assert len(mine) == len(ref)
        assert sorted(len(p) for _, p in mine) == sorted(len(p) for p in ref)
        # every stitched line is a chain of exactly coincident segment ends
        for closed, pts in mine:
            assert len(pts) == len(set(pts)) or not closed


# ----------------------------------------------------------------------------
# contourf_image
# ----------------------------------------------------------------------------

LUT = bytes([10, 11, 12, 255, 20, 21, 22, 255, 30, 31, 32, 255])


def bands_of(rgba):
    """Band index per pixel from the LUT above; -1 for transparent."""
    px = np.frombuffer(rgba, np.uint8).reshape(-1, 4)
    return np.where(px[:, 3] == 0, -1, (px[:, 0].astype(int) - 10) // 10).tolist()


def reference_image(values, w, h, edges, t):
    t = t or 1
    W, H = t * (w - 1) + 1, t * (h - 1) + 1
    v = np.asarray(values, float)[: w * h].reshape(h, w)
    tol = abs(edges[-1] - edges[0]) * 1e-9
    out = np.full((H, W), -1)
    for i in range(H):
        sy = (H - 1 - i) / t
        y0 = math.floor(sy); y1 = min(y0 + 1, h - 1); fy = sy - y0
        for j in range(W):
            sx = j / t
            x0 = math.floor(sx); x1 = min(x0 + 1, w - 1); fx = sx - x0
            s = [v[y0, x0], v[y0, x1], v[y1, x0], v[y1, x1]]
            if not all(math.isfinite(q) for q in s):
                continue
            top = s[0] + fx * (s[1] - s[0])
            bottom = s[2] + fx * (s[3] - s[2])
            val = (bottom - top) * fy + top
            if val < edges[0] - tol or val > edges[-1] + tol:
                continue
            k = 0
            while k < len(edges) - 2 and not val < edges[k + 1]:
                k += 1
            out[i, j] = k
    return W, H, out.ravel().tolist()


@pytest.mark.parametrize("upsample, size", [(4, 5), (0, 2), (1, 2), (3, 4)])
def test_image_size(upsample, size):
    rgba, w, h = cc.contourf_image([0, 1, 1, 2], 2, 2, [0, 1, 2], LUT, upsample)
    assert (w, h) == (size, size) and len(rgba) == size * size * 4


@pytest.mark.parametrize(
    "value, band",
    [(1.0, 1), (2.0, 1), (2 + 1e-12, 1), (2.1, -1), (0.0, 0), (-1e-12, 0), (-0.1, -1), (0.999, 0)],
)
def test_band_boundaries_and_tolerance(value, band):
    rgba, _, _ = cc.contourf_image([value] * 4, 2, 2, [0, 1, 2], LUT, 1)
    assert bands_of(rgba) == [band] * 4


def test_grid_row_zero_is_the_bottom_row_and_columns_run_left_to_right():
    # row 0 = [0, 1], row 1 = [2, 2.5], edges put each sample in its own band
    rgba, w, h = cc.contourf_image([0, 1, 2, 2.5], 2, 2, [0, 0.5, 1.5, 3], bytes(range(16)), 1)
    px = [tuple(rgba[i:i + 4]) for i in range(0, 16, 4)]
    assert px == [(8, 9, 10, 11), (8, 9, 10, 11), (0, 1, 2, 3), (4, 5, 6, 7)]


def test_matches_the_bilinear_rule_on_random_fields():
    rng = np.random.default_rng(2)
    w, h = 7, 5
    values = rng.random(w * h) * 3
    values[17] = np.nan
    edges = [0.2, 1.0, 1.7, 2.9]
    for t in [0, 1, 3, 4]:
        rgba, W, H = cc.contourf_image(values, w, h, edges, LUT, t)
        rw, rh, ref = reference_image(values, w, h, edges, t)
        assert (W, H) == (rw, rh)
        assert bands_of(rgba) == ref
        assert -1 in ref  # the NaN sample and the band limits leave transparent pixels
    # transparent pixels are transparent black
    rgba, _, _ = cc.contourf_image(values, w, h, edges, LUT, 2)
    px = np.frombuffer(rgba, np.uint8).reshape(-1, 4)
    assert (px[px[:, 3] == 0] == 0).all()


def test_unsorted_edges_take_the_first_matching_band():
    # bands are found by scanning: value 1.5 is below edges[1] = 3, so band 0
    rgba, _, _ = cc.contourf_image([1.5] * 4, 2, 2, [0, 3, 1, 4], LUT, 1)
    assert bands_of(rgba) == [0] * 4


@pytest.mark.parametrize(
    "args",
    [
        ([0, 1, 2, 3], 2, 2, [1.0], LUT, 1),     # one edge
        ([0, 1, 2, 3], 2, 2, [], LUT, 1),        # no edge
        ([0, 1, 2], 3, 1, [0, 1], LUT, 1),       # one row
        ([0, 1, 2], 1, 3, [0, 1], LUT, 1),       # one column
        ([], 0, 0, [0, 1], LUT, 1),
    ],
)
def test_empty_images(args):
    assert cc.contourf_image(*args) == (b"", 0, 0)


def test_band_lut_forms_and_shortness():
    grid = [0, 0, 2, 2]
    full = cc.contourf_image(grid, 2, 2, [0, 1, 2], LUT, 2)
    assert cc.contourf_image(grid, 2, 2, [0, 1, 2], bytearray(LUT), 2) == full
    assert cc.contourf_image(grid, 2, 2, [0, 1, 2], list(LUT), 2) == full
    # a table only needs the bands that are used
    assert cc.contourf_image([0.5] * 4, 2, 2, [0, 1, 2], LUT[:4], 1)[0] == LUT[:4] * 4
    # a band used but missing from the table is an error, not a partial image
    with pytest.raises(ValueError):
        cc.contourf_image(grid, 2, 2, [0, 1, 2], LUT[:7], 2)
    with pytest.raises(OverflowError):
        cc.contourf_image(grid, 2, 2, [0, 1, 2], [256, 0, 0, 0], 2)


@pytest.mark.parametrize(
    "w, h, upsample, size_text",
    [
        (2, 2, 40_000, "40001 x 40001 px (12.8 GB"),
        (3, 2, 2**64 - 1, "36893488147419103231 x 18446744073709551616 px ("),
    ],
)
def test_image_allocation_guard(w, h, upsample, size_text):
    with pytest.raises(MemoryError) as info:
        cc.contourf_image([0.0] * (w * h), w, h, [0, 1], LUT, upsample)
    message = str(info.value)
    assert message.startswith("contourf_image would allocate " + size_text)
    assert message.endswith(", limit 4 GB); reduce the resolution or the bin count")


def test_overflowing_interpolation_is_transparent():
    # Finite samples whose difference overflows interpolate to NaN (0 * inf, inf - inf); such
    # a value is in no band. Only the last column, which does not interpolate, is painted.
    row = [-1.7e308, 1.7e308]
    rgba, w, h = cc.contourf_image(row * 2, 2, 2, [-1e308, 0.0, 1e308], LUT, 2)
    assert (w, h) == (3, 3)
    assert bands_of(rgba) == [-1, -1, 1] * 3
