"""Reference helpers shared by several test packages."""
import math
import threading


def circle_path_data(cx, cy, r, tol):
    """SVG path data of the cubic circle built for circular clips and circle markers."""
    s = abs(r) / tol
    if s < 5099.959200326397:
        n, k = 4, 0.551915024494
    else:
        n = math.ceil((1.1163 * s) ** (1 / 6))
        k = 4 / 3 * math.tan(math.pi / (2 * n))
    parts = [f"M{cx + r:.3f} {cy:.3f}"]
    for i in range(1, n + 1):
        t0 = 2 * math.pi * (i - 1) / n
        t1 = 0.0 if i == n else 2 * math.pi * i / n
        c0, s0, c1, s1 = math.cos(t0), math.sin(t0), math.cos(t1), math.sin(t1)
        pts = [
            (cx + r * (c0 - k * s0), cy + r * (s0 + k * c0)),
            (cx + r * (c1 + k * s1), cy + r * (s1 - k * c1)),
            (cx + r * c1, cy + r * s1),
        ]
        # Python's %.3f is correctly rounded with ties to even, like the writer's numbers.
        parts.append("C" + " ".join(f"{x:.3f} {y:.3f}" for x, y in pts))
    parts.append("Z")
    return " ".join(parts)


def builder_calls_during(render, build, attempts=5):
    """Runs `render` on another thread and calls `build` until it ends, up to `attempts` times.

    Returns (errors, added): the RuntimeError messages of the first attempt that saw any, and the
    number of builder calls that succeeded over all attempts. errors is empty when no call ever
    overlapped a render.
    """
    added = 0
    for _attempt in range(attempts):
        started = threading.Event()

        def run():
            started.set()
            render()

        t = threading.Thread(target=run)
        t.start()
        started.wait()
        errors = []
        while t.is_alive():
            try:
                build()
                added += 1
            except RuntimeError as e:
                errors.append(str(e))
        t.join()
        if errors:
            return errors, added
    return [], added
