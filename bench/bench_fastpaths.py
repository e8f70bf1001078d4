"""Array fast paths on 10^6 points against NumPy doing only the scale and the affine map."""
import pathlib
import sys

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from common import best_time, report  # noqa: E402

import _corvane_core as cc  # noqa: E402

N = 1_000_000
AX, BX, AY, BY = 80.0, 50.0, -120.0, 400.0


def numpy_map(xs, ys):
    return AX * np.log10(xs) + BX, AY * ys + BY


def main():
    rng = np.random.default_rng(0)
    xs = np.logspace(-2, 3, N)
    ys = np.cumsum(rng.normal(0, 0.01, N))
    ys[::5000] = np.nan  # gaps
    red = (255, 0, 0, 255)

    # A smooth signal, which the simplifier thins out, beside the noisy walk, which it cannot.
    smooth = np.sin(np.log10(xs) * 3) + rng.normal(0, 1e-4, N)

    def line(data=ys):
        s = cc.Scene(600, 400)
        s.add_line_xform(xs, data, AX, BX, AY, BY, red, x_scale="log")

    def markers():
        s = cc.Scene(600, 400)
        s.add_markers_xform(xs, ys, AX, BX, AY, BY, "o", 3.0, red, x_scale="log")

    peer = best_time(lambda: numpy_map(xs, ys))
    report("add_line_xform 1e6, log x, simplified, walk", best_time(line), peer, "numpy")
    peer_smooth = best_time(lambda: numpy_map(xs, smooth))
    report("add_line_xform 1e6, log x, simplified, smooth", best_time(lambda: line(smooth)),
           peer_smooth, "numpy")
    # White noise keeps nearly every point: the simplifier's worst case.
    noise = rng.normal(0, 1, N)
    peer_noise = best_time(lambda: numpy_map(xs, noise))
    report("add_line_xform 1e6, log x, simplified, noise", best_time(lambda: line(noise)),
           peer_noise, "numpy")
    report("add_markers_xform 1e6, log x", best_time(markers), peer, "numpy")

    # Reference: the heatmap path on a megapixel field against NumPy's normalise-and-index.
    field = rng.normal(0, 1, 1000 * 1000)
    lut = bytes(range(256)) * 4
    table = np.frombuffer(lut, np.uint8).reshape(256, 4)

    def heat():
        s = cc.Scene(600, 400)
        s.add_colormapped_image(field, 1000, 1000, -3, 3, lut, True, 0, 0, 600, 400)

    def numpy_heat():
        t = np.clip((field - -3) / 6, 0, 1).astype(np.float32)
        return table[np.minimum(255, np.floor(t * np.float32(255) + np.float32(0.5))).astype(np.intp)]

    report("add_colormapped_image 1000x1000", best_time(heat), best_time(numpy_heat), "numpy")


if __name__ == "__main__":
    main()
