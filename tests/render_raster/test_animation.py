"""Animated GIF and APNG export: containers, timing, looping, palettes and failures."""
import io
import os
import struct
import zlib

import numpy as np
import pytest
from PIL import Image, ImageSequence

import _corvane_core as core

from ..helpers import builder_calls_during
from .test_png_file import chunks


def frame_scene(k, w=100, h=60):
    s = core.Scene(w, h)
    s.add_path([(10, 10 + k * 5), (90, 50 - k * 5)], stroke_color=(200, 0, 0, 255),
               stroke_width=3)
    return s


def gif_blocks(data):
    """The blocks of a GIF: ('ext', label, [sub-blocks]) and ('image', left, top, w, h,
    flags, local table) in file order, after checking the header and the trailer."""
    assert data[:6] == b"GIF89a"
    w, h, flags = struct.unpack("<HHB", data[6:11])
    at = 13
    assert flags & 0x80 == 0, "no global colour table"
    out = [("screen", w, h)]
    while True:
        kind = data[at]
        if kind == 0x3B:
            assert at == len(data) - 1
            return out
        if kind == 0x21:
            label, at, subs = data[at + 1], at + 2, []
            while data[at]:
                subs.append(data[at + 1:at + 1 + data[at]])
                at += 1 + data[at]
            out.append(("ext", label, subs))
            at += 1
        elif kind == 0x2C:
            left, top, fw, fh, fflags = struct.unpack("<HHHHB", data[at + 1:at + 10])
            at += 10
            table = []
            if fflags & 0x80:
                n = 2 << (fflags & 7)
                raw = data[at:at + 3 * n]
                table = [tuple(raw[i:i + 3]) for i in range(0, 3 * n, 3)]
                at += 3 * n
            at += 1  # LZW minimum code size
            while data[at]:
                at += 1 + data[at]
            at += 1
            out.append(("image", left, top, fw, fh, fflags, table))
        else:
            raise AssertionError(f"unexpected block 0x{kind:02x}")


def test_gif_layout_timing_and_frames():
    scenes = [frame_scene(k) for k in range(4)]
    data = core.scenes_to_gif(scenes, 1.5, 7)
    blocks = gif_blocks(data)
    assert blocks[0] == ("screen", 150, 90)
    assert blocks[1] == ("ext", 0xFF, [b"NETSCAPE2.0", b"\x01\x00\x00"])
    frames = blocks[2:]
    assert len(frames) == 8
    for gce, image in zip(frames[0::2], frames[1::2]):
        assert gce[:2] == ("ext", 0xF9)
        packed, delay, _transparent = struct.unpack("<BHB", gce[2][0])
        assert (packed >> 2 & 7, packed & 3, delay) == (1, 0, 7)
        assert image[1:5] == (0, 0, 150, 90) and image[5] & 0x40 == 0  # not interlaced
        assert image[6], "every frame has its local colour table"
    im = Image.open(io.BytesIO(data))
    assert im.n_frames == 4 and im.info["loop"] == 0
    # Each decoded frame matches the PNG rendering of its scene (few colours: exact palette).
    for k, frame in enumerate(ImageSequence.Iterator(im)):
        assert frame.info["duration"] == 70
        expected = np.asarray(Image.open(io.BytesIO(scenes[k].to_png(dpi=108))).convert("RGB"))
        assert (np.asarray(frame.convert("RGB")) == expected).all()


@pytest.mark.parametrize("infinite, netscape", [(True, True), (False, False)])
def test_gif_looping_block(infinite, netscape):
    data = core.scenes_to_gif([frame_scene(0)], 2.0, 5, infinite=infinite)
    blocks = gif_blocks(data)
    assert (("ext", 0xFF, [b"NETSCAPE2.0", b"\x01\x00\x00"]) in blocks) == netscape
    assert b"NETSCAPE2.0" in data if netscape else b"NETSCAPE" not in data
    assert sum(b[0] == "image" for b in blocks) == 1


def test_flat_chart_keeps_its_twelve_colours():
    colors = [(31, 119, 180), (255, 127, 14), (44, 160, 44), (214, 39, 40), (148, 103, 189),
              (140, 86, 75), (227, 119, 194), (127, 127, 127), (188, 189, 34), (23, 190, 207),
              (0, 0, 0), (255, 255, 255)]
    s = core.Scene(120, 10)
    for i, c in enumerate(colors):
        s.add_path([(10 * i, 0), (10 * i + 10, 0), (10 * i + 10, 10), (10 * i, 10)], close=True,
                   fill_color=c + (255,))
    (image,) = [b for b in gif_blocks(core.scenes_to_gif([s], 1.0, 10)) if b[0] == "image"]
    table = image[6]
    assert len(table) == 16
    assert set(table[:12]) == set(colors)


def test_gradient_is_quantized_to_256_entries():
    s = core.Scene(256, 64)
    for x in range(256):
        for y in range(4):
            s.add_path([(x, 16 * y), (x + 1, 16 * y), (x + 1, 16 * y + 16), (x, 16 * y + 16)],
                       close=True, fill_color=(x, (x * 3 + 85 * y) % 256, 255 - x, 255))
    data = core.scenes_to_gif([s], 1.0, 10)
    (image,) = [b for b in gif_blocks(data) if b[0] == "image"]
    assert len(image[6]) == 256
    got = np.asarray(Image.open(io.BytesIO(data)).convert("RGB")).astype(int)
    want = np.asarray(Image.open(io.BytesIO(s.to_png(dpi=72))).convert("RGB")).astype(int)
    assert np.abs(got - want).mean() < 6


def test_apng_layout_and_sequence_numbers():
    scenes = [frame_scene(k) for k in range(3)]
    data = core.scenes_to_apng(scenes, 0, 1, 10)  # dpi 0 renders at 72
    parts = chunks(data)
    kinds = [k for k, _ in parts]
    assert kinds == ["IHDR", "pHYs", "acTL", "fcTL", "IDAT", "fcTL", "fdAT", "fcTL", "fdAT",
                     "IEND"]
    d = dict(parts)
    assert struct.unpack(">IIB", d["pHYs"]) == (2835, 2835, 1)
    assert struct.unpack(">II", d["acTL"]) == (3, 0)
    sequences = [struct.unpack(">I", data[:4])[0] for k, data in parts if k in ("fcTL", "fdAT")]
    assert sequences == [0, 1, 2, 3, 4]
    for k, fctl in parts:
        if k == "fcTL":
            assert struct.unpack(">IIIIIHHBB", fctl)[1:] == (100, 60, 0, 0, 1, 10, 0, 0)
    for k, fdat in parts:
        if k == "fdAT":
            zlib.decompress(fdat[4:])
    im = Image.open(io.BytesIO(data))
    assert im.n_frames == 3 and im.info["loop"] == 0
    for k, frame in enumerate(ImageSequence.Iterator(im)):
        assert frame.info["duration"] == 100
        expected = np.asarray(Image.open(io.BytesIO(scenes[k].to_png(dpi=72))))
        assert (np.asarray(frame.convert("RGBA")) == expected).all()


def test_single_frame_animations():
    (s,) = [frame_scene(0)]
    apng = chunks(core.scenes_to_apng([s], 72, 1, 1, infinite=False))
    assert [k for k, _ in apng].count("fdAT") == 0
    assert struct.unpack(">II", dict(apng)["acTL"]) == (1, 1)
    assert Image.open(io.BytesIO(core.scenes_to_gif([s], 1.0, 0))).n_frames == 1


def test_frames_of_different_sizes_fail():
    scenes = [core.Scene(100, 100), core.Scene(100, 50)]
    with pytest.raises(ValueError) as e:
        core.scenes_to_gif(scenes, 1.0, 5)
    assert str(e.value) == "every animation frame must be 100 x 100 px, got 100 x 50"
    with pytest.raises(ValueError) as e:
        core.scenes_to_apng(scenes + [core.Scene(100, 40)], 72, 1, 10)
    assert str(e.value) == "every animation frame must be 100 x 100 px, got 100 x 50 at frame 1"


def test_gif_side_limit_but_apng_has_none():
    wide = core.Scene(40000, 10)
    with pytest.raises(ValueError) as e:
        core.scenes_to_gif([wide], 2.0, 5)
    assert str(e.value) == (
        "a GIF frame can be at most 65535 x 65535 px; this animation is 80000 x 20. Reduce the "
        "figure size or the dpi, or save an APNG (`.png`), which has no such limit.")
    assert Image.open(io.BytesIO(core.scenes_to_apng([wide], 144, 1, 10))).size == (80000, 20)


@pytest.mark.parametrize("call", [
    lambda scenes: core.scenes_to_gif(scenes, 1.0, 5),
    lambda scenes: core.scenes_to_apng(scenes, 72, 1, 10),
])
def test_failures(call):
    with pytest.raises(ValueError, match="^animation needs at least one frame$"):
        call([])
    # A later frame too large for memory fails the whole call with the size-limit message.
    with pytest.raises(ValueError, match=r"^raster would be 40000 x 40000 px \(6.4 GB"):
        call([frame_scene(0), core.Scene(40000, 40000)])
    with pytest.raises(TypeError, match="^argument 'scenes': "):
        call([frame_scene(0), "frame"])


def test_too_large_first_frame_with_scale():
    with pytest.raises(ValueError, match=r"^raster would be 69444 x 69444 px"):
        core.scenes_to_gif([core.Scene(10000, 10000)], 500 / 72, 5)


@pytest.mark.parametrize("call", [
    lambda: core.scenes_to_gif([frame_scene(0)], 1.0, 65536),
    lambda: core.scenes_to_gif([frame_scene(0)], 1.0, -1),
    lambda: core.scenes_to_apng([frame_scene(0)], 72, 65536, 10),
    lambda: core.scenes_to_apng([frame_scene(0)], 72, 1, 70000),
])
def test_delays_out_of_range(call):
    with pytest.raises(OverflowError):
        call()


@pytest.mark.parametrize("export", [lambda scenes: core.scenes_to_gif(scenes, 2.0, 5),
                                    lambda scenes: core.scenes_to_apng(scenes, 144, 1, 10)])
def test_scenes_stay_shared_while_frames_render_without_the_lock(export):
    rng = np.random.default_rng(1)
    scenes = []
    for _ in range(6):
        s = core.Scene(300, 200)
        for _ in range(150):
            pts = [tuple(p) for p in rng.uniform(0, 200, size=(20, 2)).tolist()]
            s.add_path(pts, stroke_color=(0, 0, 0, 255), fill_color=(40, 90, 200, 60))
        scenes.append(s)
    errors, _ = builder_calls_during(
        lambda: export(scenes),
        lambda: scenes[-1].add_path([(1, 1), (2, 2)], stroke_color=(0, 0, 0, 255)),
    )
    assert errors, "never observed a builder call during an export"
    assert set(errors) == {"Already borrowed"}


def test_frames_in_several_windows_match_single_renders():
    # More frames than rendered at once: every window's frames land in order.
    scenes = [frame_scene(k % 3) for k in range(11)]
    im = Image.open(io.BytesIO(core.scenes_to_apng(scenes, 72, 1, 10)))
    assert im.n_frames == 11
    for k, frame in enumerate(ImageSequence.Iterator(im)):
        expected = np.asarray(Image.open(io.BytesIO(scenes[k].to_png(dpi=72))))
        assert (np.asarray(frame.convert("RGBA")) == expected).all(), k
    gif = Image.open(io.BytesIO(core.scenes_to_gif(scenes, 1.0, 5)))
    assert gif.n_frames == 11
    for k, frame in enumerate(ImageSequence.Iterator(gif)):
        alone = Image.open(io.BytesIO(core.scenes_to_gif([scenes[k]], 1.0, 5)))
        assert (np.asarray(frame.convert("RGB")) == np.asarray(alone.convert("RGB"))).all(), k


# 16 frames of 3000 x 3000 px are 576 MB of pixels; rendered, quantized and compressed a few at
# a time they never all exist at once.
@pytest.mark.parametrize("call", ["cc.scenes_to_gif(scenes, 1.0, 5)",
                                  "cc.scenes_to_apng(scenes, 72, 1, 10)"])
def test_animation_memory_is_bounded(isolated, call):
    out = isolated(f"""
        scenes = []
        for i in range(16):
            s = cc.Scene(3000, 3000)
            s.add_path([(0, 0), (3000, 3000 * i / 16)], stroke_color=(255, 0, 0, 255), stroke_width=5)
            scenes.append(s)
        outcome(lambda: {call})
        # The peak of this process's own memory (getrusage would include the parent's, whose
        # peak carries over across fork and exec).
        with open("/proc/self/status") as status:
            peak = next(line for line in status if line.startswith("VmHWM:"))
        print(int(peak.split()[1]) // 1024)
        """, timeout=60)
    result, peak_mb = out.splitlines()
    assert result == "returned bytes", out
    if "asan" not in os.environ.get("LD_PRELOAD", ""):  # its quarantine keeps freed frames
        assert int(peak_mb) < 450, out


def lzw_indices(data, pixels):
    """Decodes one GIF image's LZW data strictly: every code must be defined when read and the
    code width must grow exactly when the decoder's table needs it."""
    min_bits, at, raw = data[0], 1, bytearray()
    while data[at]:
        raw += data[at + 1:at + 1 + data[at]]
        at += 1 + data[at]
    assert at == len(data) - 1
    bits_in = int.from_bytes(raw, "little")
    pos, clear = 0, 1 << min_bits
    out = []
    width = table = nxt = prev = None
    while True:
        if width is None:
            width, table, nxt, prev = min_bits + 1, [[i] for i in range(clear + 2)], clear + 2, None
        code = bits_in >> pos & ((1 << width) - 1)
        pos += width
        assert pos <= 8 * len(raw), "codes run past the data"
        if code == clear:
            width = None
            continue
        if code == clear + 1:
            assert 8 * len(raw) - pos < 8, "bytes after the end code"
            assert len(out) == pixels
            return out
        if prev is None:
            assert code < clear
            entry = table[code]
        else:
            assert code <= nxt, f"code {code} read before it was defined ({nxt})"
            entry = table[code] if code < nxt else table[prev] + table[prev][:1]
            table.append(table[prev] + entry[:1])
            nxt += 1
            if nxt == 1 << width and width < 12:
                width += 1
        out += entry
        prev = code


def gif_images(data):
    """(palette, LZW data) of every image of a GIF, after its screen and extensions."""
    at = 13
    images = []
    while data[at] != 0x3B:
        if data[at] == 0x21:
            at += 2
            while data[at]:
                at += 1 + data[at]
            at += 1
            continue
        flags = data[at + 9]
        n = 2 << (flags & 7)
        palette = np.frombuffer(data[at + 10:at + 10 + 3 * n], np.uint8).reshape(n, 3)
        start = at = at + 10 + 3 * n
        at += 1
        while data[at]:
            at += 1 + data[at]
        at += 1
        images.append((palette, data[start:at]))
    return images


def image_scene(rgb):
    h, w = rgb.shape[:2]
    rgba = np.dstack([rgb, np.full((h, w), 255, np.uint8)])
    s = core.Scene(w, h)
    s.add_image(rgba.tobytes(), w, h, 0, 0, w, h)
    return s


def colour_frame(kind, rng):
    """Frames that drive the LZW coder through its cases: one colour in long runs, the fewest
    colours (two-bit codes), noise that fills the code table again and again, and runs of
    noise colours."""
    colours = rng.integers(0, 256, size=(256, 3), dtype=np.uint8)
    if kind == "flat":
        return np.broadcast_to(colours[0], (300, 400, 3)).copy()
    if kind == "two colours":
        return colours[rng.integers(0, 2, size=(90, 70))]
    if kind == "three colours":
        return colours[rng.integers(0, 3, size=(90, 71))]
    if kind == "256-colour noise":
        return colours[rng.integers(0, 256, size=(160, 250))]
    runs = np.repeat(rng.integers(0, 40, size=4000), rng.integers(1, 30, size=4000))
    return colours[runs[:220 * 190].reshape(220, 190)]


@pytest.mark.parametrize("kind", ["flat", "two colours", "three colours", "256-colour noise",
                                  "runs of 40 colours"])
def test_gif_codes_decode_strictly_to_the_frame(kind):
    rgb = colour_frame(kind, np.random.default_rng(len(kind)))
    scenes = [image_scene(rgb), image_scene(rgb[::-1].copy())]
    data = core.scenes_to_gif(scenes, 1.0, 5)
    images = gif_images(data)
    assert len(images) == 2
    for scene, (palette, lzw) in zip(scenes, images):
        h, w = rgb.shape[:2]
        indices = np.array(lzw_indices(lzw, w * h))
        want = np.asarray(Image.open(io.BytesIO(scene.to_png(dpi=72))).convert("RGB"))
        assert (palette[indices].reshape(h, w, 3) == want).all()
    # Pillow reads the same pixels.
    frames = [np.asarray(f.convert("RGB")) for f in ImageSequence.Iterator(Image.open(
        io.BytesIO(data)))]
    assert (frames[0] == rgb).all() and (frames[1] == rgb[::-1]).all()
