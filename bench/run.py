"""Runs every bench_*.py in this directory; each prints its own ratios against a peer library."""
import pathlib
import runpy
import sys

HERE = pathlib.Path(__file__).parent


def main(selected):
    for path in sorted(HERE.glob("bench_*.py")):
        if selected and not any(s in path.stem for s in selected):
            continue
        print(f"== {path.stem}")
        runpy.run_path(str(path), run_name="__main__")


if __name__ == "__main__":
    main(sys.argv[1:])
