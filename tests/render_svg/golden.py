"""Golden SVG documents: compared exactly; re-recorded with tools/record_goldens.py."""
import os
import pathlib

GOLDEN_DIR = pathlib.Path(__file__).parent / "golden"


def check_golden(name, text):
    path = GOLDEN_DIR / name
    if os.environ.get("CORVANE_RECORD_GOLDENS") == "1":
        GOLDEN_DIR.mkdir(exist_ok=True)
        path.write_text(text)
    assert path.exists(), f"missing golden file {name}; run tools/record_goldens.py"
    assert text == path.read_text(), f"{name} differs from its golden file"
