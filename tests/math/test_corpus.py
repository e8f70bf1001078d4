"""The corpus: typical labels and every command of the table typeset in both font sets without
an exception, and every command implemented (nothing reported as unknown)."""
import pytest

import _corvane_core as core

from .corpus import COMMAND_ROWS, CORPUS


def test_corpus_is_large_enough():
    assert len(CORPUS) >= 200
    assert len(COMMAND_ROWS) == 271


def test_corpus_typesets_in_both_font_sets(fontset):
    s = core.Scene(400, 40 * len(CORPUS))
    for i, text in enumerate(CORPUS):
        w, a, d = s.measure_math(text, 12.0)
        assert w > 0 and a >= 0 and d >= 0, text
        s.add_math(10, 30 + 40 * i, text, 12.0)
        assert s.math_unknown_commands(text, 12.0) == [], text
    assert s.to_svg().count("<text") > len(CORPUS)


@pytest.mark.parametrize("count", [1, 3])
def test_unknown_commands_reported_once_per_occurrence(count):
    # Each unknown command spliced into corpus strings is reported exactly as often as it
    # occurs, in order.
    s = core.Scene(1, 1)
    for text in CORPUS[:40]:
        if "$" not in text:
            continue
        inner = text[: text.rindex("$")]
        spliced = inner + " \\nosuch{1}" * count + " \\{" + "$"
        assert s.math_unknown_commands(spliced, 10.0) == ["nosuch"] * count + ["{"], spliced
