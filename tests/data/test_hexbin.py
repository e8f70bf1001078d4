"""Hexagonal binning: lattice sizes, extents, nearest-centre choice and the result layout."""
import math

import numpy as np
import pytest

import _corvane_core as cc


def _round_half_away(u):
    f = math.floor(abs(u))
    return math.copysign(f + (1.0 if abs(u) - f >= 0.5 else 0.0), u)


def _extent(a, b):
    lo, hi = min(a, b), max(a, b)
    if hi > lo:
        return lo, hi
    if lo == 0 and hi == 0:
        return -0.1, 0.1
    return lo - 0.1 * abs(lo), hi + 0.1 * abs(hi)


def reference_hexbin(xs, ys, gridsize, xlo, xhi, ylo, yhi):
    """The binning rule written out plainly, one point at a time."""
    nx = gridsize or 1
    ny = int(nx / 1.7320508075688772) or 1
    xmin, xmax = _extent(xlo, xhi)
    ymin, ymax = _extent(ylo, yhi)
    p = 1e-9 * (xmax - xmin)
    xmin, xmax = xmin - p, xmax + p
    sx, sy = (xmax - xmin) / nx, (ymax - ymin) / ny
    a_counts = np.zeros((nx + 1, ny + 1))
    b_counts = np.zeros((nx, ny))
    for x, y in zip(xs, ys):
        if not (math.isfinite(x) and math.isfinite(y)):
            continue
        u, v = (x - xmin) / sx, (y - ymin) / sy
        a, b = _round_half_away(u), _round_half_away(v)
        c, d = math.floor(u), math.floor(v)
        da = (u - a) * (u - a) + 3.0 * (v - b) * (v - b)
        db = (u - c - 0.5) * (u - c - 0.5) + 3.0 * (v - d - 0.5) * (v - d - 0.5)
        if db >= da:
            if 0 <= a < nx + 1 and 0 <= b < ny + 1:
                a_counts[int(a), int(b)] += 1
        elif 0 <= c < nx and 0 <= d < ny:
            b_counts[c, d] += 1
    out = [(xmin + ix * sx, ymin + iy * sy, a_counts[ix, iy])
           for iy in range(ny + 1) for ix in range(nx + 1)]
    out += [(xmin + (ix + 0.5) * sx, ymin + (iy + 0.5) * sy, b_counts[ix, iy])
            for iy in range(ny) for ix in range(nx)]
    return out


def test_gridsize_one_has_four_plus_one_centres_and_the_middle_goes_to_the_inner_one():
    cells = cc.hexbin([0.5], [0.5], 1, 0, 1, 0, 1)
    assert len(cells) == 5
    assert [c[2] for c in cells] == [0, 0, 0, 0, 1]
    pad = 1e-9
    assert cells[0] == (-pad, 0.0, 0.0)
    assert cells[1] == pytest.approx((1 + pad, 0.0, 0.0), abs=1e-15)
    assert cells[2] == pytest.approx((-pad, 1.0, 0.0), abs=1e-15)
    assert cells[4] == pytest.approx((0.5, 0.5, 1.0), abs=1e-15)
    assert cc.hexbin([], [], 0, 0, 1, 0, 1) == [(c[0], c[1], 0.0) for c in cells]


@pytest.mark.parametrize(
    "xlo, xhi, first_x, ylo, yhi, first_y",
    [
        (0, 0, -0.1 - 0.2e-9, 0, 0, -0.1),          # both zero: (-0.1, 0.1)
        (5, 5, 4.5 - 1e-9, -2, -2, -2.2),           # a tenth of the magnitude each way
        (3, 1, 1 - 2e-9, 1, 3, 1.0),                # reversed bounds are reordered
    ],
)
def test_extents(xlo, xhi, first_x, ylo, yhi, first_y):
    cells = cc.hexbin([], [], 4, xlo, xhi, ylo, yhi)
    assert cells[0][0] == pytest.approx(first_x, rel=1e-12)
    assert cells[0][1] == pytest.approx(first_y, rel=1e-12)


def test_layout_sizes_and_order():
    nx = 10
    ny = int(nx / math.sqrt(3))  # 5
    cells = cc.hexbin([], [], nx, 0, 10, 0, 5)
    assert len(cells) == (nx + 1) * (ny + 1) + nx * ny
    a = cells[: (nx + 1) * (ny + 1)]
    # lattice A is listed row by row (y outer), x running fastest
    assert [c[1] for c in a[: nx + 1]] == [0.0] * (nx + 1)
    assert a[1][0] > a[0][0] and a[nx + 1][1] > a[0][1]
    b = cells[(nx + 1) * (ny + 1):]
    assert b[0][0] == pytest.approx((a[0][0] + a[1][0]) / 2)
    assert b[0][1] == pytest.approx(0.5)


def test_ties_go_to_the_corner_lattice():
    # nx = 2, ny = 1, y extent (0, 1) unpadded: at v = 0.25 and u = 0.25 the corner centre
    # (0, 0) and the inner centre (0.5, 0.5) are equally far (0.0625 + 3 * 0.0625 each).
    xmin = -2e-9
    sx = (2 + 4e-9) / 2
    x = 0.25 * sx + xmin
    for _ in range(64):
        u = (x - xmin) / sx
        if u == 0.25:
            break
        x = np.nextafter(x, 1.0 if u < 0.25 else -1.0)
    assert (x - xmin) / sx == 0.25
    cells = cc.hexbin([x], [0.25], 2, 0, 2, 0, 1)
    assert cells[0][2] == 1.0
    assert sum(c[2] for c in cells) == 1.0


def test_matches_the_plain_rule_on_random_data():
    rng = np.random.default_rng(11)
    n = 3000
    x = rng.normal(size=n) * 2
    y = rng.normal(size=n)
    x[::50] = np.nan
    y[1::70] = np.inf
    # points outside the extent, on its corners, and on exact lattice positions
    x[2:8] = [-10, 10, -3, 3, 0, 1.5]
    y[2:8] = [0, 0, -2, 2, 0, 0.25]
    for gridsize in [1, 3, 7, 20]:
        got = cc.hexbin(x, y, gridsize, -3, 3, -2, 2)
        want = reference_hexbin(x, y, gridsize, -3, 3, -2, 2)
        assert got == want
    # every point inside the extent is counted exactly once (the border hexagons also reach a
    # little way outside it)
    inside = np.isfinite(x) & np.isfinite(y) & (np.abs(x) <= 3) & (np.abs(y) <= 2)
    assert sum(c[2] for c in cc.hexbin(x[inside], y[inside], 20, -3, 3, -2, 2)) == inside.sum()


def test_shorter_array_rules():
    assert cc.hexbin([0.5, 0.5], [0.5], 1, 0, 1, 0, 1)[4][2] == 1.0
