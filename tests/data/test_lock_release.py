"""Which data calls let other Python threads run while they compute, and that doing so is safe."""
import functools
import operator
import sys
import threading
import time

import numpy as np
import pytest

import _corvane_core as cc

RNG = np.random.default_rng(4)
BIG = RNG.normal(size=2_000_000)
GRID = np.add.outer(np.sin(np.arange(600) / 30), np.cos(np.arange(600) / 40)).ravel()
LUT = bytes(range(64))
P = functools.partial

# C-level callables (partials of module functions), so nothing runs Python code during the call
RELEASING = {
    "histogram": P(cc.histogram, BIG, 50, range=(-3.0, 3.0)),
    "hist2d": P(cc.hist2d, BIG, BIG, 50, 50, -3, 3, -3, 3),
    "hexbin": P(cc.hexbin, BIG, BIG, 30, -3, 3, -3, 3),
    "gaussian_kde": P(cc.gaussian_kde, BIG[:3000].tolist(), np.linspace(-3, 3, 1000).tolist(), 0.2),
    "contour_lines": P(cc.contour_lines, GRID, 600, 600, np.linspace(-1.9, 1.9, 30)),
    "contourf_image": P(cc.contourf_image, GRID, 600, 600, np.linspace(-2, 2, 11), LUT, 3),
}
HOLDING = {
    "data_range": P(cc.data_range, BIG),
    "positive_range": P(cc.positive_range, BIG),
    "paired_range": P(cc.paired_range, BIG, BIG),
    "offset_range": P(cc.offset_range, BIG, BIG),
}


def spinner_steps_during(call):
    """Iterations a pure-Python thread completes while `call` runs. The call is bracketed by two
    clock reads inside one C-level loop, so the lock cannot change hands between a read and the
    call: only a release inside the call lets the spinner run in between."""
    old = sys.getswitchinterval()
    sys.setswitchinterval(1e-4)
    stop = threading.Event()
    stamps = []

    def spin():
        while not stop.is_set():
            stamps.append(time.perf_counter())

    t = threading.Thread(target=spin)
    try:
        t.start()
        while len(stamps) < 100:
            time.sleep(0.001)
        t0, _, t1 = map(operator.call, [time.perf_counter, call, time.perf_counter])
    finally:
        stop.set()
        t.join()
        sys.setswitchinterval(old)
    return sum(1 for s in stamps if t0 < s < t1)


@pytest.mark.parametrize("name", RELEASING)
def test_heavy_calls_release_the_lock(name):
    assert max(spinner_steps_during(RELEASING[name]) for _ in range(3)) > 0


@pytest.mark.parametrize("name", HOLDING)
def test_range_scans_hold_the_lock(name):
    assert spinner_steps_during(HOLDING[name]) == 0


@pytest.mark.parametrize("name", RELEASING)
def test_concurrent_calls_agree(name):
    reference = RELEASING[name]()
    results = [None] * 3

    def run(i):
        results[i] = RELEASING[name]()

    threads = [threading.Thread(target=run, args=(i,)) for i in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(r == reference for r in results)
