"""Long loops of renders and scene lifetimes keep the process's resident memory flat once warm:
nothing a render or a scene allocates outlives it (caches excepted, which fill during the
warm-up)."""
import gc

import numpy as np
import pytest

import _corvane_core as core

PAGE = 4096


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * PAGE


def busy_scene():
    s = core.Scene(120, 90)
    s.begin_group(1, 0, 0, 1, 5, 5, clip=(0, 0, 100, 80), opacity=0.8)
    xs = np.linspace(0, 10, 500)
    s.add_line_xform(xs, np.sin(xs), 10, 0, -30, 40, (0, 0, 255, 255), dash=[4, 2])
    s.add_markers_xform(xs[::10], np.cos(xs[::10]), 10, 0, -30, 40, "o", 4, (255, 0, 0, 255))
    s.add_text(5, 80, "memory 0.25", 9)
    s.add_colormapped_image(np.linspace(0, 1, 64), 8, 8, 0, 1,
                            bytes(v for i in range(256) for v in (i, 0, 255 - i, 255)), True,
                            60, 10, 30, 30)
    s.end_group()
    s.add_path([(0, 0), (120, 90)], stroke_color=(0, 0, 0, 255), cap="round")
    return s


def growth_after_warmup(step, loops, warmup):
    for _ in range(warmup):
        step()
    gc.collect()
    start = resident_bytes()
    for _ in range(loops):
        step()
    gc.collect()
    return resident_bytes() - start


@pytest.mark.slow
def test_ten_thousand_renders_keep_memory_flat():
    scene = busy_scene()

    def step():
        scene.to_png(dpi=100)
        scene.to_svg()
        scene.to_pdf()

    assert growth_after_warmup(step, 10_000, 300) < 8 << 20


@pytest.mark.slow
def test_ten_thousand_scene_lifetimes_keep_memory_flat():
    def step():
        s = busy_scene()
        s.begin_group(1, 0, 0, 1, 0, 0)  # left open: dropped with the scene
        s.add_path([(0, 0), (1, 1)], fill_color=(0, 0, 0, 255))
        del s

    assert growth_after_warmup(step, 10_000, 300) < 8 << 20
