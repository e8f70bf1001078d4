"""Fixtures of the math tests: a scene, the two math font sets, and readers of the outputs."""
import subprocess

import pytest

import _corvane_core as core


@pytest.fixture
def scene():
    return core.Scene(300, 100)


@pytest.fixture(params=["sans", "stix"])
def fontset(request):
    """Runs the test under each math font set and restores the default afterwards."""
    before = core.get_mathtext_fontset()
    core.set_mathtext_fontset(request.param)
    yield request.param
    core.set_mathtext_fontset(before)


@pytest.fixture
def pdf_text(tmp_path):
    """The text poppler extracts from a PDF."""

    def text(data):
        path = tmp_path / "math.pdf"
        path.write_bytes(data)
        return subprocess.run(
            ["pdftotext", "-q", str(path), "-"], capture_output=True, check=True
        ).stdout.decode("utf-8")

    return text
