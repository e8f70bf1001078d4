"""Scenes shared by the fidelity tests, the gallery's figures built by their own modules, and
the readers of tools/readers.py."""
import importlib
import pathlib
import sys

import pytest

import _corvane_core as core

ROOT = pathlib.Path(__file__).parents[2]
EXAMPLES = ROOT / "examples"
sys.path.insert(0, str(ROOT / "tools"))


def gallery_modules():
    """The gallery's figure modules that build one scene (`build()`), by name."""
    return sorted(p.stem for p in EXAMPLES.glob("fig_*.py")
                  if "def build(" in p.read_text())


def gallery_figure(name):
    """A figure of the gallery, built by its own example module."""
    sys.path.insert(0, str(EXAMPLES))
    try:
        return importlib.import_module(name).build()
    finally:
        sys.path.remove(str(EXAMPLES))


@pytest.fixture(params=gallery_modules())
def gallery_scene(request):
    return request.param, gallery_figure(request.param)


@pytest.fixture(autouse=True)
def builtin_body():
    """Text in the built-in body face, which the readers are given too."""
    core.set_sans_serif(["Corvane No Such Family"])
    yield
    core.set_sans_serif([])
