"""Renders whose inputs ask for far more work than lands on the page (dash patterns finer than
a pixel, geometry many orders larger than the page) finish in bounded time and memory, each in
its own capped process."""
import pytest

# (scene-building code ending in a render) for calls that once ran away.
RUNAWAY = {
    # The dasher keeps 32 entries: a long list of tiny ones must not hide a tiny period.
    "dash entries past the kept ones":
        "s = cc.Scene(500, 10)\n"
        "s.add_path([(0, 5), (500, 5)], stroke_color=(0, 0, 0, 255), dash=[1e-6] * 100)",
    "many dash pairs per period":
        "s = cc.Scene(500, 10)\n"
        "s.add_path([(0, 5), (500, 5)], stroke_color=(0, 0, 0, 255), dash=[5e-6, 5e-6] * 16)",
}

# Geometry many orders larger than the page, each covering the whole 10 x 10 pt page red.
HUGE = {
    "marker": "s.add_markers_xform([5.0], [5.0], 1, 0, 1, 0, 'o', 1e15, RED)",
    "marker edge": "s.add_markers_xform([5.0], [5.0], 1, 0, 1, 0, 'o', 1e15, RED, edge_color=RED, "
                   "edge_width=1e13)",
    "circular clip": "s.begin_group(1, 0, 0, 1, 0, 0, clip_circle=(5, 5, 1e14))\n"
                     "s.add_path([(0, 0), (10, 0), (10, 10), (0, 10)], fill_color=RED)\n"
                     "s.end_group()",
    "round caps": "s.add_path([(0, 5), (10, 5)], stroke_color=RED, stroke_width=1e14, cap='round')",
    "round joins": "s.add_path([(-20, 5), (5, 5), (30, 6)], stroke_color=RED, stroke_width=1e14)",
    "scaled group": "s.begin_group(1e12, 0, 0, 1e12, 0, 0)\n"
                    "s.add_path([(0, 0), (1, 0), (1, 1)], stroke_color=RED, stroke_width=1, "
                    "cap='round')\n"
                    "s.end_group()",
}

HUGE_PRELUDE = """
RED = (255, 0, 0, 255)
s = cc.Scene(10, 10)
"""


@pytest.mark.parametrize("build", RUNAWAY.values(), ids=RUNAWAY.keys())
def test_render_is_bounded(isolated, build):
    out = isolated(build + "\noutcome(lambda: s.to_png(dpi=72))\n")
    assert out.startswith("returned bytes"), out


@pytest.mark.parametrize("build", HUGE.values(), ids=HUGE.keys())
def test_huge_geometry_is_bounded_by_the_page(isolated, build):
    out = isolated(HUGE_PRELUDE + build + "\n"
                   "png = outcome(lambda: s.to_png(dpi=72))\n"
                   "from PIL import Image\n"
                   "import io\n"
                   "px = set(Image.open(io.BytesIO(png)).convert('RGBA').get_flattened_data())\n"
                   "print(px)\n")
    assert out.splitlines()[0] == "returned bytes", out
    assert out.splitlines()[1] == "{(255, 0, 0, 255)}", out


def test_fine_dash_patterns_still_dashed(cc):
    def png(dash):
        s = cc.Scene(100, 10)
        s.add_path([(0, 5), (100, 5)], stroke_color=(0, 0, 0, 255), stroke_width=4, dash=dash)
        return s.to_png(dpi=72)

    solid = png(None)
    # 16 kept pairs of 1 pt: a period of 32 pt, well under the piece limit, so dashed.
    assert png([1.0] * 32 + [1e-6] * 68) != solid
    assert png([1.0] * 32 + [1e-6] * 68) == png([1.0] * 32)


# Lines whose mapped coordinates reach the ends of the double range (symlog and log scales of
# ±1e308 under huge affine factors): drawn without overflow anywhere in the rasterizer, which
# the sanitizer build checks.
@pytest.mark.parametrize("scale", ["symlog:1", "symlog:1e-300", "log", "linear"])
@pytest.mark.parametrize("factor", [1.0, 1e10, 1e35, 1e300])
def test_extreme_mapped_coordinates_render(cc, scale, factor):
    s = cc.Scene(100, 100)
    ys = [-1e308, 0.0, 1e308, 1e-300, -1e-300]
    xs = [0.0, 25.0, 50.0, 75.0, 100.0]
    s.add_line_xform(xs, ys, 1, 0, factor, 50, (0, 0, 0, 255), y_scale=scale)
    s.add_line_xform(ys, xs, factor, 50, 1, 0, (0, 0, 0, 255), x_scale=scale, stroke_width=3,
                     dash=[3, 2])
    s.add_band_xform(xs, ys, [0.0] * 5, 1, 0, factor, 50, (0, 0, 255, 128), y_scale=scale)
    s.add_markers_xform(xs, ys, 1, 0, factor, 50, "o", 5, (255, 0, 0, 255), y_scale=scale)
    assert s.to_png(dpi=200).startswith(b"\x89PNG")
