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


@pytest.mark.parametrize("build", RUNAWAY.values(), ids=RUNAWAY.keys())
def test_render_is_bounded(isolated, build):
    out = isolated(build + "\noutcome(lambda: s.to_png(dpi=72))\n")
    assert out.startswith("returned bytes"), out


def test_fine_dash_patterns_still_dashed(cc):
    def png(dash):
        s = cc.Scene(100, 10)
        s.add_path([(0, 5), (100, 5)], stroke_color=(0, 0, 0, 255), stroke_width=4, dash=dash)
        return s.to_png(dpi=72)

    solid = png(None)
    # 16 kept pairs of 1 pt: a period of 32 pt, well under the piece limit, so dashed.
    assert png([1.0] * 32 + [1e-6] * 68) != solid
    assert png([1.0] * 32 + [1e-6] * 68) == png([1.0] * 32)
