"""Colour work against matplotlib (value mapping, tables from stops) and colour-science (CAM16-UCS)."""
import pathlib
import sys

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from common import best_time, report  # noqa: E402

import _corvane_core as cc  # noqa: E402


def bench_map_colors():
    import matplotlib
    from matplotlib.colors import LogNorm, Normalize

    cmap = matplotlib.colormaps["viridis"]
    lut = cc.colormap_rgba_lut(cc.colormap_table("viridis"), 1.0)
    rng = np.random.default_rng(1)
    values = rng.uniform(0.1, 10.0, 1_000_000)
    for norm_name, norm in [("linear", Normalize(0.1, 10.0)), ("log", LogNorm(0.1, 10.0))]:
        ours = best_time(lambda: cc.map_colors(values, lut, 0.1, 10.0, norm_name), repeat=3)
        # The peer's same job: normalise, look up bytes, hand back one tuple per value.
        theirs = best_time(lambda: [tuple(c) for c in cmap(norm(values), bytes=True).tolist()], repeat=3)
        report(f"map_colors 1e6 values, {norm_name} norm", ours, theirs, "matplotlib")
        # The array-only part of the peer's work, without building Python tuples.
        theirs_array = best_time(lambda: cmap(norm(values), bytes=True), repeat=3)
        report(f"map_colors 1e6 values, {norm_name} (peer array only)", ours, theirs_array, "matplotlib")


def bench_table_from_stops():
    from matplotlib.colors import LinearSegmentedColormap

    stops = [(0.0, (20, 40, 160)), (0.5, (250, 250, 250)), (1.0, (200, 30, 30))]
    mpl_stops = [(p, tuple(v / 255 for v in c)) for p, c in stops]
    ours = best_time(lambda: cc.colormap_table_from_stops(stops, "srgb"), repeat=5, number=200)
    theirs = best_time(
        lambda: LinearSegmentedColormap.from_list("x", mpl_stops, N=256)(np.arange(256), bytes=True),
        repeat=5, number=200)
    report("table from 3 stops (srgb)", ours, theirs, "matplotlib")


def bench_cam16ucs():
    import warnings

    import colour

    warnings.filterwarnings("ignore")
    table = cc.colormap_table("viridis")
    rgb = np.array(table) / 255.0
    white = np.array([95.047, 100.0, 108.883])
    m = np.array([[0.4124564, 0.3575761, 0.1804375], [0.2126729, 0.7151522, 0.072175],
                  [0.0193339, 0.119192, 0.9503041]])

    def peer():
        xyz = colour.models.eotf_sRGB(rgb) @ m.T * 100
        spec = colour.XYZ_to_CAM16(xyz, white, 40, 20, colour.VIEWING_CONDITIONS_CAM16["Average"])
        return colour.JMh_CAM16_to_CAM16UCS(np.stack([spec.J, spec.M, spec.h], -1))

    ours = best_time(lambda: [cc.srgb_to_cam16ucs(c) for c in table], repeat=5, number=20)
    theirs = best_time(peer, repeat=5, number=20)
    report("CAM16-UCS of 256 colours", ours, theirs, "colour-science")


if __name__ == "__main__":
    bench_map_colors()
    bench_table_from_stops()
    bench_cam16ucs()
