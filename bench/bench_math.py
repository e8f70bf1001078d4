"""add_math of 1,000 distinct axis labels against matplotlib's mathtext laying out the same."""
import pathlib
import sys

from matplotlib.font_manager import FontProperties
from matplotlib.mathtext import MathTextParser

import _corvane_core as cc

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from common import best_time, report  # noqa: E402

TEMPLATES = [
    r"$10^{{{i}}}$",
    r"$x_{{{i}}}^2$ (m/s)",
    r"$\alpha = {v:.3f}$",
    r"time $t_{{{i}}}$ (s)",
    r"$\frac{{dN}}{{dE}}$ at $E = {v:.2f}$ keV",
    r"$\sqrt{{{i}}}\,\sigma$",
    r"$\Delta T_{{{i}}} / T_0$",
    r"$\sum_{{k=0}}^{{{i}}} a_k$",
    r"$e^{{-t/\tau_{{{i}}}}}$",
    r"$\langle x^2 \rangle_{{{i}}}$ [$\mu$m$^2$]",
]


def labels(n=1000):
    return [TEMPLATES[i % len(TEMPLATES)].format(i=i, v=i / 7) for i in range(n)]


def main():
    strings = labels()
    assert len(set(strings)) == len(strings)

    def ours():
        s = cc.Scene(400, 300)
        for k, text in enumerate(strings):
            s.add_math(10, 10 + k % 280, text, 10.0)

    prop = FontProperties(size=10.0)

    def theirs():
        # 1,000 distinct strings cycle through the parser's small cache of laid-out strings.
        parser = MathTextParser("path")
        for text in strings:
            parser.parse(text, dpi=72, prop=prop)

    report("add_math, 1,000 distinct axis labels", best_time(ours, repeat=3),
           best_time(theirs, repeat=3), "matplotlib mathtext")


if __name__ == "__main__":
    main()
