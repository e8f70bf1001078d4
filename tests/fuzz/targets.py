"""Fuzz targets: each turns a byte string into calls of the module and may only return or raise
one of the documented exception types. The bytes are read by a small data provider, so a corpus
file is a short, fixed input that replays the same calls on any machine.

- `arguments`: any registered function or Scene method with values of every argument kind;
- `arrays`: numeric arrays of every dtype and memory layout, through every array argument;
- `render`: scenes of random nodes rendered at random sizes and resolutions by every backend.
"""
import array
import inspect
import math
import struct

import numpy as np

import _corvane_core as core

ALLOWED = (TypeError, ValueError, OverflowError, MemoryError, RuntimeError)

# Tags of the notable inputs an input generated (a list that empties itself, deep nesting, …),
# so a corpus can be seeded with one input of each.
EVENTS = set()


class Provider:
    """Reads values from fuzz bytes; once they run out every read gives zero."""

    def __init__(self, data):
        self.data = bytes(data)
        self.pos = 0

    def byte(self):
        if self.pos >= len(self.data):
            return 0
        self.pos += 1
        return self.data[self.pos - 1]

    def below(self, n):
        """An integer in [0, n)."""
        if n <= 1:
            return 0
        v = self.byte()
        if n > 256:
            v = v << 8 | self.byte()
        return v % n

    def choice(self, items):
        return items[self.below(len(items))]

    def flag(self):
        return self.byte() & 1 == 1

    def raw_double(self):
        chunk = bytes(self.byte() for _ in range(8))
        return struct.unpack("<d", chunk)[0]

    def number(self):
        """A float: mostly small or special, sometimes any bit pattern."""
        kind = self.below(4)
        if kind == 0:
            return self.choice(SPECIAL_FLOATS)
        if kind == 1:
            return float(self.below(512) - 128)
        if kind == 2:
            return (self.below(65536) - 32768) / 64.0
        return self.raw_double()


SPECIAL_FLOATS = [0.0, -0.0, 0.5, 1.0, -1.0, 1e-300, 5e-324, 1e15, -1e15, 1e38, 3.5e38, 1e300,
                  -1e300, 1.7976931348623157e308, -1.7976931348623157e308, math.nan, math.inf,
                  -math.inf, 72.0, 1e-6]
INTS = [0, 1, -1, 2, 7, 255, 256, 65535, 65536, 2**31 - 1, 2**31, 2**32, 2**53, 2**63 - 1, 2**63,
        2**64, -(2**63) - 1, 10**8, 10**12]
NAMES = ["", "linear", "log", "symlog", "symlog:2", "symlog:1e-300", "logit", "viridis", "Greys",
         "tab10", "evenodd", "nonzero", "round", "butt", "projecting", "miter", "bevel", "o", "s",
         "^", "x", "+", "D", "oklab", "srgb", "lab", "protan", "deutan", "tritan", "body", "math",
         "dejavusans", "stix", "$x^2$", "a$\\frac{1}{2}$b", "\u2603\U0001f600", "\x00", "x" * 300]
LUT = bytes(v for i in range(256) for v in (i, 255 - i, 128, 255))


class Clears:
    """An item whose conversion empties the list holding it (and refills freed memory)."""

    def __init__(self, target):
        self.target = target

    def __float__(self):
        del self.target[:]
        junk = [object() for _ in range(1000)]  # noqa: F841
        return 0.5

    def __index__(self):
        self.__float__()
        return 7


def self_clearing(items):
    EVENTS.add("self-clearing list")
    items = list(items) if isinstance(items, (list, tuple)) and items else [0.0, items]
    items[0] = Clears(items)
    return items


def value(p, depth=0):
    """One argument value of any kind the binding layer meets."""
    kind = p.below(13 if depth < 2 else 8)
    if kind == 12:
        return self_clearing(value(p, depth + 1) if p.flag() else [p.number() for _ in range(50)])
    if kind == 0:
        return p.number()
    if kind == 1:
        n = p.choice(INTS)
        if n >= 10**8:
            EVENTS.add("huge count")
        return n
    if kind == 2:
        return p.choice(NAMES)
    if kind == 3:
        return p.choice([None, True, False, object(), b"", bytearray(3), LUT, np.bool_(True)])
    if kind == 4:
        return tuple(p.number() for _ in range(p.below(5)))
    if kind == 5:
        return tuple(p.below(300) for _ in range(p.below(6)))
    if kind == 6:
        return [p.number() for _ in range(p.below(40))]
    if kind == 7:
        return np.array([p.number() for _ in range(p.below(40))])
    if kind == 8:
        return [(p.number(), p.number()) for _ in range(p.below(20))]
    if kind == 9:
        return [tuple(p.below(300) for _ in range(4)) for _ in range(p.below(5))]
    if kind == 10:
        return [value(p, depth + 1) for _ in range(p.below(4))]
    return p.choice([core.Scene(20, 10), [core.Scene(20, 10)] * 2])


def callables():
    found = []
    for name, obj in sorted(vars(core).items()):
        if not name.startswith("__") and callable(obj) and not isinstance(obj, type):
            found.append((name, obj, False))
    for name, member in sorted(vars(core.Scene).items()):
        if not name.startswith("__") and callable(member):
            found.append(("Scene." + name, member, True))
    return found


CALLABLES = callables()


def call_allowed(fn, *args, **kwargs):
    try:
        return fn(*args, **kwargs)
    except ALLOWED:
        return None


# ---------------------------------------------------------------------------
# Target: the argument layer
# ---------------------------------------------------------------------------

def fuzz_arguments(data):
    p = Provider(data)
    for _ in range(1 + p.below(4)):
        name, fn, is_method = p.choice(CALLABLES)
        params = list(inspect.signature(fn).parameters.values())[1 if is_method else 0:]
        args = [value(p) for _ in range(p.below(len(params) + 2))]
        kwargs = {}
        if params and p.flag():
            kwargs[p.choice(params).name] = value(p)
        if is_method:
            scene = call_allowed(core.Scene, p.choice([20.0, 1.0, 0.0, -5.0, math.nan]), 10)
            if scene is not None:
                call_allowed(fn, scene, *args, **kwargs)
                call_allowed(scene.to_svg)
        else:
            call_allowed(fn, *args, **kwargs)


# ---------------------------------------------------------------------------
# Target: numeric arrays of every dtype and layout
# ---------------------------------------------------------------------------

DTYPES = ["<f8", ">f8", "<f4", ">f4", "<f2", "i1", "u1", "<i2", ">i2", "<u2", "<i4", ">i4",
          "<u4", "<i8", ">i8", "<u8", ">u8", "?", "c16", "O", "M8[s]", "U3", "V8"]


def an_array(p):
    n = p.below(300)
    dtype = np.dtype(p.choice(DTYPES))
    values = np.array([p.number() for _ in range(min(n, 24))] or [0.0])
    base = np.resize(values, n * 3 + 8)
    with np.errstate(all="ignore"):
        try:
            typed = base.astype(dtype)
        except (TypeError, ValueError):
            typed = base
    layout = p.below(10)
    if layout == 0:
        return typed[:n]
    if layout == 1:
        return typed[: 3 * n : 3]  # strided
    if layout == 2:
        return typed[:n][::-1]  # negative stride
    if layout == 3:
        return typed[: 2 * (n // 2)].reshape(-1, 2)  # two-dimensional
    if layout == 4:
        return typed[0:1].reshape(())  # zero-dimensional
    if layout == 5:
        # Misaligned: the items start one byte into a buffer.
        raw = bytearray(typed[:n].tobytes()) if typed.dtype != object else bytearray(8)
        shifted = np.frombuffer(bytes(1) + bytes(raw), dtype=np.uint8)[1:]
        try:
            return shifted.view(typed.dtype)
        except (TypeError, ValueError):
            return shifted
    if layout == 6:
        if n < 2:
            return typed[:n]
        a = np.asfortranarray(typed[: 2 * (n // 2)].reshape(2, -1))
        return a[0] if p.flag() else a
    if layout == 7:
        a = typed[:n].copy()
        a.flags.writeable = False
        if p.flag():
            try:
                return memoryview(a)
            except (TypeError, ValueError):  # dtypes the buffer protocol cannot carry
                pass
        return a
    if layout == 8:
        return array.array(p.choice("bBhHiIlLqQfd"), [int(abs(v)) % 100 for v in range(n)])
    items = list(typed[:n].tolist())
    return self_clearing(items) if p.below(4) == 0 else items


ARRAY_CALLS = [
    lambda a, b, p: core.data_range(a),
    lambda a, b, p: core.positive_range(a),
    lambda a, b, p: core.paired_range(a, b),
    lambda a, b, p: core.offset_range(a, b, p.flag()),
    lambda a, b, p: core.histogram(a, p.below(70), density=p.flag()),
    lambda a, b, p: core.hist2d(a, b, 1 + p.below(20), 1 + p.below(20), *(p.number() for _ in range(4))),
    lambda a, b, p: core.hexbin(a, b, p.below(30), *(p.number() for _ in range(4))),
    lambda a, b, p: core.gaussian_kde(a, b, p.number()),
    lambda a, b, p: core.map_colors(a, LUT, p.number(), p.number(), p.choice(NAMES)),
    lambda a, b, p: core.contour_lines(a, p.below(20), p.below(20), b),
    lambda a, b, p: core.contourf_image(a, p.below(20), p.below(20), b, LUT, p.below(4)),
    lambda a, b, p: core.project3d(a, b, a, *(p.number() for _ in range(13))),
    lambda a, b, p: scene().add_line_xform(a, b, 1, 0, 1, 0, (0, 0, 0, 255), dash=a,
                                           y_scale=p.choice(NAMES)),
    lambda a, b, p: scene().add_band_xform(a, b, a, 1, 0, 1, 0, (0, 0, 255, 255),
                                           swap_axes=p.flag()),
    lambda a, b, p: scene().add_markers_xform(a, b, 1, 0, 1, 0, p.choice(NAMES), p.number(),
                                              (255, 0, 0, 255)),
    lambda a, b, p: scene().add_colormapped_image(a, p.below(20), p.below(20), 0, 1, LUT,
                                                  p.flag(), 0, 0, 10, 10, norm=p.choice(NAMES)),
    lambda a, b, p: scene().add_image(a, p.below(20), p.below(20), 0, 0, 10, 10,
                                      flip_x=p.flag(), flip_y=p.flag()),
]


def scene():
    return core.Scene(20, 10)


def fuzz_arrays(data):
    p = Provider(data)
    for _ in range(1 + p.below(3)):
        a, b = an_array(p), an_array(p)
        result = call_allowed(p.choice(ARRAY_CALLS), a, b, p)
        if isinstance(result, core.Scene):
            call_allowed(result.to_png, dpi=36)


# ---------------------------------------------------------------------------
# Target: render parameters
# ---------------------------------------------------------------------------

def coordinate(p):
    return p.choice([p.number(), float(p.below(40)), float(p.below(40))])


def dash_list(p):
    if p.below(4) == 0:
        EVENTS.add("long dash list")
        return [p.choice([1e-6, 1e-3, 0.0, 1.0])] * (32 + p.below(100))
    return [abs(p.number()) for _ in range(p.below(5))]


def add_node(p, s):
    kind = p.below(9)
    color = (p.below(256), p.below(256), p.below(256), p.choice([0, 128, 255]))
    if kind == 0:
        s.add_path([(coordinate(p), coordinate(p)) for _ in range(p.below(8))],
                   fill_color=color if p.flag() else None,
                   stroke_color=color if p.flag() else None,
                   stroke_width=p.choice([1.0, 0.0, p.number()]), close=p.flag(),
                   dash=dash_list(p) if p.flag() else None,
                   cap=p.choice(NAMES), join=p.choice(NAMES), fill_rule=p.choice(NAMES))
    elif kind == 1:
        s.begin_group(*(p.choice([1.0, 0.0, p.number()]) for _ in range(4)),
                      coordinate(p), coordinate(p),
                      clip=tuple(coordinate(p) for _ in range(4)) if p.flag() else None,
                      opacity=p.choice([1.0, 0.5, p.number()]),
                      clip_circle=tuple(coordinate(p) for _ in range(3)) if p.flag() else None)
    elif kind == 2:
        if p.below(8) == 0:
            depth = 1 << p.below(18)
            if depth >= 4096:
                EVENTS.add("deep nesting")
            for _ in range(depth):
                s.begin_group(1, 0, 0, 1, 0.001, 0, clip=(0, 0, 40, 40) if depth < 64 else None)
            s.add_path([(0, 0), (40, 40)], stroke_color=color)
            for _ in range(depth if p.flag() else 0):
                s.end_group()
        else:
            s.end_group()
    elif kind == 3:
        s.add_text(coordinate(p), coordinate(p), p.choice(NAMES), p.choice([10.0, p.number()]))
    elif kind == 4:
        n = p.below(30)
        diameter = p.choice([5.0, p.number()])
        if abs(diameter) > 1e12 and n:
            EVENTS.add("huge marker")
        s.add_markers_xform([coordinate(p) for _ in range(n)], [coordinate(p) for _ in range(n)],
                            1, 0, 1, 0, p.choice(NAMES), diameter, color,
                            edge_color=color if p.flag() else None, edge_width=p.number())
    elif kind == 5:
        w, h = p.below(6), p.below(6)
        s.add_image(bytes(p.byte() for _ in range(w * h * 4)), w, h,
                    *(coordinate(p) for _ in range(4)), flip_x=p.flag(), flip_y=p.flag())
    elif kind == 6:
        w, h = p.below(6), p.below(6)
        s.add_colormapped_image([p.number() for _ in range(w * h)], w, h, p.number(), p.number(),
                                LUT, p.flag(), *(coordinate(p) for _ in range(4)),
                                norm=p.choice(NAMES))
    elif kind == 7:
        n = p.below(50)
        s.add_line_xform([coordinate(p) for _ in range(n)], [coordinate(p) for _ in range(n)],
                         *(p.choice([1.0, p.number()]) for _ in range(4)), color,
                         stroke_width=p.choice([1.0, p.number()]), y_scale=p.choice(NAMES))
    elif hasattr(s, "add_math"):
        s.add_math(coordinate(p), coordinate(p), p.choice(NAMES), 10.0)


PAGES = [1.0, 10.0, 40.0, 0.0, -3.0, math.nan, math.inf, 1e-3, 1e9, 400.0]
DPIS = [72.0, 1.0, 0.01, 300.0, 0.0, -72.0, math.nan, math.inf, 1e-300, 1e6]
# Rasters between this many pixels and the guard's limit are legitimate but slow work; the
# target looks for crashes, so such pages are written only as SVG and PDF.
QUICK_PIXELS = 4e6


def raster_pixels(width, height, dpi):
    """About how many pixels a raster render of the page would have."""
    scale = dpi / 72.0 if math.isfinite(dpi) and dpi > 0 else 1.0
    side = [max(1.0, math.ceil(v * scale)) if math.isfinite(v * scale) else 1.0
            for v in (width, height)]
    return side[0] * side[1]


def fuzz_render(data):
    p = Provider(data)
    width, height = p.choice(PAGES), p.choice(PAGES)
    s = call_allowed(core.Scene, width, height)
    if s is None:
        return
    for _ in range(p.below(12)):
        call_allowed(add_node, p, s)
    dpi = p.choice(DPIS)
    which = p.below(5)
    pixels = raster_pixels(width, height, dpi)
    if which in (0, 3, 4) and QUICK_PIXELS < pixels <= 1.1e9:
        which = 1
    if which == 0:
        call_allowed(s.to_png, dpi=dpi, transparent=p.flag())
    elif which == 1:
        call_allowed(s.to_svg, dpi=dpi)
    elif which == 2:
        call_allowed(s.to_pdf, tagged=p.flag(), title=p.choice(NAMES), alt=p.choice(NAMES),
                     dpi=dpi)
    elif which == 3:
        call_allowed(core.scenes_to_gif, [s] * (1 + p.below(3)), dpi / 72.0, p.below(500))
    else:
        call_allowed(core.scenes_to_apng, [s] * (1 + p.below(3)), dpi, 1 + p.below(9), 10)


TARGETS = {"arguments": fuzz_arguments, "arrays": fuzz_arrays, "render": fuzz_render}
