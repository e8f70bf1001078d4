"""to_png against Pillow's PNG encoder and matplotlib's Agg on the same pixels and paths."""
import io
import pathlib
import subprocess
import sys

import numpy as np
from PIL import Image

import _corvane_core as cc

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from common import best_time, report  # noqa: E402


def plot_scene(w_pt, h_pt, seed=0):
    """A line chart: frame, grid, eight 1000-point series, a translucent band."""
    rng = np.random.default_rng(seed)
    s = cc.Scene(w_pt, h_pt)
    x0, y0, pw, ph = 0.1 * w_pt, 0.08 * h_pt, 0.85 * w_pt, 0.8 * h_pt
    s.add_path([(x0, y0), (x0 + pw, y0), (x0 + pw, y0 + ph), (x0, y0 + ph)], close=True,
               stroke_color=(30, 30, 30, 255), stroke_width=1.0, fill_color=(250, 250, 250, 255))
    for i in range(1, 10):
        gx = x0 + pw * i / 10
        s.add_path([(gx, y0), (gx, y0 + ph)], stroke_color=(0, 0, 0, 40), stroke_width=0.5)
    t = np.linspace(0, 1, 1000)
    for k in range(8):
        y = np.cumsum(rng.normal(size=t.size)) * 0.01 + 0.5 + 0.3 * np.sin(t * (k + 2))
        y = np.clip(y, 0, 1)
        pts = list(zip((x0 + t * pw).tolist(), (y0 + (1 - y) * ph).tolist()))
        s.add_path(pts, stroke_color=(30 * k, 100, 255 - 30 * k, 255), stroke_width=1.5)
        if k == 0:
            band = pts + [(x, y + 20) for x, y in reversed(pts)]
            s.add_path(band, fill_color=(31, 119, 180, 60), close=True)
    return s


def random_paths(n, vertices, w_pt, h_pt, seed=1):
    rng = np.random.default_rng(seed)
    out = []
    for _ in range(n):
        c = rng.uniform([0.1 * w_pt, 0.1 * h_pt], [0.9 * w_pt, 0.9 * h_pt])
        steps = rng.normal(scale=3.0, size=(vertices, 2))
        pts = c + np.cumsum(steps, axis=0)
        out.append(pts)
    return out


def bench_encode():
    # 2000 x 1500 pixels: a 720 x 540 point chart at 200 dpi.
    scene = plot_scene(720, 540)
    png = scene.to_png(dpi=200)
    rgba = Image.open(io.BytesIO(png)).convert("RGBA")
    assert rgba.size == (2000, 1500)

    def pillow():
        rgba.save(io.BytesIO(), format="PNG", compress_level=6)

    # Ours renders the chart as well as encoding it; Pillow only encodes the finished pixels.
    report("2000x1500 chart: to_png vs Pillow PNG encode", best_time(lambda: scene.to_png(dpi=200)),
           best_time(pillow), "Pillow")

    # The same finished pixels as an image drawn one to one on a page of their size: our time is
    # copying them onto the page and encoding them, the closest the module comes to encoding alone.
    pixels = cc.Scene(720, 540)
    pixels.add_image(rgba.tobytes(), 2000, 1500, 0, 0, 720, 540)
    assert Image.open(io.BytesIO(pixels.to_png(dpi=200))).tobytes() == rgba.tobytes()
    report("2000x1500 chart pixels: to_png vs Pillow PNG encode",
           best_time(lambda: pixels.to_png(dpi=200)), best_time(pillow), "Pillow")

    # A blank 1280 x 960 page: the fixed cost of every figure. Our time includes filling the
    # page; Pillow encodes the same white array.
    blank = cc.Scene(460.8, 345.6)
    white = Image.open(io.BytesIO(blank.to_png(dpi=200))).convert("RGBA")
    assert white.size == (1280, 960)

    def pillow_blank():
        white.save(io.BytesIO(), format="PNG", compress_level=6)

    report("1280x960 blank page: to_png vs Pillow PNG encode",
           best_time(lambda: blank.to_png(dpi=200), repeat=15), best_time(pillow_blank, repeat=15),
           "Pillow")


def bench_paths():
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib.figure import Figure
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.patches import PathPatch
    from matplotlib.path import Path
    from matplotlib.transforms import Affine2D

    w_pt, h_pt = 576, 432
    paths = random_paths(200, 2000, w_pt, h_pt)
    colors = [((i * 37) % 256, (i * 91) % 256, (i * 53) % 256) for i in range(len(paths))]
    scene = cc.Scene(w_pt, h_pt)
    for pts, (r, g, b) in zip(paths, colors):
        scene.add_path([tuple(p) for p in pts.tolist()], close=True, fill_color=(r, g, b, 100),
                       stroke_color=(r // 2, g // 2, b // 2, 255), stroke_width=1.0)

    fig = Figure(figsize=(w_pt / 72, h_pt / 72), dpi=200)
    canvas = FigureCanvasAgg(fig)
    to_fig = Affine2D().scale(1 / 72, -1 / 72).translate(0, h_pt / 72) + fig.dpi_scale_trans
    for pts, (r, g, b) in zip(paths, colors):
        patch = PathPatch(Path(pts, closed=False), transform=to_fig, linewidth=1.0,
                          facecolor=(r / 255, g / 255, b / 255, 100 / 255),
                          edgecolor=(r / 510, g / 510, b / 510, 1.0), joinstyle="round")
        fig.add_artist(patch)

    def mpl_png():
        fig.savefig(io.BytesIO(), format="png", dpi=200)

    ours = best_time(lambda: scene.to_png(dpi=200), repeat=3)
    report("200 paths x 2000 vertices, 200 dpi: PNG", ours, best_time(mpl_png, repeat=3),
           "matplotlib")
    report("  same, ours to PNG vs matplotlib draw only", ours,
           best_time(canvas.draw, repeat=3), "matplotlib")


def bench_bands():
    # Banding cannot be switched from Python; the C++ test binary measures it.
    root = pathlib.Path(__file__).resolve().parents[1]
    binary = root / "build" / "cpp-tests" / "tests" / "cpp" / "corvane_cpp_tests"
    if not binary.exists():
        print("banded vs single band: run `make test-cpp` first to build the measuring binary")
        return
    out = subprocess.run([str(binary), "--gtest_also_run_disabled_tests",
                          "--gtest_filter=raster_bench.*"], capture_output=True, text=True)
    for line in out.stdout.splitlines():
        if "ratio" in line:
            print(line)


if __name__ == "__main__":
    bench_encode()
    bench_paths()
    bench_bands()
