"""Replays the committed fuzz corpus of every target (tests/fuzz/corpus/<target>/): each input
must return or raise a documented exception type, in a child process under the usual address
space cap, so a regression fails this test instead of taking the run down. The corpus grows
with `make fuzz`, which saves every failing input it finds."""
from pathlib import Path

import pytest

from .targets import TARGETS

CORPUS = Path(__file__).parent / "corpus"


@pytest.mark.parametrize("target", sorted(TARGETS))
def test_corpus_replays_cleanly(isolated, target):
    files = sorted((CORPUS / target).iterdir())
    assert files, f"no corpus for {target}"
    out = isolated(f"""
        import sys
        from pathlib import Path
        sys.path.insert(0, {str(Path(__file__).parents[2])!r})
        from tests.fuzz.targets import TARGETS
        for path in {[str(f) for f in files]!r}:
            print(Path(path).name, flush=True)
            TARGETS[{target!r}](Path(path).read_bytes())
        print("replayed", flush=True)
        """, timeout=120)
    assert out.splitlines()[-1] == "replayed", out
