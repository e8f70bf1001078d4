"""The committed type stub matches what the module registers."""
import importlib.util
import pathlib

ROOT = pathlib.Path(__file__).resolve().parents[2]


def test_stub_is_current():
    spec = importlib.util.spec_from_file_location("gen_stubs", ROOT / "tools" / "gen_stubs.py")
    gen = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(gen)
    assert (ROOT / "_corvane_core.pyi").read_text() == gen.render(), (
        "_corvane_core.pyi is out of date: run tools/gen_stubs.py"
    )
