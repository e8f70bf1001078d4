"""Runs every bench_*.py in this directory; each prints its own ratios against a peer library.
The machine's load is printed before and after: on a loaded machine the ratios understate."""
import os
import pathlib
import runpy
import sys

HERE = pathlib.Path(__file__).parent


def load():
    one, five, _ = os.getloadavg()
    return f"load average {one:.2f} (1 min), {five:.2f} (5 min) on {os.cpu_count()} CPUs"


def main(selected):
    print(f"== before: {load()}")
    for path in sorted(HERE.glob("bench_*.py")):
        if selected and not any(s in path.stem for s in selected):
            continue
        print(f"== {path.stem}")
        runpy.run_path(str(path), run_name="__main__")
    print(f"== after: {load()}")


if __name__ == "__main__":
    main(sys.argv[1:])
