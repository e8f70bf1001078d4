"""PNG renderings of the gallery's path-only figures (colormaps, hexbin, layout), drawn from the
same scenes as their SVG versions. The contour figure paints its band image as abutting
rectangles, whose shared anti-aliased edges show as seams in a raster, so it waits for image
nodes."""
import importlib

FIGURES = ["fig_colormaps", "fig_hexbin", "fig_layout_ticks"]


def render():
    for name in FIGURES:
        scene = importlib.import_module(name).build()
        yield name[len("fig_"):] + ".png", scene.to_png(dpi=150)
