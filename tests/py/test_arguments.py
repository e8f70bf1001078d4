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
    # numeric arrays (F64Data): anything that is not a usable float64 buffer goes by the list rule
    (lambda s: core.data_range("123"), TypeError, None, TypeError),
    (lambda s: core.data_range(5.0), TypeError, None, TypeError),
    (lambda s: core.data_range([1.0, "x"]), TypeError, None, TypeError),
    (lambda s: core.data_range(np.array(["1", "2"])), TypeError, None, TypeError),
    (lambda s: core.data_range(np.array([None, 1.0])), TypeError, None, TypeError),
    (lambda s: core.data_range(np.zeros((2, 3))), TypeError, None, TypeError),  # rows are not floats
    (lambda s: core.data_range([1.0, Explodes()]), ZeroDivisionError, "boom", None),
    (lambda s: core.contourf_image([0.0] * 4, 2, 2, [0, 1], "abcd", 1), TypeError, None, TypeError),
    # range-checked integers: unsigned parameters reject negatives and values past 64 bits
    (lambda s: core.histogram([1.0], -1), OverflowError,
     "out of range integral type conversion attempted", None),
    (lambda s: core.histogram([1.0], 2**64), OverflowError,
     "out of range integral type conversion attempted", None),
    (lambda s: core.contour_lines([0.0] * 4, 2, -2, [0.5]), OverflowError,
     "out of range integral type conversion attempted", None),
    (lambda s: core.hexbin([], [], -(2**70), 0, 1, 0, 1), OverflowError,
     "out of range integral type conversion attempted", None),
    (lambda s: core.histogram([1.0], 2.0), TypeError, None, TypeError),
    (lambda s: core.histogram([1.0], "3"), TypeError, None, TypeError),
    (lambda s: core.histogram([1.0], np.float64(3)), TypeError, None, TypeError),
    # the histogram range is a 2-tuple of floats
    (lambda s: core.histogram([1.0], 3, range=[0, 1]), TypeError, None, TypeError),
    (lambda s: core.histogram([1.0], 3, range=(0, 1, 2)), ValueError,
     "expected tuple of length 2, but got tuple of length 3", None),
    (lambda s: core.histogram([1.0], 3, density=1), TypeError, None, TypeError),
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


# ----------------------------------------------------------------------------
# Numeric arrays (F64Data): every accepted form reads as the same float64 values
# ----------------------------------------------------------------------------

BASE = np.array([3.0, -1.0, 0.0, 2.0, 7.0, -4.0, 5.0])
UNSIGNED = np.abs(BASE)


def _misaligned(a):
    raw = bytearray(a.nbytes + 1)
    view = np.frombuffer(raw, dtype=np.float64, offset=1, count=a.size)
    view[:] = a
    assert view.ctypes.data % 8 != 0
    return view


F64_FORMS = [
    ("float64", lambda: BASE, BASE),
    ("float32", lambda: BASE.astype(np.float32), BASE),
    ("float16", lambda: BASE.astype(np.float16), BASE),
    ("int64", lambda: BASE.astype(np.int64), BASE),
    ("int32", lambda: BASE.astype(np.int32), BASE),
    ("int16", lambda: BASE.astype(np.int16), BASE),
    ("int8", lambda: BASE.astype(np.int8), BASE),
    ("uint8", lambda: UNSIGNED.astype(np.uint8), UNSIGNED),
    ("uint64", lambda: UNSIGNED.astype(np.uint64), UNSIGNED),
    ("bool", lambda: BASE.astype(bool), (BASE != 0).astype(float)),
    ("big-endian float64", lambda: BASE.astype(">f8"), BASE),
    ("big-endian float32", lambda: BASE.astype(">f4"), BASE),
    ("big-endian int32", lambda: BASE.astype(">i4"), BASE),
    ("little-endian float64", lambda: BASE.astype("<f8"), BASE),
    ("strided", lambda: np.repeat(BASE, 3)[::3], BASE),
    ("reversed view", lambda: BASE[::-1].copy()[::-1], BASE),
    ("column of a 2-D array", lambda: np.stack([BASE, -BASE], axis=1)[:, 0], BASE),
    ("misaligned", lambda: _misaligned(BASE), BASE),
    ("memoryview", lambda: memoryview(BASE), BASE),
    ("array.array", lambda: __import__("array").array("d", BASE), BASE),
    ("list", lambda: BASE.tolist(), BASE),
    ("tuple of numpy scalars", lambda: tuple(BASE.astype(np.float32)), BASE),
    ("range", lambda: range(7), np.arange(7.0)),
]


def _read_back(values, n):
    """The values in order, read back through hist2d: row i holds value i in column value + 4."""
    counts = np.array(core.hist2d(values, np.arange(n) + 0.5, 12, n, -4.0, 8.0, 0.0, float(n)))
    rows = counts.reshape(n, 12)
    assert (rows.sum(axis=1) == 1).all()
    return rows.argmax(axis=1) - 4.0


@pytest.mark.parametrize("name, make, expected", F64_FORMS, ids=[f[0] for f in F64_FORMS])
def test_numeric_array_forms_read_the_same_values(name, make, expected):
    assert _read_back(make(), len(expected)).tolist() == expected.tolist()
    assert core.data_range(make()) == (expected.min(), expected.max())


@pytest.mark.parametrize("dtype", [">f8", "<f8", ">f4"])
def test_big_endian_floats_are_not_byte_swapped(dtype):
    a = np.arange(5, dtype=dtype) + 0.1
    assert core.data_range(a) == (float(a[0]), float(a[-1]))
    assert core.histogram(np.arange(5, dtype=dtype), 4) == core.histogram([0, 1, 2, 3, 4], 4)


def test_empty_arrays_in_every_form():
    for empty in [[], (), np.array([]), np.array([], dtype=np.int32), np.zeros(0, ">f8")]:
        assert core.data_range(empty) is None


@pytest.mark.parametrize("count", [True, np.int64(1), np.uint8(1), 1])
def test_integers_through_index(count):
    # bool is a Python int (True == 1); NumPy integers convert through __index__
    assert core.histogram([0.5], count, range=(0.0, 1.0)) == ([0.0, 1.0], [1.0])
