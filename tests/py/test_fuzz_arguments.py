"""Every registered function and method survives arbitrary argument values: it returns, or raises
one of the documented exception types, and never takes the interpreter down."""
import inspect
import math
import random

import numpy as np
import pytest

import _corvane_core as core

ALLOWED = (TypeError, ValueError, OverflowError, MemoryError, RuntimeError)

# Values chosen to hit every conversion path and the usual edge cases.
POOL = [
    None, True, False, 0, 1, -1, 7, 255, 256, 2**31, 2**64, -(2**63) - 1,
    0.0, -0.0, 0.5, 1e308, -1e308, math.nan, math.inf, -math.inf,
    "", "log", "symlog:2", "viridis", "evenodd", "round", "x", "$x^2$", "\u2603",
    b"", b"\x00" * 16, bytearray(4), (), (1,), (0, 0), (1, 2, 3), (255, 0, 0, 255), (0.0, 0.0, 1.0, 1.0),
    [], [1.0, 2.0], [(0.0, 0.0), (1.0, 1.0)], [(255, 0, 0, 255)], [[1, 2]],
    np.arange(5.0), np.arange(4, dtype=np.float32), np.arange(3, dtype=">f8"), np.zeros((2, 2)),
    np.array([np.nan, 1.0]), np.bool_(True), np.int64(3), object(),
]

# Calls that would legitimately take long with some values are bounded by the library's own
# size guards; nothing here is expected to hang.
SKIP = set()


def callables():
    for name, obj in vars(core).items():
        if name.startswith("__") or name in SKIP:
            continue
        if isinstance(obj, type):
            continue
        yield name, obj
    for name, member in vars(core.Scene).items():
        if not name.startswith("__") and callable(member):
            yield "Scene." + name, member


CALLABLES = list(callables())


@pytest.mark.parametrize("name, fn", CALLABLES, ids=[n for n, _ in CALLABLES])
def test_random_arguments_never_crash(name, fn):
    rng = random.Random(name)
    params = list(inspect.signature(fn).parameters.values())
    is_method = name.startswith("Scene.")
    if is_method:
        params = params[1:]
    for _ in range(400):
        args = [rng.choice(POOL) for _ in params if rng.random() < 0.9]
        target = core.Scene(50, 50) if is_method else None
        try:
            if is_method:
                fn(target, *args)
                target.to_svg()
            else:
                fn(*args)
        except ALLOWED:
            pass
