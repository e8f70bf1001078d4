"""Scenes shared by the fidelity tests, and the gallery's figures built by their own modules."""
import importlib
import pathlib
import sys

import pytest

EXAMPLES = pathlib.Path(__file__).parents[2] / "examples"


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
