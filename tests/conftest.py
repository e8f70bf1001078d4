"""Shared fixtures for the whole suite."""
import re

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
