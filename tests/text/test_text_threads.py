"""Shaping and measuring from several threads while preferences and the math font set change."""
import threading

import _corvane_core as core

from .conftest import NO_SUCH_FAMILY, host_has

LISTS = [[NO_SUCH_FAMILY], ["Liberation Sans"], ["DejaVu Sans", "Liberation Sans"]]


def test_concurrent_text_calls_with_changing_preferences():
    names = {"Liberation Sans"} | ({"DejaVu Sans"} if host_has("DejaVu Sans") else set())
    stop = threading.Event()
    errors = []

    def guard(fn):
        def run():
            try:
                while not stop.is_set():
                    fn()
            except Exception as e:  # pragma: no cover - reported below
                errors.append(repr(e))
                stop.set()
        return run

    def shaper():
        scene = core.Scene(100, 100)
        for i in range(50):
            scene.add_text(0, i, f"tick {i} \u2603 \U000F0001", 10, font=("body", "bold", "math")[i % 3])
            assert scene.measure_text("1.5", 10) > 0
            assert scene.font_vmetrics(10, font="italic")[0] > 0
            assert scene.missing_glyphs("a\U000F0001") == ["\U000F0001"]
        assert scene.to_svg().count("<text ") >= 50

    def resolver():
        assert core.resolved_font_name() in names
        assert len(core.body_font_bytes()) > 1000

    def setter():
        for families in LISTS:
            core.set_sans_serif(families)
        core.set_mathtext_fontset("stix")
        core.set_mathtext_fontset("sans")

    threads = [threading.Thread(target=guard(f)) for f in (shaper, shaper, resolver, setter)]
    for t in threads:
        t.start()
    threading.Event().wait(2.0)
    stop.set()
    for t in threads:
        t.join()
    assert errors == []
    # No face resolved under a discarded list survives a change.
    for families, expected in [([NO_SUCH_FAMILY], "LiberationSans-Regular"),
                               (["Liberation Sans"], None)]:
        core.set_sans_serif(families)
        variants = core.resolved_font_variants()
        if expected:
            assert variants[0] == ("body", expected)
        assert core.resolved_font_name() == "Liberation Sans"
