"""Conversions between sRGB bytes and linear sRGB, XYZ, CIELAB, Oklab, Oklch and CAM16-UCS."""
import itertools
import math

import pytest

import _corvane_core as core

TO_SPACE = {
    "linear": (core.srgb_to_linear, core.linear_to_srgb),
    "xyz": (core.srgb_to_xyz, core.xyz_to_srgb),
    "lab": (core.srgb_to_lab, core.lab_to_srgb),
    "oklab": (core.srgb_to_oklab, core.oklab_to_srgb),
    "oklch": (core.srgb_to_oklch, core.oklch_to_srgb),
    "cam16ucs": (core.srgb_to_cam16ucs, core.cam16ucs_to_srgb),
}

LEVELS = [min(255, 16 * i) for i in range(17)]
GRID17 = list(itertools.product(LEVELS, repeat=3))


@pytest.mark.parametrize("space", TO_SPACE)
def test_round_trip_returns_every_grid_colour(space):
    forward, back = TO_SPACE[space]
    wrong = [rgb for rgb in GRID17 if back(forward(rgb)) != rgb]
    assert wrong == []


@pytest.mark.parametrize(
    "fn, arg, expected",
    [
        (core.srgb_to_linear, (255, 0, 128), (1.0, 0.0, 0.21586050011389915)),
        (core.linear_to_srgb, (1.5, -0.2, math.nan), (255, 0, 0)),
        (core.linear_to_srgb, (0.5, 0.0031308, 0.2158605), (188, 10, 128)),
        # The Y row sums to 1.0000001 and is clamped to the white.
        (core.srgb_to_xyz, (255, 255, 255), (0.95047, 1.0, 1.08883)),
        (core.srgb_to_xyz, (0, 0, 0), (0.0, 0.0, 0.0)),
        (core.srgb_to_lab, (0, 0, 0), (0.0, 0.0, 0.0)),
        (core.srgb_to_cam16ucs, (0, 0, 0), (0.0, 0.0, 0.0)),
        (core.cam16ucs_to_srgb, (0.0, 0.0, 0.0), (0, 0, 0)),
    ],
)
def test_exact_values(fn, arg, expected):
    got = fn(arg)
    assert type(got) is tuple and got == expected
    assert all(type(v) is type(e) for v, e in zip(got, expected))


def test_lab_of_white_and_red():
    L, a, b = core.srgb_to_lab((255, 255, 255))
    assert L == 100.0  # clamped from just above 100
    assert a == pytest.approx(-1.67e-5, rel=0.01) and b == pytest.approx(6.67e-6, rel=0.01)
    assert core.srgb_to_lab((255, 0, 0)) == pytest.approx((53.2408, 80.0925, 67.2032), abs=1e-4)


def test_decode_and_encode_use_both_branches_of_the_transfer_curve():
    # 10 / 255 is below the 0.04045 knee (linear part), 11 / 255 above it.
    assert core.srgb_to_linear((10, 11, 0))[0] == 10 / 255 * 0.07739938080495357
    assert core.srgb_to_linear((10, 11, 0))[1] == pytest.approx(((11 / 255 + 0.055) / 1.055) ** 2.4, rel=1e-15)
    assert core.srgb_to_linear((0, 0, 0)) == (0.0, 0.0, 0.0)
    # Unit to byte rounds halves away from zero.
    assert core.linear_to_srgb((0.5 / 255 / 12.92, 0.49 / 255 / 12.92, 0.0)) == (1, 0, 0)
    assert core.linear_to_srgb((1.5 / 255 / 12.92, 2.5 / 255 / 12.92, 0.0)) == (2, 3, 0)


def test_nan_and_out_of_gamut_inputs_clip_per_channel():
    nan = math.nan
    assert core.xyz_to_srgb((nan, nan, nan)) == (0, 0, 0)
    assert core.lab_to_srgb((nan, 0.0, 0.0)) == (0, 0, 0)
    assert core.oklab_to_srgb((nan, 0.0, 0.0)) == (0, 0, 0)
    assert core.cam16ucs_to_srgb((nan, nan, nan)) == (0, 0, 0)
    assert core.xyz_to_srgb((2.0, 2.0, 2.0)) == (255, 255, 255)
    assert core.lab_to_srgb((50.0, 300.0, 0.0))[1] == 0  # far out of gamut, clipped
    assert core.oklab_to_srgb((1.5, 0.0, 0.0)) == (255, 255, 255)
    # An unreachable lightness (J' >= 1.7 / 0.007) is not positive after the inverse: black.
    assert core.cam16ucs_to_srgb((300.0, 0.0, 0.0)) == (0, 0, 0)


def test_oklch_hue_chroma_and_negative_chroma():
    L, C, h = core.srgb_to_oklch((128, 128, 128))
    assert C < 1e-6 and 0.0 <= h < 360.0
    for rgb in [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (12, 200, 180)]:
        L, C, h = core.srgb_to_oklch(rgb)
        _, a, b = core.srgb_to_oklab(rgb)
        assert 0.0 <= h < 360.0
        assert C == pytest.approx(math.hypot(a, b), rel=1e-15)
        assert math.degrees(math.atan2(b, a)) % 360 == pytest.approx(h, abs=1e-9)
    assert core.oklch_to_srgb((0.6, -0.2, 40.0)) == core.oklch_to_srgb((0.6, 0.0, 40.0))
    assert core.oklch_to_srgb((0.6, -0.2, 40.0)) == core.oklab_to_srgb((0.6, 0.0, 0.0))


def test_cam16ucs_values_are_in_range_and_hue_is_reduced():
    for rgb in itertools.product([0, 1, 127, 254, 255], repeat=3):
        J, M, h = core.srgb_to_cam16ucs(rgb)
        assert 0.0 <= J <= 100.0 and M >= 0.0 and 0.0 <= h < 360.0


def test_cam16ucs_distance():
    colors = [(0, 0, 0), (255, 255, 255), (255, 0, 0), (3, 200, 77), (1, 0, 0)]
    for c in colors:
        assert core.cam16ucs_distance(c, c) == 0.0
    for a, b in itertools.combinations(colors, 2):
        d = core.cam16ucs_distance(a, b)
        assert d == core.cam16ucs_distance(b, a) and d > 0
        (J1, M1, h1), (J2, M2, h2) = core.srgb_to_cam16ucs(a), core.srgb_to_cam16ucs(b)
        da = M1 * math.cos(math.radians(h1)) - M2 * math.cos(math.radians(h2))
        db = M1 * math.sin(math.radians(h1)) - M2 * math.sin(math.radians(h2))
        assert d == pytest.approx(math.sqrt((J1 - J2) ** 2 + da**2 + db**2), rel=1e-12)
    # Black against white spans the whole lightness axis (no power compression).
    assert core.cam16ucs_distance((0, 0, 0), (255, 255, 255)) == pytest.approx(100.0, abs=0.1)
    # The darkest colours sit right next to black, not across the hue circle from it.
    assert core.cam16ucs_distance((0, 0, 0), (1, 1, 1)) < 2.0


# ----------------------------------------------------------------------------
# Agreement with an independent implementation
# ----------------------------------------------------------------------------

SRGB_TO_XYZ = [
    [0.4124564, 0.3575761, 0.1804375],
    [0.2126729, 0.7151522, 0.072175],
    [0.0193339, 0.119192, 0.9503041],
]
WHITE = [0.95047, 1.0, 1.08883]
# Ottosson's published linear-sRGB to LMS matrix.
OKLAB_M1 = [
    [0.4122214708, 0.5363325363, 0.0514459929],
    [0.2119034982, 0.6806995451, 0.1073969566],
    [0.0883024619, 0.2817188376, 0.6299787005],
]
pytestmark = pytest.mark.filterwarnings("ignore::Warning:colour")

REF_GRID = [rgb for rgb in itertools.product([min(255, 32 * i) for i in range(9)] + [1, 77], repeat=3)]


@pytest.fixture(scope="module")
def reference():
    colour = pytest.importorskip("colour")
    np = pytest.importorskip("numpy")
    rgb = np.array(REF_GRID, dtype=float) / 255.0
    lin = colour.models.eotf_sRGB(rgb)
    xyz = lin @ np.array(SRGB_TO_XYZ).T
    return colour, np, lin, xyz


def test_cielab_agrees_with_reference(reference):
    colour, np, lin, xyz = reference
    ref = colour.XYZ_to_Lab(xyz, colour.XYZ_to_xy(np.array(WHITE)))
    ours = np.array([core.srgb_to_lab(c) for c in REF_GRID])
    unclamped = ref[:, 0] <= 100.0  # white's L* is clamped from just above 100
    assert unclamped.sum() == len(REF_GRID) - 1
    np.testing.assert_allclose(ours[unclamped], ref[unclamped], rtol=0, atol=1e-6)


def test_oklab_agrees_with_reference(reference):
    colour, np, lin, xyz = reference
    # The reference starts from XYZ; feed it the XYZ that its own XYZ-to-LMS matrix turns into
    # exactly the LMS of the published linear-sRGB matrix, so both use Ottosson's coefficients.
    to_xyz = np.linalg.inv(colour.models.oklab.MATRIX_1_XYZ_TO_LMS) @ np.array(OKLAB_M1)
    ref = colour.XYZ_to_Oklab(lin @ to_xyz.T)
    ours = np.array([core.srgb_to_oklab(c) for c in REF_GRID])
    np.testing.assert_allclose(ours, ref, rtol=0, atol=1e-6)
    ours_lch = np.array([core.srgb_to_oklch(c) for c in REF_GRID])
    ref_lch = colour.Oklab_to_Oklch(ref)
    chromatic = ref_lch[:, 1] > 1e-4
    np.testing.assert_allclose(ours_lch[:, :2], ref_lch[:, :2], rtol=0, atol=1e-6)
    hue_diff = (ours_lch[chromatic, 2] - ref_lch[chromatic, 2] + 180) % 360 - 180
    assert np.abs(hue_diff).max() < 1e-4


def test_cam16ucs_agrees_with_reference(reference):
    colour, np, lin, xyz = reference
    white = np.array(WHITE)
    spec = colour.XYZ_to_CAM16(
        np.clip(xyz, 0, white) * 100, white * 100, 40, 20,
        colour.VIEWING_CONDITIONS_CAM16["Average"], discount_illuminant=False,
    )
    ucs = colour.JMh_CAM16_to_CAM16UCS(np.stack([spec.J, spec.M, spec.h], axis=-1))
    ours = np.array([core.srgb_to_cam16ucs(c) for c in REF_GRID])
    h = np.radians(ours[:, 2])
    ours_jab = np.stack([ours[:, 0], ours[:, 1] * np.cos(h), ours[:, 1] * np.sin(h)], axis=-1)
    is_black = np.all(np.array(REF_GRID) == 0, axis=1)
    assert np.all(ours_jab[is_black] == 0)
    np.testing.assert_allclose(ours_jab[~is_black], ucs[~is_black], rtol=0, atol=1e-6)
    # Going back through the reference's inverse lands on the same XYZ.
    back = colour.CAM16_to_XYZ(
        colour.CAM_Specification_CAM16(J=spec.J, M=spec.M, h=spec.h), white * 100, 40, 20,
        colour.VIEWING_CONDITIONS_CAM16["Average"], discount_illuminant=False,
    )
    assert np.nanmax(np.abs(back[~is_black] / 100 - np.clip(xyz, 0, white)[~is_black])) < 1e-9


# ----------------------------------------------------------------------------
# Argument conversion
# ----------------------------------------------------------------------------


@pytest.mark.parametrize(
    "fn, arg, exc, message",
    [
        (core.srgb_to_lab, [255, 0, 0], TypeError, "argument 'rgb': "),
        (core.srgb_to_lab, (255, 0), ValueError, "expected tuple of length 3, but got tuple of length 2"),
        (core.srgb_to_lab, (256, 0, 0), OverflowError, "out of range integral type conversion attempted"),
        (core.srgb_to_lab, (-1, 0, 0), OverflowError, "out of range integral type conversion attempted"),
        (core.srgb_to_lab, (1.0, 0, 0), TypeError, "argument 'rgb': "),
        (core.lab_to_srgb, (50.0, "a", 0.0), TypeError, "argument 'lab': "),
        (core.oklch_to_srgb, (0.5, 0.1), ValueError, "expected tuple of length 3"),
        (core.xyz_to_srgb, None, TypeError, "argument 'xyz': "),
        (core.cam16ucs_to_srgb, (1, 2, 3, 4), ValueError, "expected tuple of length 3"),
    ],
)
def test_bad_arguments(fn, arg, exc, message):
    with pytest.raises(exc, match=message.replace("(", r"\(")):
        fn(arg)


def test_distance_arguments_are_named():
    with pytest.raises(TypeError, match="argument 'b': "):
        core.cam16ucs_distance((0, 0, 0), [0, 0, 0])
    assert core.cam16ucs_distance(a=(1, 2, 3), b=(1, 2, 3)) == 0.0
    assert core.srgb_to_linear(rgb=(0, 0, 0)) == (0.0, 0.0, 0.0)
