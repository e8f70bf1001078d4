"""Argument conventions: matching, conversions and the exact messages of conversion errors."""
import numpy as np
import pytest

import _corvane_core as core


class FloatLike:
    def __float__(self):
        return 2.5


class Explodes:
    def __float__(self):
        raise ZeroDivisionError("boom")


@pytest.fixture
def scene():
    return core.Scene(100, 100)


# (call, exception type, exact message or None, prefixed cause type or None)
BAD_CALLS = [
    # colours: tuples of four ints 0..255
    (lambda s: s.add_path([], fill_color=[255, 0, 0, 255]), TypeError, None, TypeError),
    (lambda s: s.add_path([], fill_color=(256, 0, 0, 255)), OverflowError,
     "out of range integral type conversion attempted", None),
    (lambda s: s.add_path([], fill_color=(-1, 0, 0, 255)), OverflowError,
     "out of range integral type conversion attempted", None),
    (lambda s: s.add_path([], fill_color=(2**70, 0, 0, 255)), OverflowError,
     "out of range integral type conversion attempted", None),
    (lambda s: s.add_path([], fill_color=(255, 0, 0)), ValueError,
     "expected tuple of length 4, but got tuple of length 3", None),
    (lambda s: s.add_path([], fill_color=(255.0, 0, 0, 255)), TypeError, None, TypeError),
    # lists: any sequence but str, elements converted one by one
    (lambda s: s.add_path("abc"), TypeError, None, TypeError),
    (lambda s: s.add_path(5), TypeError, None, TypeError),
    (lambda s: s.add_path([(0, 0), [1, 1]]), TypeError, None, TypeError),
    (lambda s: s.add_path([(0, 0), (1, 1, 1)]), ValueError,
     "expected tuple of length 2, but got tuple of length 3", None),
    (lambda s: s.add_path([(0, 0)], stroke_color=(0, 0, 0, 255), dash="12"), TypeError, None,
     TypeError),
    # floats
    (lambda s: s.add_path([], stroke_width="1"), TypeError, None, TypeError),
    (lambda s: s.add_path([(0, Explodes())]), ZeroDivisionError, "boom", None),
    (lambda s: core.Scene("1", 2), TypeError, None, TypeError),
    (lambda s: s.to_svg(dpi=None), TypeError, None, TypeError),
    # bools
    (lambda s: s.add_path([], close=1), TypeError, None, TypeError),
    (lambda s: s.add_path([], close=None), TypeError, None, TypeError),
    # strings
    (lambda s: s.add_path([], cap=1), TypeError, None, TypeError),
    (lambda s: s.add_path([], cap=b"round"), TypeError, None, TypeError),
    # float tuples
    (lambda s: s.begin_group(1, 0, 0, 1, 0, 0, clip=[0, 0, 1, 1]), TypeError, None, TypeError),
    (lambda s: s.begin_group(1, 0, 0, 1, 0, 0, clip=(0, 0, 1)), ValueError,
     "expected tuple of length 4, but got tuple of length 3", None),
    (lambda s: s.begin_group(1, 0, 0, 1, 0, 0, clip_circle=(0, 0, 1, 1)), ValueError,
     "expected tuple of length 3, but got tuple of length 4", None),
]


@pytest.mark.parametrize("call, exc, message, cause", BAD_CALLS)
def test_conversion_errors(scene, call, exc, message, cause):
    with pytest.raises(exc) as info:
        call(scene)
    if message is not None:
        assert str(info.value) == message
    if exc is TypeError:
        assert str(info.value).startswith("argument '")
    if cause is not None:
        assert isinstance(info.value.__cause__, cause)
    assert scene.to_svg().count("<path") == 0, "a failed call must not change the scene"


def test_type_error_prefix_names_the_argument(scene):
    with pytest.raises(TypeError) as info:
        scene.add_path([], fill_color=[255, 0, 0, 255])
    assert str(info.value).startswith("argument 'fill_color': ")
    assert str(info.value) == "argument 'fill_color': " + str(info.value.__cause__)


@pytest.mark.parametrize(
    "call",
    [
        lambda s: s.add_path(),                                   # missing
        lambda s: s.add_path([], nope=1),                         # unknown keyword
        lambda s: s.add_path([], points=[]),                      # given twice
        lambda s: s.add_path([], None, 1.0, None, False, None, "butt", "round", "nonzero", 1),
        lambda s: s.end_group(1),                                 # takes no arguments
        lambda s: core.Scene(1),
        lambda s: core.Scene(1, 2, 3),
        lambda s: core.Scene(1, 2, width=3),
    ],
)
def test_matching_errors_are_type_errors(scene, call):
    with pytest.raises(TypeError):
        call(scene)


def test_keywords_and_positionals_mix(scene, svg_body):
    scene.add_path([(0, 0), (1, 0)], (0, 0, 0, 255), 2.0, join="bevel", cap="square")
    assert 'stroke-width="2.000" stroke-linecap="square" stroke-linejoin="bevel"' in svg_body(scene)
    s = core.Scene(height=3, width=FloatLike())
    assert 'width="2.5pt" height="3pt"' in s.to_svg()


@pytest.mark.parametrize("truth", [np.bool_(True), np.True_, True])
def test_numpy_bools_are_bools(scene, svg_body, truth):
    scene.add_path([(0, 0), (1, 0)], fill_color=(0, 0, 0, 255), close=truth)
    assert svg_body(scene).startswith('<path d="M0.000 0.000 L1.000 0.000 Z"')


def test_none_means_absent_for_optional_parameters(scene, svg_body):
    scene.add_path([(0, 0), (1, 0)], stroke_color=None, fill_color=None, dash=None)
    assert svg_body(scene) == '<path d="M0.000 0.000 L1.000 0.000" fill="none" stroke="none"/>\n'


def test_numpy_ints_and_floats_convert(scene, svg_body):
    c = tuple(np.array([1, 2, 3, 255], dtype=np.int64))
    scene.add_path([(np.float32(0.5), np.int16(1))], fill_color=c)
    assert svg_body(scene) == '<path d="M0.500 1.000" fill="#010203" stroke="none"/>\n'


def test_sequences_other_than_lists_are_accepted(scene, svg_body):
    scene.add_path(((0, 0), (1, 0)), stroke_color=(0, 0, 0, 255), dash=np.array([3.0, 1.0]))
    scene.add_path(range(0), fill_color=(0, 0, 0, 255))
    body = svg_body(scene)
    assert 'stroke-dasharray="3.000,1.000"' in body
    assert '<path d="" fill="#000000" stroke="none"/>' in body
