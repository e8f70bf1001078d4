"""Shared fixtures for the whole suite."""
import os
import re
import subprocess
import sys
import textwrap

import pytest

import _corvane_core as core


def pytest_addoption(parser):
    parser.addoption("--slow", action="store_true", default=False, help="run the long cases too")


def pytest_collection_modifyitems(config, items):
    if config.getoption("--slow"):
        return
    skip = pytest.mark.skip(reason="needs --slow")
    for item in items:
        if "slow" in item.keywords:
            item.add_marker(skip)


def pytest_configure(config):
    config.addinivalue_line("markers", "slow: long-running case, run with --slow")


@pytest.fixture
def cc():
    """The extension module."""
    return core


@pytest.fixture
def svg_body():
    """Returns the drawing part of a scene's SVG (between the svg start tag and its end)."""

    def body(scene, **kwargs):
        doc = scene.to_svg(**kwargs)
        start = doc.index(">\n", doc.index("<svg")) + 2
        return doc[start : doc.rindex("</svg>")]

    return body


@pytest.fixture
def svg_parts():
    """Splits an SVG document into (defs, body) strings."""

    def parts(scene, **kwargs):
        doc = scene.to_svg(**kwargs)
        m = re.match(r'<\?xml[^\n]*\n<svg[^\n]*>\n(?:<defs>(.*?)</defs>\n)?(.*)</svg>\n\Z', doc, re.S)
        assert m, doc
        return m.group(1) or "", m.group(2)

    return parts


# Prelude of an isolated child: caps its address space (not under AddressSanitizer, whose shadow
# memory needs far more) and offers `outcome(call)`, which prints what a call did in one line.
ISOLATED_PRELUDE = """
import os, resource, sys
if "asan" not in os.environ.get("LD_PRELOAD", ""):
    cap = {cap}
    resource.setrlimit(resource.RLIMIT_AS, (cap, cap))
import _corvane_core as cc

def outcome(call):
    try:
        result = call()
    except Exception as e:
        print("raised", type(e).__name__, str(e) or "<empty message>", flush=True)
        return None
    print("returned", type(result).__name__, flush=True)
    return result
"""


@pytest.fixture
def isolated():
    """Runs Python code in a child process under an address-space cap (3 GB by default) and a
    time limit (20 s), so a crash, a runaway allocation or a hang fails one test, not the run.
    Returns the child's stdout; a crash or a non-zero exit fails the test with its stderr."""

    def run(code, cap=3 << 30, timeout=20):
        src = ISOLATED_PRELUDE.format(cap=cap) + textwrap.dedent(code)
        try:
            r = subprocess.run([sys.executable, "-c", src], capture_output=True, text=True,
                               timeout=timeout, env=os.environ.copy())
        except subprocess.TimeoutExpired:
            pytest.fail(f"still running after {timeout} s")
        assert r.returncode == 0, f"exit {r.returncode}\n{r.stdout[-1000:]}\n{r.stderr[-3000:]}"
        return r.stdout

    return run
