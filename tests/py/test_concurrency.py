"""Shared and exclusive access while renders run without the interpreter lock."""
import threading

import _corvane_core as core

from ..helpers import builder_calls_during

BLACK = (0, 0, 0, 255)


def heavy_scene(n=200_000):
    s = core.Scene(100, 100)
    for i in range(n):
        s.add_path([(i % 100, 0), (0, i % 97)], stroke_color=BLACK)
    return s


def test_builder_during_render_raises_already_borrowed():
    s = heavy_scene()
    errors, added = builder_calls_during(s.to_svg, lambda: s.add_path([(1, 1)], fill_color=BLACK))
    assert errors, "never observed a builder call during a render"
    assert set(errors) == {"Already borrowed"}
    # Every failed call left the scene unchanged; every successful one added one path.
    assert s.to_svg().count("<path") == 200_000 + added


def test_concurrent_renders_of_one_scene_agree():
    s = heavy_scene(20_000)
    reference = s.to_svg()
    out = []

    def render():
        out.append(s.to_svg())

    threads = [threading.Thread(target=render) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert out == [reference] * 4


def test_stress_threads_building_and_rendering():
    shared = core.Scene(50, 50)
    failures = []

    def worker(k):
        own = core.Scene(10, 10)
        for i in range(300):
            own.begin_group(1, 0, 0, 1, k, i, clip=(0, 0, 5, 5))
            own.add_path([(0, 0), (i, k)], stroke_color=BLACK, dash=[1, 1])
            own.end_group()
            if i % 50 == 0:
                own.to_svg()
            try:
                if i % 3 == 0:
                    shared.to_svg()
                else:
                    shared.add_path([(k, i)], fill_color=BLACK)
            except RuntimeError as e:
                if str(e) != "Already borrowed":
                    failures.append(str(e))
        if own.to_svg().count("stroke-dasharray") != 300:
            failures.append("lost paths")

    threads = [threading.Thread(target=worker, args=(k,)) for k in range(6)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


def test_stress_threads_rendering_shared_scenes_while_others_build():
    # Readers render two shared scenes with every backend (PNG bands and animations use the
    # pool from several threads at once); builders fill and render their own scenes. Every
    # reader's output of one scene must be the same bytes.
    shared = [heavy_scene(3_000), core.Scene(80, 60)]
    shared[1].begin_group(1, 0, 0, 1, 5, 5, clip=(0, 0, 60, 40), opacity=0.5)
    shared[1].add_text(2, 20, "stress", 12)
    shared[1].end_group()
    reference = [s.to_png(dpi=150) for s in shared]
    failures = []

    def reader(k):
        for i in range(6):
            s = shared[(k + i) % 2]
            if s.to_png(dpi=150) != reference[(k + i) % 2]:
                failures.append("png differs")
            s.to_pdf()
            s.to_svg()
            core.scenes_to_apng(shared[1:] * 3, 72, 1, 10)

    def builder(k):
        for i in range(20):
            own = core.Scene(30, 30)
            for j in range(20):
                own.begin_group(1, 0, 0, 1, j, k)
                own.add_path([(0, 0), (i, j)], stroke_color=BLACK)
                own.end_group()
            own.to_png(dpi=72)

    threads = [threading.Thread(target=reader, args=(k,)) for k in range(4)]
    threads += [threading.Thread(target=builder, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []
