"""Helpers for the text tests: faces embedded in SVG, host font detection, isolated processes."""
import base64
import io
import json
import os
import re
import subprocess
import sys
import textwrap

import pytest
from fontTools.ttLib import TTFont

import _corvane_core as core

NO_SUCH_FAMILY = "Corvane No Such Family"


@pytest.fixture(autouse=True)
def restore_font_state():
    """Every test starts and ends with the default preferences and math font set."""
    core.set_sans_serif([])
    core.set_mathtext_fontset("sans")
    yield
    core.set_sans_serif([])
    core.set_mathtext_fontset("sans")


def svg_fonts(doc):
    """The embedded faces of an SVG document, {family name: font bytes}, in order."""
    rules = re.findall(r"@font-face\{font-family:'([^']+)';src:url\(data:font/ttf;base64,"
                       r"([A-Za-z0-9+/=]*)\) format\('truetype'\);\}\n", doc)
    return {name: base64.b64decode(data) for name, data in rules}


def svg_texts(doc):
    """(family, xs, ys, size, text) of every text element."""
    out = []
    for m in re.finditer(r'<text x="([^"]*)" y="([^"]*)" font-family="\'([^\']+)\', sans-serif" '
                         r'font-size="([^"]*)" fill="[^"]*"(?: opacity="[^"]*")? '
                         r'xml:space="preserve">(.*?)</text>\n', doc, re.S):
        xs = [float(v) for v in m.group(1).split(" ")]
        ys = [float(v) for v in m.group(2).split(" ")]
        out.append((m.group(3), xs, ys, m.group(4), m.group(5)))
    return out


def ps_name(font_bytes):
    return TTFont(io.BytesIO(font_bytes))["name"].getDebugName(6)


def face_of_kind(kind, text="Ag"):
    """The font bytes a text node of `kind` is drawn with."""
    scene = core.Scene(100, 100)
    scene.add_text(0, 10, text, 10, font=kind)
    fonts = svg_fonts(scene.to_svg())
    return fonts["CorvaneFont0"]


def builtin_body_bytes():
    """The built-in Liberation Sans Regular (the hard fallback of an unknown family)."""
    core.set_sans_serif([NO_SUCH_FAMILY])
    try:
        return core.body_font_bytes()
    finally:
        core.set_sans_serif([])


def host_has(family):
    core.set_sans_serif([family])
    try:
        return core.resolved_font_name() == family
    finally:
        core.set_sans_serif([])


needs_dejavu = pytest.mark.skipif(not host_has("DejaVu Sans"),
                                  reason="the host has no DejaVu Sans (fonts-dejavu-core)")


def run_isolated(tmp_path, code, fonts=(), scan=False):
    """Runs `code` in a fresh interpreter whose host fonts are exactly `fonts` ({file name:
    bytes}) and returns what it prints as JSON. With `scan`, no fontconfig configuration loads
    and the fonts are found by the directory scan under HOME instead."""
    home = tmp_path / "home"
    font_dir = home / ".fonts" if scan else tmp_path / "fonts"
    font_dir.mkdir(parents=True)
    for name, data in dict(fonts).items():
        (font_dir / name).write_bytes(data)
    env = dict(os.environ, HOME=str(home))
    if scan:
        env["FONTCONFIG_FILE"] = str(tmp_path / "missing.conf")
    else:
        conf = tmp_path / "fonts.conf"
        conf.write_text('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                        f"<fontconfig><dir>{font_dir}</dir><cachedir>{tmp_path / 'cache'}"
                        "</cachedir></fontconfig>\n")
        env["FONTCONFIG_FILE"] = str(conf)
    prelude = f"import json, os, sys\nimport _corvane_core as core\nFONT_DIR = {str(font_dir)!r}\n"
    result = subprocess.run([sys.executable, "-c", prelude + textwrap.dedent(code)], env=env,
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)
