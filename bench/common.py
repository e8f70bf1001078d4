"""Timing helpers shared by the benchmarks: best-of-N wall time and a ratio line."""
import time


def best_time(fn, repeat=5, number=1):
    """Best wall time in seconds of `number` calls of fn, over `repeat` rounds."""
    best = float("inf")
    for _ in range(repeat):
        t0 = time.perf_counter()
        for _ in range(number):
            fn()
        best = min(best, (time.perf_counter() - t0) / number)
    return best


def report(label, ours, theirs, peer):
    """Prints both times and the speed ratio (>1 means we are faster)."""
    print(f"{label:<48} ours {ours * 1e3:9.2f} ms   {peer} {theirs * 1e3:9.2f} ms   "
          f"ratio {theirs / ours:6.2f}x")
