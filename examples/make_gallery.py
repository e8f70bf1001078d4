"""Renders every gallery figure into the directory given on the command line."""
import importlib
import pathlib
import sys

HERE = pathlib.Path(__file__).parent


def main(out_dir):
    out = pathlib.Path(out_dir)
    out.mkdir(parents=True, exist_ok=True)
    sys.path.insert(0, str(HERE))
    for path in sorted(HERE.glob("fig_*.py")):
        module = importlib.import_module(path.stem)
        for name, data in module.render():
            target = out / name
            if isinstance(data, str):
                target.write_text(data)
            else:
                target.write_bytes(data)
            print(f"wrote {target}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "gallery")
