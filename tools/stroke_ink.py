"""Ink of stroked polylines: the exact geometry (the union of round-capped segments, sampled
finely) and what a PNG actually holds. Used by the stroke coverage test and benchmark."""
import io
import math

import numpy as np
from PIL import Image


def exact_ink(polylines, stroke_width, scale, width, height, ss=6):
    """Pixels covered by the union of capsules of `stroke_width` around every segment of
    `polylines` (points, `scale` pixels per point) on a `width` x `height` pixel page, sampled
    ss x ss times per pixel."""
    half_width = stroke_width * scale / 2
    mask = np.zeros((height * ss, width * ss), bool)
    for pts in polylines:
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            x0, y0, x1, y1 = x0 * scale, y0 * scale, x1 * scale, y1 * scale
            lx = max(0, math.floor((min(x0, x1) - half_width) * ss))
            hx = min(width * ss, math.ceil((max(x0, x1) + half_width) * ss))
            ly = max(0, math.floor((min(y0, y1) - half_width) * ss))
            hy = min(height * ss, math.ceil((max(y0, y1) + half_width) * ss))
            if lx >= hx or ly >= hy:
                continue
            ys, xs = np.mgrid[ly:hy, lx:hx]
            px, py = (xs + 0.5) / ss, (ys + 0.5) / ss
            dx, dy = x1 - x0, y1 - y0
            length2 = dx * dx + dy * dy
            t = np.clip(((px - x0) * dx + (py - y0) * dy) / length2, 0, 1) if length2 else 0
            mask[ly:hy, lx:hx] |= (px - x0 - t * dx) ** 2 + (py - y0 - t * dy) ** 2 <= half_width ** 2
    return mask.sum() / ss / ss


def png_ink(scene, dpi):
    """Pixels' worth of black ink in the scene's PNG on white at `dpi`."""
    px = np.asarray(Image.open(io.BytesIO(scene.to_png(dpi=dpi))).convert("RGB"))
    return (255 - px[..., 0].astype(np.float64)).sum() / 255
