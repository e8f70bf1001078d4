"""project3d on 10^6 vertices against the same camera arithmetic vectorised in NumPy."""
import math

import numpy as np

import _corvane_core as cc
from common import best_time, report

N = 1_000_000
ELEV, AZIM = 30.0, -60.0
LIMITS = (-3.0, 6.0, -1.0, 2.0, 0.0, 10.0)  # xmin, xspan, ymin, yspan, zmin, zspan
DEVICE = (320.0, 240.0, 0.0, 0.0, 350.0)  # ccx, ccy, scx, scy, scale


def numpy_project(xs, ys, zs):
    e, a = math.radians(ELEV), math.radians(AZIM)
    v = np.array([math.cos(e) * math.cos(a), math.cos(e) * math.sin(a), math.sin(e)])
    v /= math.sqrt(v @ v)
    r = np.array([-v[1], v[0], 0.0])
    r /= math.sqrt(r @ r)
    u = np.cross(v, r)
    xmin, xspan, ymin, yspan, zmin, zspan = LIMITS
    ccx, ccy, scx, scy, scale = DEVICE
    px = (xs - xmin) / xspan - 0.5
    py = (ys - ymin) / yspan - 0.5
    pz = (zs - zmin) / zspan - 0.5
    dx = (px * r[0] + py * r[1] + pz * r[2] - scx) * scale + ccx
    dy = ccy - (px * u[0] + py * u[1] + pz * u[2] - scy) * scale
    depth = px * v[0] + py * v[1] + pz * v[2]
    return dx, dy, depth


def main():
    rng = np.random.default_rng(0)
    xs, ys, zs = rng.uniform(-3, 3, (3, N))
    ours = best_time(lambda: cc.project3d(xs, ys, zs, ELEV, AZIM, *LIMITS, *DEVICE))
    # The arithmetic alone (NumPy arrays out) ...
    arrays = best_time(lambda: numpy_project(xs, ys, zs))
    report("project3d, 10^6 vertices vs numpy arrays", ours, arrays, "numpy")
    # ... and the same result type (three lists of floats), which is what project3d returns.
    lists = best_time(lambda: [a.tolist() for a in numpy_project(xs, ys, zs)])
    report("project3d, 10^6 vertices vs numpy + tolist", ours, lists, "numpy")
    # Building and freeing 3 x 10^6 Python floats, with no arithmetic at all.
    floats = best_time(lambda: (xs.tolist(), ys.tolist(), zs.tolist()))
    report("  (list building alone: 3 x tolist)", ours, floats, "tolist")


if __name__ == "__main__":
    main()
