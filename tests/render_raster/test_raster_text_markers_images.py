"""What to_png draws for text runs, marker clouds (stamped and as geometry) and images."""
import io

import numpy as np
import pytest
from PIL import Image

import _corvane_core as core

RED = (220, 30, 30, 255)


def draw(scene, dpi=72.0, transparent=False):
    png = scene.to_png(dpi=dpi, transparent=transparent)
    return np.asarray(Image.open(io.BytesIO(png))).astype(int)


def markers(xs, ys, *, size=6.0, code="o", colors=None, edge=None, w=200, h=120, scene=None):
    s = scene or core.Scene(w, h)
    xs, ys = np.asarray(xs, float), np.asarray(ys, float)
    if colors is None:
        s.add_markers_xform(xs, ys, 1, 0, 1, 0, code, size, RED, edge_color=edge, edge_width=1.0)
    else:
        s.add_markers_xform_colored(xs, ys, 1, 0, 1, 0, code, size, colors, edge_color=edge,
                                    edge_width=1.0)
    return s


def grid(n, w=200, h=120, seed=0):
    rng = np.random.default_rng(seed)
    return rng.uniform(8, w - 8, n), rng.uniform(8, h - 8, n)


# ----------------------------------------------------------------------------
# Markers
# ----------------------------------------------------------------------------

MARKER_CASES = [
    ("o", None, None),
    ("s", None, (0, 0, 0, 255)),
    ("^", "colors", None),
    ("D", "colors", (10, 60, 10, 200)),
    ("x", None, (0, 0, 150, 255)),
]


@pytest.mark.parametrize("code, colored, edge", MARKER_CASES)
def test_stamped_markers_look_like_geometry(code, colored, edge):
    # 63 markers are drawn as geometry; a 64th far off the page switches the node to stamps.
    xs, ys = grid(63)
    colors = [(int(x) % 256, 90, 255 - int(y) % 256, 255 if i % 3 else 140)
              for i, (x, y) in enumerate(zip(xs, ys))]
    geometry = draw(markers(xs, ys, code=code, edge=edge, colors=colors if colored else None),
                    dpi=144)
    stamped = draw(markers(np.append(xs, -500), np.append(ys, -500), code=code, edge=edge,
                           colors=colors + [RED] if colored else None), dpi=144)
    diff = np.abs(geometry - stamped)
    assert (geometry != 255).any()
    # Stamps sit within 1/16 pixel of the exact position: only edge pixels differ, slightly.
    assert diff.max() <= 80
    assert diff.mean() < 0.5
    # The same amount of ink overall.
    ink = (255 - geometry[..., :3]).sum()
    assert abs(ink - (255 - stamped[..., :3]).sum()) < 0.01 * ink


@pytest.mark.parametrize("n, stamped", [(63, False), (64, True), (300, True)])
def test_subpixel_phase_and_tile_origin(n, stamped):
    # At x = 10.97 the phase rounds to 8, taken modulo 8 as phase 0 with the tile one pixel to
    # the right: the same pixels as markers at exactly 11.0, which also equal markers at 10.0
    # moved one pixel.
    ys = np.full(n, 10.0) + np.arange(n) // 40 * 20
    xs = np.arange(n) % 40 * 15.0
    at = {x0: draw(markers(xs + x0, ys, w=620, h=20 * (n // 40 + 1))) for x0 in (10.0, 10.97, 11.0)}
    assert np.array_equal(at[10.97], at[11.0]) == stamped
    assert np.array_equal(at[11.0][:, 1:], at[10.0][:, :-1])


@pytest.mark.parametrize("size, identical", [(4.0, False), (120.0, True)])
def test_tiles_over_96_pixels_fall_back_to_geometry(size, identical):
    xs, ys = grid(100, w=400, h=300, seed=3)
    whole = draw(markers(xs, ys, size=size, edge=(0, 0, 0, 255), w=400, h=300))
    # Two nodes of 50 are always drawn as geometry.
    halves = markers(xs[:50], ys[:50], size=size, edge=(0, 0, 0, 255), w=400, h=300)
    halves = draw(markers(xs[50:], ys[50:], size=size, edge=(0, 0, 0, 255), scene=halves))
    assert np.array_equal(whole, halves) == identical
    assert np.abs(whole - halves).mean() < 0.5


@pytest.mark.parametrize("n", [10, 100])
def test_per_marker_colours_fill_each_marker(n):
    xs = 10.0 + 20 * (np.arange(n) % 10)
    ys = 10.0 + 20 * (np.arange(n) // 10)
    colors = [((37 * i) % 256, (91 * i) % 256, (13 * i) % 256, 255) for i in range(n)]
    px = draw(markers(xs, ys, size=12, code="s", colors=colors, edge=(0, 0, 0, 255), w=200,
                      h=20 * (n // 10)), dpi=144)
    for i, (x, y) in enumerate(zip(xs, ys)):
        assert tuple(px[2 * int(y), 2 * int(x)]) == colors[i]
        # The stroke covers device pixels 11 and 12 from the centre, the square's edge.
        assert tuple(px[2 * int(y), 2 * int(x) + 11]) == (0, 0, 0, 255)
        assert tuple(px[2 * int(y) - 12, 2 * int(x)]) == (0, 0, 0, 255)


def test_translucent_tinted_markers_blend_with_the_page():
    xs = 10.0 + 20 * (np.arange(64) % 8)
    ys = 10.0 + 20 * (np.arange(64) // 8)
    s = markers(xs, ys, size=10, code="s", colors=[(0, 0, 255, 128)] * 64, w=160, h=160)
    # Over white: the straight colour at half alpha, composited in integers.
    assert tuple(draw(s)[10, 10]) == (127, 127, 255, 255)
    assert tuple(draw(s, transparent=True)[10, 10]) == (0, 0, 255, 128)


@pytest.mark.parametrize("n", [20, 200])
def test_markers_respect_clip_and_opacity(n):
    xs, ys = grid(n, w=100, h=100, seed=5)
    s = core.Scene(100, 100)
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(0, 0, 50, 100), opacity=0.5)
    markers(xs, ys, size=8, code="s", scene=s)
    s.end_group()
    px = draw(s)
    assert (px[:, 52:] == 255).all()
    left = px[:, :48]
    assert (left != 255).any()
    # Half opacity over white never reaches the full marker colour.
    assert left[..., 1].min() >= 127


def test_markers_far_outside_or_huge_coordinates_are_skipped():
    xs = np.array([1e300, -1e300, 5e15, 50.0] * 20)
    ys = np.array([50.0, 1e300, -5e15, 50.0] * 20)
    px = draw(markers(xs, ys, size=10, code="s", w=100, h=100))
    assert tuple(px[50, 50]) == RED
    assert (px[:30] == 255).all()


# ----------------------------------------------------------------------------
# Images
# ----------------------------------------------------------------------------

def random_rgba(w, h, seed=0, alpha=255):
    rng = np.random.default_rng(seed)
    img = rng.integers(0, 256, size=(h, w, 4), dtype=np.uint8)
    img[..., 3] = alpha
    return img


@pytest.mark.parametrize("device, blocks", [(20, 2), (100, 10)])
def test_image_whole_multiples_are_pixel_blocks(device, blocks):
    src = random_rgba(10, 10)
    s = core.Scene(device, device)
    s.add_image(src.tobytes(), 10, 10, 0, 0, device, device)
    px = draw(s)
    expected = np.repeat(np.repeat(src, blocks, axis=0), blocks, axis=1)
    assert np.array_equal(px, expected)


def test_image_is_resampled_to_device_size_below_8x_only():
    src = random_rgba(10, 10, seed=1)
    colours = {tuple(c) for c in src.reshape(-1, 4)}
    for device, resampled in [(15, True), (85, False)]:
        s = core.Scene(device, device)
        s.add_image(src.tobytes(), 10, 10, 0, 0, device, device)
        found = {tuple(c) for c in draw(s).reshape(-1, 4)}
        # Area averaging blends neighbours; nearest-neighbour shows only source colours.
        assert (not found <= colours) == resampled


def test_image_under_rotation_and_flip():
    src = random_rgba(4, 3, seed=2)
    s = core.Scene(30, 40)
    # A quarter turn: x' = 30 - y, y' = x.
    s.begin_group(0, 1, -1, 0, 30, 0)
    s.add_image(src.tobytes(), 4, 3, 0, 0, 40, 30)
    s.end_group()
    px = draw(s)
    expected = np.rot90(np.repeat(np.repeat(src, 10, axis=0), 10, axis=1), k=-1)
    assert np.array_equal(px, expected)


NN_TRANSFORMS = [
    (1, 0, 0, 1, 0, 0),
    (1, 0, 0, -1, 0, 110),  # rows upside down
    (-1, 0, 0, 1, 150, 0),  # columns mirrored
    (1.37, 0, 0, 1.21, 2.1, 3.9),
    (np.cos(0.35), np.sin(0.35), -np.sin(0.35), np.cos(0.35), 30, -10),
]


@pytest.mark.parametrize("transform", NN_TRANSFORMS)
@pytest.mark.parametrize("dpi", [72.0, 250.0])
def test_enlarged_image_samples_the_pixel_under_each_centre(transform, dpi):
    # More than 8 times enlarged, so drawn from its own 7 x 5 pixels: every device pixel well
    # inside the rectangle shows the source pixel under its centre.
    src = random_rgba(7, 5, seed=8)
    x0, y0, dw, dh = 3.3, 1.7, 61.9, 44.1
    s = core.Scene(150, 110)
    s.begin_group(*transform)
    s.add_image(src.tobytes(), 7, 5, x0, y0, dw, dh)
    s.end_group()
    px = draw(s, dpi=dpi)
    a, b, c, d, e, f = transform
    k = dpi / 72.0
    ys, xs = np.mgrid[0:px.shape[0], 0:px.shape[1]]
    # Device pixel centre -> page points -> the group's own coordinates -> image pixels.
    qx, qy = (xs + 0.5) / k - e, (ys + 0.5) / k - f
    det = a * d - b * c
    gx, gy = (d * qx - c * qy) / det, (-b * qx + a * qy) / det
    u, v = (gx - x0) / dw * 7, (gy - y0) / dh * 5
    inside = (u > 0.2) & (u < 6.8) & (v > 0.2) & (v < 4.8)
    # Centres a hair from a pixel boundary could go either way in the last bit.
    clear = (np.abs(u - np.round(u)) > 1e-6) & (np.abs(v - np.round(v)) > 1e-6)
    sel = inside & clear
    assert sel.sum() > 1500 * k * k / 4
    expected = src[np.floor(v[sel]).astype(int), np.floor(u[sel]).astype(int)]
    assert np.array_equal(px[sel], expected)


def test_translucent_image_is_premultiplied_and_composited():
    src = random_rgba(5, 5, seed=4, alpha=128)
    s = core.Scene(5, 5)
    s.add_image(src.tobytes(), 5, 5, 0, 0, 5, 5)
    out = draw(s, transparent=True)
    assert (out[..., 3] == 128).all()
    assert np.abs(out[..., :3] - src[..., :3].astype(int)).max() <= 2
    on_white = draw(s)
    expected = (src[..., :3].astype(int) * 128 + 127) // 255 + 127
    assert np.array_equal(on_white[..., :3], expected)


def test_colormapped_image_masks_non_finite_values():
    lut = bytes(sum(([i, 0, 255 - i, 255] for i in range(256)), []))
    values = np.array([0.0, np.nan, 1.0, np.inf])
    s = core.Scene(4, 1)
    s.add_colormapped_image(values, 4, 1, 0.0, 1.0, lut, True, 0, 0, 4, 1)
    px = draw(s)
    assert px[0].tolist() == [[0, 0, 255, 255], [255, 255, 255, 255], [255, 0, 0, 255],
                              [255, 255, 255, 255]]


def test_image_clipped_by_group():
    src = random_rgba(8, 8, seed=6)
    s = core.Scene(8, 8)
    s.begin_group(1, 0, 0, 1, 0, 0, clip=(0, 0, 4, 8))
    s.add_image(src.tobytes(), 8, 8, 0, 0, 8, 8)
    s.end_group()
    px = draw(s)
    assert np.array_equal(px[:, :4], src[:, :4])
    assert (px[:, 4:] == 255).all()


# ----------------------------------------------------------------------------
# Text
# ----------------------------------------------------------------------------

def ink(px):
    return np.argwhere((px[..., :3] < 200).any(axis=2))


def test_text_is_filled_in_its_colour_on_the_baseline():
    s = core.Scene(200, 60)
    s.add_text(20, 40, "Hxg", 30, color=(0, 90, 0, 255))
    px = draw(s)
    rows, cols = ink(px).T
    # Ascenders above the baseline, the descender of g below it, starting at the origin.
    assert 40 - 30 < rows.min() < 40 - 15 and 40 < rows.max() < 40 + 10
    assert 20 <= cols.min() <= 24 and cols.max() < 20 + 3 * 30
    solid = px[(px[..., :3] != 255).any(axis=2)]
    assert (0, 90, 0, 255) in {tuple(p) for p in solid}
    assert (solid[:, 1] >= 90).all()


def test_text_scales_with_dpi_and_respects_clip():
    def render(dpi, clip=None):
        s = core.Scene(100, 40)
        if clip:
            s.begin_group(1, 0, 0, 1, 0, 0, clip=clip)
        s.add_text(5, 30, "Clip me", 20, color=(0, 0, 0, 255))
        if clip:
            s.end_group()
        return draw(s, dpi=dpi)
    small, big = ink(render(72)), ink(render(144))
    assert abs(big[:, 1].max() / small[:, 1].max() - 2) < 0.1
    clipped = render(72, clip=(0, 0, 40, 40))
    assert ink(clipped)[:, 1].max() < 41
    assert np.array_equal(clipped[:, :39], render(72)[:, :39])


def test_transparent_and_empty_text_draw_nothing():
    s = core.Scene(50, 20)
    s.add_text(5, 15, "invisible", 12, color=(0, 0, 0, 0))
    s.add_text(5, 15, "", 12)
    s.add_text(5, 15, "   ", 12)
    assert (draw(s) == 255).all()
