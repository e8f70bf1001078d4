"""add_text of 10,000 tick-label-like strings against matplotlib laying out the same strings."""
import _corvane_core as cc
from matplotlib.font_manager import FontProperties
from matplotlib.textpath import TextPath

from common import best_time, report

LABELS = [f"{v:g}" for v in (i * 0.25 - 1250 for i in range(5000))] + [
    f"1e{k % 40 - 20}" if k % 3 == 0 else f"{k * 7 % 1000}.{k % 10}" for k in range(5000)]


def ours():
    scene = cc.Scene(800, 600)
    for i, label in enumerate(LABELS):
        scene.add_text(i % 700, i % 500, label, 10.0)


PROP = FontProperties(family="DejaVu Sans", size=10)


def matplotlib_layout():
    for label in LABELS:
        TextPath((0, 0), label, size=10, prop=PROP)


if __name__ == "__main__":
    ours()  # font database, body face and fallback chain are built once per process
    matplotlib_layout()  # and matplotlib's font cache
    report("add_text, 10,000 tick labels", best_time(ours, repeat=3),
           best_time(matplotlib_layout, repeat=3), "matplotlib TextPath")
