"""Many independent figures rendered in parallel.

The heavy calls (`to_png`, `to_svg`, `to_pdf`, the array fast paths) release the interpreter lock,
so plain Python threads render figures side by side; the same function scales out unchanged to a
Dask cluster. Each task builds one small figure (a line with axes, ticks, labels and a title) and
returns its PNG bytes.

    python examples/batch_render.py [OUT_DIR] [--count N] [--workers W] [--dask]

writes N figures (200 by default) into OUT_DIR (default: a temporary directory), rendered on a
thread pool of W workers (2 by default), or with --dask on a `dask.distributed` local cluster of
W threads, as a user with a cluster would submit the work to its scheduler.
"""
import argparse
import concurrent.futures
import pathlib
import sys
import tempfile
import time

import numpy as np

import _corvane_core as cc

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import gallery_axes as ga  # noqa: E402

W_IN, H_IN, DPI = 6.4, 4.8, 100
POINTS = 1000


def series(index):
    rng = np.random.default_rng(index)
    x = np.linspace(0, 10, POINTS)
    return x, np.sin(x + index / 10) + rng.normal(0, 0.1, POINTS).cumsum() / 10


def render_figure(index):
    """PNG bytes of figure `index`."""
    x, y = series(index)
    w, h = W_IN * 72, H_IN * 72
    s = cc.Scene(w, h)
    ga.background(s, w, h)
    ylim = (float(y.min()) - 0.1, float(y.max()) + 0.1)
    a = ga.Axes(s, 0.125 * w, 0.12 * h, 0.775 * w, 0.77 * h, (0, 10), ylim)
    a.clip()
    s.add_line_xform(x, y, *a.coefficients(), (31, 119, 180, 255), stroke_width=1.5)
    a.unclip()
    a.draw(title=f"run {index}", xlabel="time (s)", ylabel="signal")
    return s.to_png(dpi=DPI)


def render_figure_matplotlib(index):
    """The same figure drawn by matplotlib, for comparison."""
    import io

    import matplotlib
    matplotlib.use("Agg")
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure

    x, y = series(index)
    fig = Figure(figsize=(W_IN, H_IN), dpi=DPI)
    FigureCanvasAgg(fig)
    ax = fig.add_subplot()
    ax.plot(x, y, lw=1.5)
    ax.set_title(f"run {index}")
    ax.set_xlabel("time (s)")
    ax.set_ylabel("signal")
    buf = io.BytesIO()
    fig.savefig(buf, format="png", dpi=DPI)
    return buf.getvalue()


def on_threads(count, workers):
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        return list(pool.map(render_figure, range(count)))


def on_dask(count, workers):
    from dask.distributed import Client, LocalCluster

    with LocalCluster(n_workers=1, threads_per_worker=workers, processes=False,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        return client.gather(client.map(render_figure, range(count), pure=False))


def _rate(run, count):
    t0 = time.perf_counter()
    run()
    return count / (time.perf_counter() - t0)


def compare(n=200, workers=2, runs=3):
    """Figures per second: ours on a thread pool against matplotlib on a process pool, both with
    `workers` workers that have already drawn one figure (imports and caches warm); the best of
    `runs` batches on each side."""
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        list(pool.map(render_figure, range(workers)))
        ours = max(_rate(lambda: list(pool.map(render_figure, range(n))), n) for _ in range(runs))
    with concurrent.futures.ProcessPoolExecutor(workers) as pool:
        list(pool.map(render_figure_matplotlib, range(workers)))
        theirs = max(_rate(lambda: list(pool.map(render_figure_matplotlib, range(n))), n)
                     for _ in range(runs))
    return ours, theirs


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("out", nargs="?", help="output directory (default: a temporary one)")
    p.add_argument("--count", type=int, default=200)
    p.add_argument("--workers", type=int, default=2)
    p.add_argument("--dask", action="store_true", help="run on a dask.distributed local cluster")
    args = p.parse_args(argv)
    out = pathlib.Path(args.out or tempfile.mkdtemp(prefix="corvane-batch-"))
    out.mkdir(parents=True, exist_ok=True)
    run = on_dask if args.dask else on_threads
    t0 = time.perf_counter()
    pngs = run(args.count, args.workers)
    seconds = time.perf_counter() - t0
    for i, png in enumerate(pngs):
        (out / f"figure_{i:04d}.png").write_bytes(png)
    where = "a dask local cluster" if args.dask else "a thread pool"
    print(f"{len(pngs)} figures on {where} of {args.workers} in {seconds:.2f} s "
          f"({len(pngs) / seconds:.1f} figures/s) -> {out}")
    return pngs


if __name__ == "__main__":
    main()
