"""Seeded fuzzing of the math parser with mutations of the corpus, in a child process so that a
crash is reported as a failure with the string that caused it."""
import json
import subprocess
import sys
import textwrap

import pytest

from .corpus import CORPUS

PIECES = ["{", "}", "^", "_", "\\", "$", " ", "&", "\\\\", "[", "]", "\\left", "\\right",
          "\\frac", "\\sqrt", "\\begin{pmatrix}", "\\end{pmatrix}", "\\limits", "\\displaystyle",
          "\\text{", "\\textcolor{#f00}", "\\colorbox{#0f0}", "\\hat", "\x00", "\U0010ffff",
          "\u0378", "\\nosuch", "\\{", "\\}", "#", "%"]

CHILD = textwrap.dedent(
    """
    import json, random, sys
    import _corvane_core as core
    corpus, pieces, seed, rounds = json.loads(sys.stdin.read())
    rng = random.Random(seed)
    scene = core.Scene(100, 40)
    for n in range(rounds):
        text = rng.choice(corpus)
        for _ in range(rng.randint(1, 6)):
            pos = rng.randint(0, len(text))
            op = rng.random()
            if op < 0.5:
                text = text[:pos] + rng.choice(pieces) + text[pos:]
            elif op < 0.8:
                text = text[:pos] + text[pos + rng.randint(1, 4):]
            else:
                other = rng.choice(corpus)
                text = text[:pos] + other[rng.randint(0, len(other)):]
        sys.stderr.write(repr(text) + "\\n")
        size = rng.choice([10.0, 4.0, 24.0])
        scene.measure_math(text, size)
        scene.math_unknown_commands(text, size)
        scene.add_math(1, 20, text, size)
        if n % 50 == 49:
            scene.to_png(dpi=20)
            scene.to_svg()
            scene = core.Scene(100, 40)
    print("done")
    """
)


def fuzz(seed, rounds):
    payload = json.dumps([CORPUS, PIECES, seed, rounds])
    r = subprocess.run([sys.executable, "-c", CHILD], input=payload, capture_output=True,
                       text=True, timeout=600)
    last = r.stderr.strip().splitlines()[-1:] or ["(none)"]
    assert r.returncode == 0 and r.stdout.strip() == "done", f"failed on {last[0]}"


def test_fuzz_small_budget():
    fuzz(seed=17, rounds=400)


@pytest.mark.slow
@pytest.mark.parametrize("seed", range(5))
def test_fuzz_long(seed):
    fuzz(seed=1000 + seed, rounds=5000)
