"""Image nodes: RGBA pixels, colormapped fields and their resampling, observed through the PNGs
that to_svg embeds."""
import base64
import io
import math
import re
import struct

import numpy as np
import pytest
from PIL import Image

import _corvane_core as core

NAN = float("nan")
INF = float("inf")
IMAGE_RE = re.compile(
    r'<image x="([^"]*)" y="([^"]*)" width="([^"]*)" height="([^"]*)" '
    r'preserveAspectRatio="none" xlink:href="data:image/png;base64,([A-Za-z0-9+/=]*)"/>\n'
)


def png_chunks(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, names = 8, []
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        names.append(data[pos + 4 : pos + 8].decode())
        pos += 12 + length
    return names


def embedded(scene, dpi=72.0):
    """[(rect, pixels)] of every image in the scene's SVG: rect as four floats, pixels as an
    (h, w, 4) uint8 array."""
    out = []
    for m in IMAGE_RE.finditer(scene.to_svg(dpi=dpi)):
        png = base64.b64decode(m.group(5), validate=True)
        chunks = png_chunks(png)
        assert chunks[0] == "IHDR" and chunks[-1] == "IEND"
        assert set(chunks[1:-1]) == {"IDAT"}
        img = Image.open(io.BytesIO(png))
        assert img.mode == "RGBA"
        out.append((tuple(float(m.group(i)) for i in range(1, 5)), np.asarray(img)))
    return out


def one_image(scene, dpi=72.0):
    images = embedded(scene, dpi)
    assert len(images) == 1
    return images[0]


def rgba_image(pixels, flip_x=False, flip_y=False, rect=None, scene=None):
    """Adds an h x w x 4 array as an image; by default drawn one point per pixel, which at
    72 dpi keeps the pixels as they are."""
    arr = np.asarray(pixels, dtype=np.uint8)
    h, w = arr.shape[:2]
    s = scene or core.Scene(100, 100)
    s.add_image(arr.tobytes(), w, h, *(rect or (0, 0, w, h)), flip_x=flip_x, flip_y=flip_y)
    return s


A, B, C, D = (1, 2, 3, 255), (4, 5, 6, 128), (7, 8, 9, 0), (10, 11, 12, 13)

# ----------------------------------------------------------------------------
# add_image
# ----------------------------------------------------------------------------


@pytest.mark.parametrize(
    "src, flip_x, flip_y, expected",
    [
        ([[A, B]], False, False, [[A, B]]),
        ([[A, B]], True, False, [[B, A]]),
        ([[A, B]], False, True, [[A, B]]),
        ([[A, B], [C, D]], True, True, [[D, C], [B, A]]),
        ([[A, B], [C, D]], False, True, [[C, D], [A, B]]),
        ([[A, B, C], [D, A, B]], True, False, [[C, B, A], [B, A, D]]),
    ],
)
def test_add_image_flips(src, flip_x, flip_y, expected):
    _, px = one_image(rgba_image(src, flip_x, flip_y))
    assert px.tolist() == [[list(p) for p in row] for row in expected]


@pytest.mark.parametrize("as_type", [bytes, bytearray, list])
def test_add_image_accepts_bytes_like_and_integer_sequences(as_type):
    s = core.Scene(10, 10)
    s.add_image(as_type(bytes([*A, *B])), 2, 1, 0, 0, 2, 1, flip_x=True)
    assert one_image(s)[1].tolist() == [[list(B), list(A)]]


def test_flip_drops_bytes_past_the_image():
    s = core.Scene(10, 10)
    s.add_image(bytes([*A, *B, 99, 99]), 2, 1, 0, 0, 2, 1, flip_y=True)
    assert one_image(s)[1].tolist() == [[list(A), list(B)]]


@pytest.mark.parametrize(
    "rgba, width, height, flip, message",
    [
        # Buffers of the wrong length are stored as given (unflipped) and cannot be encoded.
        (bytes(7), 2, 1, True, "png data"),
        (bytes(12), 2, 1, False, "png data"),
        (b"", 0, 0, False, "png header"),
        (bytes(8), 0, 2, True, "png header"),
        (bytes(16), 2**32 - 1, 2**32 - 1, True, "png"),
    ],
)
def test_malformed_image_fails_to_encode(rgba, width, height, flip, message):
    s = core.Scene(10, 10)
    s.add_image(rgba, width, height, 0, 0, 2, 1, flip_x=flip)
    with pytest.raises(ValueError, match="^" + message):
        s.to_svg(dpi=72)


# An empty buffer has nothing to flip (and is never copied from: its data pointer may be null).
@pytest.mark.parametrize("width, height", [(0, 3), (3, 0), (0, 0)])
@pytest.mark.parametrize("flip_x, flip_y", [(False, True), (True, False), (True, True)])
def test_empty_image_with_flips_fails_only_when_encoded(width, height, flip_x, flip_y):
    s = core.Scene(10, 10)
    s.add_image(b"", width, height, 0, 0, 2, 1, flip_x=flip_x, flip_y=flip_y)
    with pytest.raises(ValueError, match="^png header"):
        s.to_svg(dpi=72)


@pytest.mark.parametrize(
    "rect, written",
    [
        ((10, 20, -4, -6), ("6.000", "14.000", "4.000", "6.000")),
        ((1.5, 2.25, 3, 4), ("1.500", "2.250", "3.000", "4.000")),
        ((1, 2, NAN, 4), ("1.000", "2.000", "0.000", "4.000")),
        ((1, 2, 3, -INF), ("1.000", "-inf", "3.000", "inf")),
    ],
)
def test_destination_is_normalised(rect, written):
    s = rgba_image([[A]], rect=rect)
    m = IMAGE_RE.search(s.to_svg(dpi=72))
    assert m.groups()[:4] == written


def test_image_element_text_inside_a_group():
    s = core.Scene(10, 10)
    s.begin_group(1, 0, 0, 1, 2, 3)
    s.add_image(bytes(A), 1, 1, 0.5, 0.25, 1, 1)
    s.end_group()
    doc = s.to_svg(dpi=72)
    # "iVBORw0KGgo" is the base64 of the PNG signature.
    assert (
        '<g transform="matrix(1.000,0.000,0.000,1.000,2.000,3.000)">\n<image x="0.500" '
        'y="0.250" width="1.000" height="1.000" preserveAspectRatio="none" '
        'xlink:href="data:image/png;base64,iVBORw0KGgo'
    ) in doc


# ----------------------------------------------------------------------------
# add_colormapped_image
# ----------------------------------------------------------------------------


def ramp_lut():
    """Entry i is (i, 255 - i, i // 2, 128 + i // 2): every entry distinct, alpha included."""
    return bytes(v for i in range(256) for v in (i, 255 - i, i // 2, 128 + i // 2))


def entry(i):
    return [i, 255 - i, i // 2, 128 + i // 2]


CLEAR = [0, 0, 0, 0]


def heatmap(values, width, height, vmin, vmax, origin_upper=True, norm="linear", flip_x=False,
            lut=None, rect=None, scene=None):
    s = scene or core.Scene(100, 100)
    s.add_colormapped_image(values, width, height, vmin, vmax, lut or ramp_lut(), origin_upper,
                            *(rect or (0, 0, width, height)), norm=norm, flip_x=flip_x)
    return s


@pytest.mark.parametrize(
    "values, vmin, vmax, norm, expected",
    [
        # NaN and infinities are masked; values outside [vmin, vmax] clamp to the ends.
        ([NAN, INF, -INF, -5, 0, 10, 20], 0, 10, "linear",
         [CLEAR, CLEAR, CLEAR, entry(0), entry(0), entry(255), entry(255)]),
        ([2.5, 5, 1.0 / 255 * 10 * 0.5], 0, 10, "linear", [entry(64), entry(128), entry(1)]),
        # vmin == vmax: the span is 1.
        ([5, 5.4, 4], 5, 5, "linear", [entry(0), entry(102), entry(0)]),
        # vmax < vmin: the span is 1 as well.
        ([10, 10.5], 10, 0, "linear", [entry(0), entry(128)]),
        # A log norm with vmin 0: lo is NaN, finite positives take entry 0, the rest is clear.
        ([1, 100, 0, -1], 0, 10, "log", [entry(0), entry(0), CLEAR, CLEAR]),
        ([1, 10, 100, 1000], 1, 1000, "log", [entry(0), entry(85), entry(170), entry(255)]),
        ([0.5, 0, 1, 0.9], 0.1, 0.9, "logit", [entry(128), CLEAR, CLEAR, entry(255)]),
        # symlog(10) = 10/9 + 1 = 19/9, symlog(1) = 10/9: t = (10/9 + 19/9) / (38/9).
        ([0, 1, -1], -10, 10, "symlog", [entry(128), entry(195), entry(60)]),
        # symlog:2 of 4 is 2 (10/9 + log10 2) = 2.8243; of 2 it is 20/9: t = 0.8934.
        ([0, 2], -4, 4, "symlog:2", [entry(128), entry(228)]),
        ([2], 0, 10, "unknown", [entry(51)]),
    ],
)
def test_colormapped_values(values, vmin, vmax, norm, expected):
    _, px = one_image(heatmap(values, len(values), 1, vmin, vmax, norm=norm))
    assert px[0].tolist() == expected


@pytest.mark.parametrize(
    "origin_upper, flip_x, rows",
    [
        (True, False, [[0, 1, 2], [3, 4, 5]]),
        (False, False, [[3, 4, 5], [0, 1, 2]]),
        (True, True, [[2, 1, 0], [5, 4, 3]]),
        (False, True, [[5, 4, 3], [2, 1, 0]]),
    ],
)
def test_colormapped_orientation(origin_upper, flip_x, rows):
    _, px = one_image(heatmap(list(range(6)), 3, 2, 0, 255, origin_upper, flip_x=flip_x))
    assert px.tolist() == [[entry(v) for v in row] for row in rows]


def test_colormapped_extra_values_are_ignored_and_table_alpha_is_kept():
    lut = bytes(v for i in range(256) for v in (i, i, i, 7))
    _, px = one_image(heatmap([0, 255, 99, 99], 2, 1, 0, 255, lut=lut))
    assert px.tolist() == [[[0, 0, 0, 7], [255, 255, 255, 7]]]


def reference_index(v, vmin, vmax, norm):
    """The table index (or None when masked) of one value, in the stated precisions."""
    def f(x):
        if norm == "log":
            return math.log10(x) if x > 0 else NAN
        if norm == "logit":
            return math.log10(x / (1 - x)) if 0 < x < 1 else NAN
        return x

    s = f(v)
    if not math.isfinite(s):
        return None
    lo, hi = f(vmin), f(vmax)
    span = hi - lo if lo < hi else 1.0
    t = min(max((s - lo) / span, 0.0), 1.0) if not math.isnan((s - lo) / span) else NAN
    if math.isnan(t):
        return 0
    prod = np.float32(np.float32(t) * np.float32(255))
    return min(255, math.floor(float(prod) + 0.5))


@pytest.mark.parametrize("norm, vmin, vmax", [("linear", -2, 3), ("log", 0.01, 50),
                                               ("logit", 0.05, 0.95), ("linear", 1, 1)])
def test_colormapped_matches_reference_on_random_fields(norm, vmin, vmax):
    rng = np.random.default_rng(7)
    values = rng.uniform(-3, 4, 40 * 30)
    values[rng.random(values.size) < 0.1] = NAN
    values[::97] = INF
    if norm != "linear":
        values = np.abs(values) / 4
    _, px = one_image(heatmap(values, 40, 30, vmin, vmax, norm=norm))
    expected = []
    for v in values:
        i = reference_index(float(v), vmin, vmax, norm)
        expected.append(CLEAR if i is None else entry(i))
    assert px.reshape(-1, 4).tolist() == expected


@pytest.mark.parametrize("origin_upper, flip_x, norm", [(True, False, "linear"),
                                                         (False, True, "log"),
                                                         (False, False, "symlog:0.5")])
def test_large_field_rows_match_value_by_value_mapping(origin_upper, flip_x, norm):
    # Enough values for the rows to be mapped in parallel ranges; map_colors maps one value at
    # a time, and the rows and columns are then placed as the orientation asks.
    rng = np.random.default_rng(11)
    w, h = 301, 257
    values = rng.uniform(-3, 40, w * h)
    values[rng.random(values.size) < 0.05] = NAN
    values[::101] = -INF
    lut = bytes(rng.integers(0, 256, 1024, dtype=np.uint8))
    s = core.Scene(w, h)
    s.add_colormapped_image(values, w, h, 0.5, 30, lut, origin_upper, 0, 0, w, h, norm=norm,
                            flip_x=flip_x)
    expected = np.array(core.map_colors(values, lut, 0.5, 30, norm), np.uint8).reshape(h, w, 4)
    if not origin_upper:
        expected = expected[::-1]
    if flip_x:
        expected = expected[:, ::-1]
    assert np.array_equal(one_image(s)[1], expected)


def test_colormapped_array_forms_give_the_same_image():
    base = np.arange(12, dtype=np.float64)
    wide = np.zeros((12, 2))
    wide[:, 1] = base
    expected = one_image(heatmap(base, 4, 3, 0, 11))[1]
    for form in [base.astype(np.float32), base.astype(np.int64), np.repeat(base, 3)[::3],
                 wide[:, 1], base.astype(">f8"), base.tolist()]:
        assert np.array_equal(one_image(heatmap(form, 4, 3, 0, 11))[1], expected)


@pytest.mark.parametrize(
    "values, width, height, lut, message",
    [
        ([1.0, 2.0, 3.0], 2, 2, None, "values holds 3 entries, fewer than width x height = 4"),
        ([], 1, 1, None, "values holds 0 entries, fewer than width x height = 1"),
        ([1.0], 2**32 - 1, 2**32 - 1, None, "values holds 1 entries"),
        ([1.0], 1, 1, bytes(1020), "lut holds 1020 bytes"),
    ],
)
def test_short_input_raises_before_anything_is_added(values, width, height, lut, message):
    s = core.Scene(10, 10)
    s.begin_group(1, 0, 0, 1, 0, 0)
    before = s.to_svg()
    with pytest.raises(ValueError, match="^" + re.escape(message)):
        s.add_colormapped_image(values, width, height, 0, 1, lut or ramp_lut(), True, 0, 0, 1, 1)
    s.end_group()
    assert s.to_svg() == before.replace("</svg>", "<g>\n</g>\n</svg>")


def test_empty_field_with_zero_size_fails_only_when_encoded():
    s = heatmap([], 0, 3, 0, 1)
    with pytest.raises(ValueError, match="^png header"):
        s.to_svg()


# ----------------------------------------------------------------------------
# Resampling
# ----------------------------------------------------------------------------

RED = (255, 0, 0, 255)
CLEAR_BLUE = (0, 0, 255, 0)


def test_upsampling_repeats_pixels():
    src = [[A[:3] + (255,), B[:3] + (255,)], [C[:3] + (255,), D[:3] + (255,)]]
    _, px = one_image(rgba_image(src, rect=(0, 0, 6, 6)))
    assert px.shape == (6, 6, 4)
    assert np.array_equal(px, np.repeat(np.repeat(np.asarray(src, np.uint8), 3, 0), 3, 1))


def test_downsampling_averages_pairs_and_blends_straddling_samples():
    _, px = one_image(rgba_image([[(0, 0, 0, 255), (100, 50, 2, 255), (200, 10, 4, 255),
                                   (250, 30, 6, 255)]], rect=(0, 0, 2, 1)))
    assert px.tolist() == [[[50, 25, 1, 255], [225, 20, 5, 255]]]
    # 3 to 2: weights 2/3 and 1/3.
    _, px = one_image(rgba_image([[(0, 0, 0, 255), (90, 90, 90, 255), (180, 180, 180, 255)]],
                                 rect=(0, 0, 2, 1)))
    assert px.tolist() == [[[30, 30, 30, 255], [150, 150, 150, 255]]]


def test_transparent_colour_does_not_bleed():
    _, px = one_image(rgba_image([[RED, CLEAR_BLUE]], rect=(0, 0, 1, 1)))
    assert px.tolist() == [[[255, 0, 0, 128]]]
    _, px = one_image(rgba_image([[CLEAR_BLUE, CLEAR_BLUE]], rect=(0, 0, 1, 1)))
    assert px.tolist() == [[[0, 0, 0, 0]]]


def box_taps(src, dst):
    """Integer-factor reduction: each destination averages `src // dst` samples equally."""
    f = src // dst
    assert f * dst == src
    return f, np.float32(1.0 / f)


def reference_rgba_reduce(pixels, fy, fx, vertical_first):
    """Premultiplied, float32 box reduction by integer factors in the given pass order."""
    p = pixels.astype(np.float32)
    q = p[..., 3:] * np.float32(0.003921569)
    pre = np.concatenate([p[..., :3] * q, p[..., 3:]], axis=-1).astype(np.float32)

    def h_pass(a):
        w = np.float32(1.0 / fx)
        acc = np.zeros((a.shape[0], a.shape[1] // fx, 4), np.float32)
        for j in range(fx):
            acc = (acc + w * a[:, j::fx]).astype(np.float32)
        return acc

    def v_pass(a):
        w = np.float32(1.0 / fy)
        acc = np.zeros((a.shape[0] // fy, a.shape[1], 4), np.float32)
        for j in range(fy):
            acc = (acc + w * a[j::fy]).astype(np.float32)
        return acc

    acc = h_pass(v_pass(pre)) if vertical_first else v_pass(h_pass(pre))
    a = acc[..., 3:]
    with np.errstate(divide="ignore", invalid="ignore"):
        k = (np.float32(255) / a).astype(np.float32)
        color = np.clip((acc[..., :3] * k + np.float32(0.5)).astype(np.float32), 0, 255)
    alpha = np.clip(a + np.float32(0.5), 0, 255)
    out = np.concatenate([np.trunc(color), np.trunc(alpha)], axis=-1)
    out[(a <= 0)[..., 0]] = 0
    return out.astype(np.uint8)


@pytest.mark.parametrize(
    "w, h, new_w, new_h",
    [(12, 24, 4, 4), (24, 12, 4, 4), (30, 10, 3, 5), (9, 27, 3, 9)],
)
def test_rgba_reduction_matches_premultiplied_reference_in_pass_order(w, h, new_w, new_h):
    rng = np.random.default_rng(w * 100 + h)
    pixels = rng.integers(0, 256, (h, w, 4), dtype=np.uint8)
    pixels[..., 3][rng.random((h, w)) < 0.2] = 0
    pixels[..., 3][rng.random((h, w)) < 0.2] = 255
    _, px = one_image(rgba_image(pixels, rect=(0, 0, new_w, new_h)))
    # The pass that leaves the smaller intermediate runs first.
    vertical_first = w * new_h < h * new_w
    expected = reference_rgba_reduce(pixels, h // new_h, w // new_w, vertical_first)
    assert np.array_equal(px, expected)


@pytest.mark.parametrize(
    "field, expected",
    [
        ([0.25, NAN], [[64, 64, 64, 128]]),  # half covered: half the table's alpha
        ([NAN, NAN], [[0, 0, 0, 0]]),
        ([0.0, 1.0], [[128, 128, 128, 255]]),  # the values are averaged, not the colours
    ],
)
def test_field_resampling(field, expected):
    lut = bytes(v for i in range(256) for v in (i, i, i, 255))
    _, px = one_image(heatmap(field, 2, 1, 0, 1, lut=lut, rect=(0, 0, 1, 1)))
    assert px[0].tolist() == expected


def test_field_resampling_averages_values_before_colouring():
    # With the ramp table the mean of entries 0 and 255 would be (128, 128, 64, 192).
    _, px = one_image(heatmap([0.0, 1.0, 0.5, 0.5], 2, 2, 0, 1, rect=(0, 0, 1, 1)))
    assert px[0].tolist() == [entry(128)]


def test_log_norm_with_vmin_zero_has_an_empty_field():
    # The pixels show table entry 0, but every field entry is masked, so resampling clears them.
    s = heatmap([1.0, 2.0, 3.0, 4.0], 4, 1, 0, 10, norm="log")
    assert one_image(s)[1][0].tolist() == [entry(0)] * 4
    s = heatmap([1.0, 2.0, 3.0, 4.0], 4, 1, 0, 10, norm="log", rect=(0, 0, 2, 1))
    assert one_image(s)[1][0].tolist() == [CLEAR] * 2


def reference_field_reduce(field, fy, fx, lut):
    f = field.astype(np.float32)
    valid = np.isfinite(f)
    s = np.where(valid, f, 0).astype(np.float32)
    cov = valid.astype(np.float32)
    wx, wy = np.float32(1.0 / fx), np.float32(1.0 / fy)
    hs = np.zeros((f.shape[0], f.shape[1] // fx), np.float32)
    hw = np.zeros_like(hs)
    for j in range(fx):
        hs = (hs + wx * s[:, j::fx]).astype(np.float32)
        hw = (hw + wx * cov[:, j::fx]).astype(np.float32)
    vs = np.zeros((f.shape[0] // fy, hs.shape[1]), np.float32)
    vw = np.zeros_like(vs)
    for j in range(fy):
        vs = (vs + wy * hs[j::fy]).astype(np.float32)
        vw = (vw + wy * hw[j::fy]).astype(np.float32)
    table = np.frombuffer(lut, np.uint8).reshape(256, 4)
    out = np.zeros(vs.shape + (4,), np.uint8)
    for (y, x), w in np.ndenumerate(vw):
        if w <= 0:
            continue
        t = min(max(vs[y, x] / w, np.float32(0)), np.float32(1))
        idx = min(255, math.floor(float(np.float32(t * np.float32(255))) + 0.5))
        a = np.float32(w * np.float32(table[idx, 3]) + np.float32(0.5))
        out[y, x] = (*table[idx, :3], int(min(max(a, 0), 255)))
    return out


def test_field_reduction_matches_reference():
    rng = np.random.default_rng(3)
    values = rng.uniform(0, 1, (12, 18))
    values[rng.random(values.shape) < 0.3] = NAN
    values[:3, :3] = NAN  # one destination pixel with no data at all
    _, px = one_image(heatmap(values.ravel(), 18, 12, 0, 1, rect=(0, 0, 6, 4)))
    t = np.where(np.isfinite(values), np.clip(values, 0, 1), NAN).astype(np.float32)
    assert np.array_equal(px, reference_field_reduce(t, 3, 3, ramp_lut()))
    assert px[0, 0].tolist() == CLEAR


def test_field_upsampling_repeats_values():
    s = heatmap([0.1, 0.9], 2, 1, 0, 1, rect=(0, 0, 8, 1))
    _, px = one_image(s)
    assert px.shape == (1, 8, 4)
    assert px[0].tolist() == [entry(26)] * 4 + [entry(230)] * 4


# ----------------------------------------------------------------------------
# Embedded resolution
# ----------------------------------------------------------------------------


def embedded_size(img_w, img_h, rect_w, rect_h, dpi, transform=None):
    s = core.Scene(100, 100)
    if transform:
        s.begin_group(*transform)
    s.add_image(bytes(img_w * img_h * 4), img_w, img_h, 0, 0, rect_w, rect_h)
    if transform:
        s.end_group()
    return one_image(s, dpi)[1].shape[1::-1]


@pytest.mark.parametrize(
    "img, rect, dpi, transform, size",
    [
        ((10, 10), (10, 10), 72, None, (10, 10)),  # one pixel per point at 72 dpi
        ((10, 10), (10, 10), 200, None, (10, 10)),  # denser asked, but not fewer pixels than points
        ((100, 50), (10, 10), 144, None, (20, 20)),  # downsampled to the density
        ((3, 3), (10, 5), 72, None, (10, 5)),  # fewer pixels than points: upsampled
        ((1, 1), (10, 10), 72, None, (1, 1)),  # a single pixel is never upsampled
        ((100, 100), (10, 10), 72, (2, 0, 0, 2, 0, 0), (20, 20)),  # the group scale counts
        ((100, 100), (10, 20), 72, (0, 3, -1, 0, 0, 0), (30, 20)),  # rotated and scaled
        ((100, 100), (10, 10), -5, None, (28, 28)),  # unusable dpi means 200
        ((100, 100), (10, 10), NAN, None, (28, 28)),
        ((100, 100), (0, 10), 72, None, (100, 100)),  # zero width: left as it is
        ((100, 100), (NAN, 10), 72, None, (100, 100)),
        ((5, 5), (10, 10.5), 72, None, (10, 11)),  # rounded half away from zero
    ],
)
def test_embedded_resolution(img, rect, dpi, transform, size):
    assert embedded_size(*img, *rect, dpi, transform) == size


@pytest.mark.slow
def test_embedded_resolution_is_capped_at_16_megapixels():
    assert embedded_size(2, 2, 5000, 5000, 72) == (4000, 4000)


@pytest.mark.slow
def test_thin_target_stays_within_the_pixel_cap():
    # The long side would be scaled to 4e9 pixels while the short one is raised back to 1;
    # it is held at 16,000,000 pixels instead.
    s = core.Scene(100, 100)
    s.add_image(bytes([9, 9, 9, 255] * 2), 2, 1, 0, 0, 1e12, 1)
    (_, px), = embedded(s, 72)
    assert px.shape == (1, 16_000_000, 4)
