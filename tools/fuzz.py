"""Runs the fuzz targets of tests/fuzz for a time budget; every input that crashes, exceeds the
memory cap or hangs is saved into the target's corpus (tests/fuzz/corpus/<target>/crash-<hash>)
so that `make test` replays it from then on.

  fuzz.py [--seconds N] [--target NAME ...]   mutate the corpus and random inputs
  fuzz.py --seed-corpus                       write one input per notable event, plus a few

Each target runs in a child process under a 3 GB address-space cap; the child reports every
input before running it, so the parent knows which one to keep when the child dies or stalls.
"""
import argparse
import hashlib
import os
import random
import select
import subprocess
import tempfile
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CORPUS = ROOT / "tests" / "fuzz" / "corpus"
CAP = 3 << 30
STALL_SECONDS = 20

CHILD = """
import os, resource, sys
if "asan" not in os.environ.get("LD_PRELOAD", ""):
    resource.setrlimit(resource.RLIMIT_AS, ({cap}, {cap}))
sys.path.insert(0, {root!r})
from tests.fuzz.targets import TARGETS
target = TARGETS[sys.argv[1]]
for line in sys.stdin:
    data = bytes.fromhex(line.strip())
    print("run", flush=True)
    target(data)
    print("done", flush=True)
"""


def corpus_of(target):
    folder = CORPUS / target
    return sorted(folder.iterdir()) if folder.is_dir() else []


def mutate(rng, seeds):
    if not seeds or rng.random() < 0.3:
        return bytes(rng.randrange(256) for _ in range(rng.randrange(1, 256)))
    data = bytearray(rng.choice(seeds))
    for _ in range(rng.randrange(1, 6)):
        op = rng.randrange(5)
        if op == 0 and data:
            data[rng.randrange(len(data))] = rng.randrange(256)
        elif op == 1:
            data.insert(rng.randrange(len(data) + 1), rng.randrange(256))
        elif op == 2 and data:
            del data[rng.randrange(len(data))]
        elif op == 3:
            other = rng.choice(seeds)
            cut = rng.randrange(len(other) + 1)
            data = data[: rng.randrange(len(data) + 1)] + other[cut:]
        elif data:
            i = rng.randrange(len(data))
            data[i] ^= 1 << rng.randrange(8)
    return bytes(data)


class Child:
    def __init__(self, target):
        code = CHILD.format(cap=CAP, root=str(ROOT))
        self.stderr = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([sys.executable, "-c", code, target], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=self.stderr)
        self.pending = b""

    def run(self, data):
        """True when the input ran to its end; False when the child died or stalled."""
        try:
            self.proc.stdin.write((data.hex() + "\n").encode())
            self.proc.stdin.flush()
        except BrokenPipeError:
            return False
        for expected in ("run", "done"):
            line = self._read_line()
            if line != expected:
                return False
        return True

    def _read_line(self):
        # Lines are split here from raw reads: a buffered reader could hold the next line
        # while the descriptor looks idle.
        while b"\n" not in self.pending:
            ready, _, _ = select.select([self.proc.stdout], [], [], STALL_SECONDS)
            if not ready:
                return None
            chunk = os.read(self.proc.stdout.fileno(), 4096)
            if not chunk:
                return None
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode().strip()

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")


def fuzz(target, seconds, rng):
    seeds = [p.read_bytes() for p in corpus_of(target)]
    child = Child(target)
    runs = found = 0
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        data = mutate(rng, seeds)
        runs += 1
        if child.run(data):
            continue
        stderr = child.close()
        name = "crash-" + hashlib.sha1(data).hexdigest()[:12]
        (CORPUS / target).mkdir(parents=True, exist_ok=True)
        (CORPUS / target / name).write_bytes(data)
        found += 1
        print(f"{target}: input {name} failed:\n{stderr[-2000:]}", flush=True)
        child = Child(target)
    child.close()
    print(f"{target}: {runs} inputs in {seconds:.0f} s, {found} failing", flush=True)
    return found


def seed_corpus():
    sys.path.insert(0, str(ROOT))
    from tests.fuzz import targets

    for name, target in targets.TARGETS.items():
        rng = random.Random("seed-" + name)
        folder = CORPUS / name
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.glob("seed-*"):
            old.unlink()
        seen = set()
        plain = 0
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            data = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 160)))
            targets.EVENTS.clear()
            try:
                target(data)
            except Exception as e:  # a finding: keep it as well
                print(f"{name}: {type(e).__name__}: {e}")
                targets.EVENTS.add("failure")
            new = targets.EVENTS - seen
            if new:
                tag = sorted(new)[0].replace(" ", "-")
                (folder / tag).write_bytes(data)
                seen |= new
            elif plain < 24:
                (folder / f"seed-{plain:02d}").write_bytes(data)
                plain += 1
        print(f"{name}: events {sorted(seen)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seconds", type=float, default=60.0, help="budget per target")
    parser.add_argument("--target", action="append", help="only these targets")
    parser.add_argument("--seed-corpus", action="store_true")
    args = parser.parse_args()
    if args.seed_corpus:
        seed_corpus()
        return 0
    names = args.target or ["arguments", "arrays", "render"]
    rng = random.Random(os.urandom(8))
    failing = sum(fuzz(name, args.seconds, rng) for name in names)
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
