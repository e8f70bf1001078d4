"""Hostile math strings: every call returns or raises an ordinary Python exception; no crash, no
hang, no stack overflow."""
import time

import pytest

import _corvane_core as core

DEEP = 100_000

HOSTILE = [
    "${{{x",
    "$x}}}}$",
    "$}{$",
    r"$\right)$",
    r"$\right\right\right.$",
    r"$\left( x$",
    r"$\left\left\left$",
    "$^$",
    "$_$",
    "$^_^_$",
    "$x^$",
    "$\\",
    "$x\\",
    "\\",
    "$" + "{" * DEEP + "x" + "}" * DEEP + "$",
    "$" + "{" * DEEP + "$",
    "$" + "\\frac{" * DEEP + "$",
    "$" + "\\sqrt[" * DEEP + "$",
    "$" + "\\left(" * DEEP + "$",
    "$" + "\\begin{pmatrix}" * DEEP + "$",
    "$" + "x^" * DEEP + "2$",
    "$" + "\\hat{" * DEEP + "$",
    "$" + "\\textcolor{#f00}{" * DEEP + "$",
    "$" + "a&b\\\\" * 1000 + "$",
    "$\\begin{matrix}" + "a&" * DEEP + "\\end{matrix}$",
    "$x\x00y$\x00",
    "$\U0010ffff \U000e0001 \u0378 \ufffe$",
    "$\\text{\x00}\\operatorname{\U0010ffff}$",
    "$\\textcolor{#zzz}{x}\\colorbox{}{}\\textcolor$",
    "$\\sqrt[$",
    "$\\begin{$",
    "$\\begin{cases}\\end$",
    "$" * 1000,
]

SIZES = [10.0, 0.0, -5.0, 1e-30, 1e30, float("nan"), float("inf")]


def run_everything(s, text, size):
    s.measure_math(text, size)
    s.math_unknown_commands(text, size)
    s.add_math(1, 2, text, size)


@pytest.mark.parametrize("index", range(len(HOSTILE)))
def test_hostile_strings_return(index):
    s = core.Scene(50, 50)
    start = time.monotonic()
    run_everything(s, HOSTILE[index], 10.0)
    s.to_png(dpi=30)
    s.to_svg()
    assert time.monotonic() - start < 20


@pytest.mark.parametrize("size", SIZES)
def test_odd_sizes_return(size):
    s = core.Scene(50, 50)
    for text in [r"$\frac{a}{b}\sqrt[3]{x}\sum_i^n \left( x \right)$", "plain"]:
        run_everything(s, text, size)


@pytest.mark.parametrize(
    "unit",
    ["{}", "^", "$", "\\alpha", "\\", pytest.param("x", marks=pytest.mark.slow),
     pytest.param("a+b", marks=pytest.mark.slow)],
)
def test_one_megabyte_strings(unit):
    s = core.Scene(50, 50)
    text = "$" + unit * (1_000_000 // len(unit)) + "$"
    start = time.monotonic()
    s.measure_math(text, 10.0)
    s.math_unknown_commands(text, 10.0)
    assert time.monotonic() - start < 30


def test_lone_surrogates_raise_an_ordinary_exception():
    s = core.Scene(50, 50)
    for text in ["$\ud800$", "$x\udfff$"]:
        with pytest.raises(UnicodeEncodeError):
            s.add_math(0, 0, text, 10)
        with pytest.raises(UnicodeEncodeError):
            s.measure_math(text, 10)
        with pytest.raises(UnicodeEncodeError):
            s.math_unknown_commands(text, 10)
    assert "<text" not in s.to_svg()
