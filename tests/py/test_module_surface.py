"""The module's entry, its registration order and the text signatures of what it registers."""
import inspect
import shutil
import subprocess

import pytest

import _corvane_core as core

SCENE_METHODS = [
    "add_path",
    "begin_group",
    "end_group",
    "to_svg",
]


def test_exactly_one_exported_symbol():
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("binutils not installed")
    out = subprocess.run(
        [nm, "-D", "--defined-only", core.__file__], capture_output=True, text=True, check=True
    ).stdout
    symbols = [line.split()[-1] for line in out.splitlines() if line.strip()]
    assert symbols == ["PyInit__corvane_core"]


def test_module_has_empty_doc_and_scene_class():
    assert core.__doc__ == ""
    assert isinstance(core.Scene, type)
    public = [n for n in vars(core) if not n.startswith("__")]
    assert public[0] == "Scene"


def test_scene_method_table_order():
    names = [n for n in vars(core.Scene) if not n.startswith("__")]
    assert names == SCENE_METHODS


@pytest.mark.parametrize("name", SCENE_METHODS)
def test_every_method_has_a_signature_and_a_description(name):
    method = getattr(core.Scene, name)
    # Python moves the signature line into __text_signature__ and keeps the rest as __doc__.
    assert method.__text_signature__.startswith("($self")
    assert method.__doc__.strip()
    inspect.signature(method)


@pytest.mark.parametrize(
    "obj, text",
    [
        (core.Scene, "(width, height)"),
        (core.Scene.end_group, "(self, /)"),
        (core.Scene.to_svg, "(self, /, dpi=Ellipsis)"),
        (
            core.Scene.begin_group,
            "(self, /, a, b, c, d, e, f, clip=None, opacity=1.0, clip_circle=None)",
        ),
    ],
)
def test_signatures(obj, text):
    assert str(inspect.signature(obj)) == text


def test_module_survives_reimport_in_fresh_interpreter():
    code = "import _corvane_core as c; s = c.Scene(1, 2); print(s.to_svg().endswith('</svg>\\n'))"
    out = subprocess.run([__import__("sys").executable, "-c", code], capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    assert out.stdout.strip() == "True"
