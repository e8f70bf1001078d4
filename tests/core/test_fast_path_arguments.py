"""Arguments of the array and image builders: conversion errors name the argument and leave the
scene unchanged; every array layout reads the same values."""
import array

import numpy as np
import pytest

import _corvane_core as core

RED = (255, 0, 0, 255)
LUT = bytes(range(256)) * 4
ID = (1.0, 0.0, 1.0, 0.0)


class Explodes:
    def __float__(self):
        raise ZeroDivisionError("boom")


BAD_CALLS = [
    # (call, exception, argument named in a TypeError)
    (lambda s: s.add_line_xform("abc", [1], *ID, RED), TypeError, "xs"),
    (lambda s: s.add_line_xform([1], None, *ID, RED), TypeError, "ys"),
    (lambda s: s.add_line_xform([1], [1], *ID, [255, 0, 0, 255]), TypeError, "stroke_color"),
    (lambda s: s.add_line_xform([1], [1], *ID, RED, dash="12"), TypeError, "dash"),
    (lambda s: s.add_line_xform([1], [1], *ID, RED, simplify=1), TypeError, "simplify"),
    (lambda s: s.add_line_xform([1], [1], *ID, RED, x_scale=None), TypeError, "x_scale"),
    (lambda s: s.add_line_xform([1], [[1, 2]], *ID, RED), TypeError, "ys"),
    (lambda s: s.add_line_xform([1], np.zeros((2, 2)), *ID, RED), TypeError, "ys"),
    (lambda s: s.add_line_xform([Explodes()], [1], *ID, RED), ZeroDivisionError, None),
    (lambda s: s.add_band_xform([1, 2], [1, 2], [1, 2], *ID, (1, 2, 3)), ValueError, None),
    (lambda s: s.add_band_xform([1, 2], [1, 2], [1, 2], *ID, RED, swap_axes="yes"), TypeError,
     "swap_axes"),
    (lambda s: s.add_markers_xform([1], [1], *ID, 1, 3.0, RED), TypeError, "marker"),
    (lambda s: s.add_markers_xform([1], [1], *ID, "o", 3.0, RED, edge_color=(1, 2, 3, 256)),
     OverflowError, None),
    (lambda s: s.add_markers_xform_colored([1], [1], *ID, "o", 3.0, [(1, 2, 3)]), ValueError,
     None),
    (lambda s: s.add_markers_xform_colored([1], [1], *ID, "o", 3.0, RED), TypeError, "colors"),
    (lambda s: s.add_image("abcd", 1, 1, 0, 0, 1, 1), TypeError, "rgba"),
    (lambda s: s.add_image([256, 0, 0, 0], 1, 1, 0, 0, 1, 1), OverflowError, None),
    (lambda s: s.add_image(bytes(4), -1, 1, 0, 0, 1, 1), OverflowError, None),
    (lambda s: s.add_image(bytes(4), 2**32, 1, 0, 0, 1, 1), OverflowError, None),
    (lambda s: s.add_image(bytes(4), 1, 1, 0, 0, 1, 1, flip_y=None), TypeError, "flip_y"),
    (lambda s: s.add_colormapped_image([1], 1, 1, 0, 1, "x" * 1024, True, 0, 0, 1, 1),
     TypeError, "lut"),
    (lambda s: s.add_colormapped_image([1], 1, 1, 0, 1, LUT, 1, 0, 0, 1, 1), TypeError,
     "origin_upper"),
    (lambda s: s.add_colormapped_image([1], 1, 1, 0, 1, LUT, True, 0, 0, 1, 1, norm=2),
     TypeError, "norm"),
    (lambda s: s.add_colormapped_image([1], 1, 1, 0, 1, LUT, True, 0, 0, 1), TypeError, None),
]


@pytest.mark.parametrize("call, exc, argument", BAD_CALLS)
def test_conversion_errors_leave_the_scene_unchanged(call, exc, argument):
    s = core.Scene(10, 10)
    before = s.to_svg()
    with pytest.raises(exc) as info:
        call(s)
    if argument is not None:
        assert str(info.value).startswith(f"argument '{argument}': ")
    assert s.to_svg() == before


def test_keywords_and_defaults(svg_parts):
    s = core.Scene(10, 10)
    s.add_line_xform(ys=[1, 2], xs=[3, 4], ax=2.0, bx=0.0, ay=1.0, by=0.5, stroke_color=RED,
                     cap="butt")
    s.add_markers_xform_colored(xs=[1], ys=[2], ax=1, bx=0, ay=1, by=0, marker="s", diameter=2,
                                colors=[(1, 2, 3, 255)])
    _, body = svg_parts(s)
    assert body.startswith('<path d="M6.000 1.500 L8.000 2.500" fill="none" stroke="#ff0000" '
                           'stroke-width="1.000" stroke-linejoin="round"/>\n')
    assert '<use xlink:href="#m0" x="1.000" y="2.000" fill="#010203"/>' in body


def unaligned_doubles(values):
    raw = bytearray(8 * len(values) + 1)
    view = np.frombuffer(raw, dtype=np.uint8)[1:].view("<f8")
    view[:] = values
    return view


def layouts(values):
    """The same values in every array layout a caller may pass."""
    base = np.asarray(values, dtype=np.float64)
    grid = np.zeros((len(values), 3))
    grid[:, 2] = base
    return [
        base,
        base.astype(np.float32),
        np.repeat(base, 2)[::2],
        grid[:, 2],
        base.astype(">f8"),
        unaligned_doubles(values),
        memoryview(base.tobytes()).cast("d"),
        array.array("d", values),
        base[::-1][::-1],
        base.tolist(),
    ]


def test_every_layout_gives_the_same_scene():
    xs = [0.5, 1.0, 2.0, 4.0, float("nan"), 8.0, 3.0, 0.25]
    ys = [1.0, -2.0, 0.5, 3.0, 1.0, float("inf"), 2.0, 1.5]

    def svg(x, y):
        s = core.Scene(50, 50)
        s.add_line_xform(x, y, 3.0, 1.0, -2.0, 30.0, RED, x_scale="log", simplify=False)
        s.add_band_xform(x, y, y, 3.0, 1.0, -2.0, 30.0, RED, swap_axes=True)
        s.add_markers_xform(x, y, 3.0, 1.0, -2.0, 30.0, "v", 2.0, RED, y_scale="symlog")
        s.add_colormapped_image(x, 4, 2, 0, 8, LUT, False, 0, 0, 4, 2)
        return s.to_svg(dpi=72)

    expected = svg(np.array(xs), np.array(ys))
    for x, y in zip(layouts(xs), layouts(ys)):
        assert svg(x, y) == expected, type(x)


def test_arrays_stay_usable_and_unchanged_after_the_call():
    xs = np.arange(5.0)
    before = xs.copy()
    s = core.Scene(10, 10)
    s.add_line_xform(xs, xs, *ID, RED)
    xs.resize(10, refcheck=False)  # the array is no longer held
    assert np.array_equal(xs[:5], before)
