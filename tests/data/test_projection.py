"""The 3D camera: basis, cube screen box and one-pass vertex projection."""
import math

import numpy as np
import pytest

import _corvane_core as cc

S3 = math.sqrt(3)

# Limits that map x, y, z = 1.0 to p = 1.0 and 0.5 to p = 0.0 on every axis.
UNIT_LIMITS = dict(xmin=0.25, xspan=0.5, ymin=0.25, yspan=0.5, zmin=0.25, zspan=0.5)


def project(xs, ys, zs, elev, azim, ccx=0.0, ccy=0.0, scx=0.0, scy=0.0, scale=1.0, **limits):
    lim = dict(UNIT_LIMITS, **limits)
    return cc.project3d(xs, ys, zs, elev, azim, lim["xmin"], lim["xspan"], lim["ymin"],
                        lim["yspan"], lim["zmin"], lim["zspan"], ccx, ccy, scx, scy, scale)


def basis(elev, azim):
    """(right, up, view) read back through project3d with the three unit vectors."""
    dx, dy, depth = project([1.0, 0.5, 0.5], [0.5, 1.0, 0.5], [0.5, 0.5, 1.0], elev, azim)
    right = np.array(dx)
    up = -np.array(dy)  # device y grows downwards
    return right, up, np.array(depth)


def reference(xs, ys, zs, elev, azim, xmin, xspan, ymin, yspan, zmin, zspan, ccx, ccy, scx,
              scy, scale):
    """The same arithmetic vectorised in NumPy, basis built with math."""
    e, a = math.radians(elev), math.radians(azim)
    v = np.array([math.cos(e) * math.cos(a), math.cos(e) * math.sin(a), math.sin(e)])
    v /= np.sqrt(v @ v)
    r = np.array([-v[1], v[0], 0.0])
    r = np.array([1.0, 0, 0]) if r @ r < 1e-12 else r / np.sqrt(r @ r)
    u = np.cross(v, r)
    px = (np.asarray(xs) - xmin) / xspan - 0.5
    py = (np.asarray(ys) - ymin) / yspan - 0.5
    pz = (np.asarray(zs) - zmin) / zspan - 0.5
    dot = lambda w: px * w[0] + py * w[1] + pz * w[2]  # noqa: E731
    return (dot(r) - scx) * scale + ccx, ccy - (dot(u) - scy) * scale, dot(v)


# ---------------------------------------------------------------------------
# Camera basis and cube box
# ---------------------------------------------------------------------------

@pytest.mark.parametrize(
    "elev, azim, right, up, view",
    [
        (0, 0, (0, 1, 0), (0, 0, 1), (1, 0, 0)),
        (0, 90, (-1, 0, 0), (0, 0, 1), (0, 1, 0)),
        (30, -60, (S3 / 2, 0.5, 0), (-0.25, S3 / 4, S3 / 2), (S3 / 4, -0.75, 0.5)),
        # Straight down or up: data x stays to the right whatever the azimuth.
        (90, 0, (1, 0, 0), (0, 1, 0), (0, 0, 1)),
        (90, 137, (1, 0, 0), (0, 1, 0), (0, 0, 1)),
        (-90, 0, (1, 0, 0), (0, -1, 0), (0, 0, -1)),
        (-90, -45, (1, 0, 0), (0, -1, 0), (0, 0, -1)),
    ],
)
def test_camera_basis(elev, azim, right, up, view):
    r, u, v = basis(elev, azim)
    np.testing.assert_allclose(r, right, atol=1e-12)
    np.testing.assert_allclose(u, up, atol=1e-12)
    np.testing.assert_allclose(v, view, atol=1e-12)


@pytest.mark.parametrize(
    "elev, azim, expected",
    [
        (0, 0, (-0.5, 0.5, -0.5, 0.5)),
        (30, -60, (-(1 + S3) / 4, (1 + S3) / 4, -(1 + 3 * S3) / 8, (1 + 3 * S3) / 8)),
        (90, 10, (-0.5, 0.5, -0.5, 0.5)),
        (-90, 10, (-0.5, 0.5, -0.5, 0.5)),
        (0, 45, (-math.sqrt(0.5), math.sqrt(0.5), -0.5, 0.5)),
    ],
)
def test_cube_screen_bbox(elev, azim, expected):
    got = cc.cube_screen_bbox(elev, azim)
    assert isinstance(got, tuple) and len(got) == 4
    np.testing.assert_allclose(got, expected, atol=1e-12)
    assert got[0] == -got[1] and got[2] == -got[3]


def test_cube_screen_bbox_of_a_nan_camera_skips_nothing_into_nan():
    # Every candidate is NaN, so the folds keep their starting infinities.
    assert cc.cube_screen_bbox(math.nan, 0) == (math.inf, -math.inf, math.inf, -math.inf)


@pytest.mark.parametrize("elev, azim", [(35, -50), (-20, 200), (89.99999, 3), (12, 0)])
def test_cube_screen_bbox_bounds_the_projected_corners(elev, azim):
    corners = np.array([[x, y, z] for x in (0, 1) for y in (0, 1) for z in (0, 1)], float)
    dx, dy, _ = project(corners[:, 0], corners[:, 1], corners[:, 2], elev, azim,
                        xmin=0, xspan=1, ymin=0, yspan=1, zmin=0, zspan=1)
    min_x, max_x, min_y, max_y = cc.cube_screen_bbox(elev, azim)
    assert (min(dx), max(dx)) == pytest.approx((min_x, max_x), abs=1e-12)
    assert (-max(dy), -min(dy)) == pytest.approx((min_y, max_y), abs=1e-12)


# ---------------------------------------------------------------------------
# Projection
# ---------------------------------------------------------------------------

def test_device_mapping_at_elev_0_azim_0():
    xs, ys, zs = [0.2, 1.7], [0.9, -0.3], [0.4, 2.5]
    dx, dy, depth = project(xs, ys, zs, 0, 0, ccx=100, ccy=50, scx=0.1, scy=-0.2, scale=10,
                            xmin=0, xspan=2, ymin=-1, yspan=4, zmin=0, zspan=1)
    px = [(x - 0) / 2 - 0.5 for x in xs]
    py = [(y + 1) / 4 - 0.5 for y in ys]
    pz = [z - 0.5 for z in zs]
    assert dx == pytest.approx([(p - 0.1) * 10 + 100 for p in py])
    assert dy == pytest.approx([50 - (p + 0.2) * 10 for p in pz])
    assert depth == pytest.approx(px)


def test_centre_of_the_limits_lands_on_the_device_centre():
    dx, dy, depth = project([5.0], [-2.0], [30.0], 27, 81, ccx=320, ccy=240, scx=0.25,
                            scy=-0.5, scale=400, xmin=0, xspan=10, ymin=-4, yspan=4, zmin=20,
                            zspan=20)
    assert dx == [320 + (-0.25) * 400]
    assert dy == [240 + (-0.5) * 400]
    assert depth == [0.0]


def test_matches_numpy_on_random_data():
    rng = np.random.default_rng(7)
    n = 10_000
    xs, ys, zs = rng.normal(size=(3, n)) * [[3], [0.01], [1e4]]
    args = (-20.0, 137.5, -1.0, 6.0, -0.02, 0.04, -2e4, 4e4, 320.0, 240.0, 0.01, -0.03, 512.0)
    got = cc.project3d(xs, ys, zs, *args)
    want = reference(xs, ys, zs, *args)
    for g, w in zip(got, want):
        assert isinstance(g, list) and len(g) == n
        np.testing.assert_allclose(g, w, rtol=1e-12, atol=1e-9)


def test_results_are_cut_to_the_shortest_array():
    got = project([0.0] * 3, [0.0] * 5, [0.0] * 4, 10, 20)
    assert isinstance(got, tuple) and [len(a) for a in got] == [3, 3, 3]
    assert project([], [1.0], [2.0, 3.0], 10, 20) == ([], [], [])


def test_zero_span_gives_non_finite_values_without_error():
    dx, dy, depth = project([0.5, 0.7], [0.5, 0.5], [0.5, 0.5], 30, -60, xmin=0.5, xspan=0.0)
    # 0/0 is NaN at the limit itself, x/0 is infinite elsewhere; x feeds every output.
    assert math.isnan(dx[0]) and math.isnan(depth[0])
    assert math.isinf(dx[1]) and math.isinf(dy[1]) and math.isinf(depth[1])


def test_missing_values_stay_in_place():
    dx, dy, depth = project([0.5, math.nan, 0.5], [0.5, 0.5, math.inf], [0.5] * 3, 30, -60)
    assert dx[0] == 0.0 and depth[0] == 0.0
    assert math.isnan(dx[1]) and math.isnan(depth[1])
    assert not math.isfinite(dx[2])


@pytest.mark.parametrize(
    "xs",
    [
        np.array([0.0, 0.25, 1.0], dtype=np.float32),
        np.array([0, 1, 2], dtype=np.int64),
        [0, 0.25, 1],
        (0, 0.25, 1),
        np.array([[0.0, 0.25, 1.0]])[0],  # a view
        np.arange(6.0)[::2] / 4,  # strided
    ],
)
def test_array_kinds(xs):
    want = project(np.asarray(xs, dtype=np.float64).copy(), [0.1] * 3, [0.2] * 3, 15, 25)
    assert project(xs, [0.1] * 3, [0.2] * 3, 15, 25) == want


@pytest.mark.parametrize(
    "index, bad, error, message",
    [
        (0, "abc", TypeError, "argument 'xs'"),
        (1, None, TypeError, "argument 'ys'"),
        (2, [1.0, "x"], TypeError, "argument 'zs'"),
        (3, "north", TypeError, "argument 'elev'"),
        (15, None, TypeError, "argument 'scale'"),
    ],
)
def test_argument_errors(index, bad, error, message):
    args = [[0.0], [0.0], [0.0], 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1]
    args[index] = bad
    with pytest.raises(error, match=message):
        cc.project3d(*args)
    with pytest.raises(TypeError, match="argument 'azim'"):
        cc.cube_screen_bbox(0, "east")
    with pytest.raises(TypeError):
        cc.project3d([0.0], [0.0], [0.0], 0, 0)
