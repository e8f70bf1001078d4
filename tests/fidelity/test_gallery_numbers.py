"""The gallery's SVGs are numerically faithful: three decimals are fine enough where they are."""
import math
import re
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
# Half a unit of the last written decimal.
ROUNDING = 0.0005


def compose(p, g):
    a, b, c, d, e, f = p
    A, B, C, D, E, F = g
    return (a * A + c * B, b * A + d * B, a * C + c * D, b * C + d * D, a * E + c * F + e,
            b * E + d * F + f)


def drawn_elements(root):
    """(element, page transform) of every path, use and text element."""
    out = []

    def walk(el, t):
        for child in el:
            m = t
            if child.tag == SVG + "g" and child.get("transform"):
                values = re.fullmatch(r"matrix\(([^)]*)\)", child.get("transform")).group(1)
                m = compose(t, tuple(float(v) for v in values.split(",")))
            if child.tag in (SVG + "path", SVG + "use", SVG + "text"):
                out.append((child, m))
            walk(child, m)

    walk(root, (1, 0, 0, 1, 0, 0))
    return out


def test_written_numbers_keep_their_precision_on_the_page(gallery_scene):
    name, scene = gallery_scene
    for el, (a, b, c, d, _, _) in drawn_elements(ET.fromstring(scene.to_svg().encode("utf-8"))):
        scale = max(math.hypot(a, b), math.hypot(c, d))
        # A coordinate rounded to three decimals moves by at most this much on the page.
        assert ROUNDING * scale <= 0.005, f"{name}: {el.tag} under a scale of {scale:.1f}"
        width = el.get("stroke-width")
        if width and float(width) > 0:
            assert ROUNDING / float(width) <= 0.01, f"{name}: stroke-width {width}"
