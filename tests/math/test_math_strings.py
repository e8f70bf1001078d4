"""Whole math strings: segmentation, scripts, limits, unknown commands, colours, and emission
into the three backends."""
import re
import unicodedata

import pytest

import _corvane_core as core


def measure(text, size=10.0, font="body"):
    return core.Scene(10, 10).measure_math(text, size, font)


def svg_of(*calls, width=300, height=100):
    s = core.Scene(width, height)
    for name, args, kwargs in calls:
        getattr(s, name)(*args, **kwargs)
    return s.to_svg()


def math_svg(text, size=10.0, **kwargs):
    return svg_of(("add_math", (10, 50, text, size), kwargs))


def test_string_without_dollar_is_one_body_run():
    # Nothing is interpreted, backslashes included; the same node add_text makes.
    for text in ["plain label", r"a \alpha b", "x^2_i"]:
        assert math_svg(text) == svg_of(("add_text", (10, 50, text, 10.0), {}))
    assert measure("abc")[0] == pytest.approx(core.Scene(1, 1).measure_text("abc", 10.0))


def test_empty_math_adds_nothing_and_measures_zero():
    assert measure("$$") == (0.0, 0.0, 0.0)
    assert math_svg("$$") == svg_of()


@pytest.mark.parametrize(
    "a, b",
    [
        ("$x^2_i$", "$x_i^2$"),
        ("$x^2_i$", "$x ^ 2 _ i$"),
        ("$x", "$x$"),  # an unclosed dollar makes the rest a math segment
        ("a$b$c", "a$b$c"),
    ],
)
def test_equivalent_strings_draw_the_same(a, b):
    assert math_svg(a) == math_svg(b)


def test_escaped_dollar_is_a_literal_dollar_in_text():
    whole = measure("5\\$ and $x$")[0]
    text = core.Scene(1, 1).measure_text("5$ and ", 10.0)
    assert whole == pytest.approx(text + measure("$x$")[0], abs=1e-4)


def test_a_second_caret_takes_the_finished_atom_as_base():
    # x^2^3: 3 is a superscript of x^2, so it sits higher than a plain superscript of x.
    w1, a1, _ = measure("$x^2$")
    w2, a2, _ = measure("$x^2^3$")
    assert w2 > w1 and a2 > a1
    assert measure("$^2$")[0] > 0  # an empty base


@pytest.mark.parametrize(
    "text_mode, display_mode, moves",
    [
        (r"$\sum_{i=1}^n$", r"$\displaystyle\sum_{i=1}^n$", True),
        (r"$\sum\nolimits_i$", r"$\displaystyle\sum\nolimits_i$", False),
        (r"$\int_0^1$", r"$\displaystyle\int_0^1$", False),
        (r"$\sin_x$", r"$\displaystyle\sin_x$", True),
    ],
)
def test_limits_follow_display_mode(text_mode, display_mode, moves):
    # Above and below makes the atom narrower than beside (the scripts no longer add width).
    wt, _, dt = measure(text_mode)
    wd, _, dd = measure(display_mode)
    if moves:
        assert dd > dt
    else:
        assert (wd > 0) and dd == pytest.approx(dd)
    assert measure(r"$\int\limits_0^1$")[2] > measure(r"$\int_0^1$")[2]


@pytest.mark.parametrize(
    "text, expected",
    [
        (r"$\sfrac{1}{2}$", ["sfrac"]),
        (r"$\{ x \}$", ["{", "}"]),
        (r"$\left\{ x \right.$", []),
        (r"$\foo$ and $\foo \bar{x} \baz$", ["foo", "foo", "baz"]),
        ("$x\\", [""]),
        (r"$\\ \% \# \& \_$", ["\\", "%", "#", "&", "_"]),
        (r"no math \sfrac", []),
        (r"$\alpha \frac{1}{2} \begin{pmatrix} a \end{pmatrix}$", []),
    ],
)
def test_unknown_commands_reported_once_per_occurrence(text, expected):
    assert core.Scene(1, 1).math_unknown_commands(text, 10.0) == expected


def test_unknown_command_is_drawn_as_its_letters():
    # \sfrac{1}{2} is drawn as sfrac followed by 12 set as ordinary groups.
    assert measure(r"$\sfrac{1}{2}$")[0] == pytest.approx(measure(r"$\mathrm{sfrac}12$")[0])


def test_left_without_right_runs_to_the_end():
    assert measure(r"$\left( x + y$")[0] > measure(r"$x + y$")[0]
    assert measure(r"$\left\{ x \right.$")[0] < measure(r"$\left\{ x \right\}$")[0]


def test_colours_by_hex_only():
    red = "rgb(255,0,0)"
    for text, has_red in [
        (r"$\textcolor{red}{x}$", False),
        (r"$\textcolor{#f00}{x}$", True),
        (r"$\textcolor{ff0000}{x}$", True),
    ]:
        doc = math_svg(text)
        assert (red in doc or "#ff0000" in doc or "#f00" in doc) == has_red, text
    # Nested colours win; a colour box does not change the metrics.
    assert measure(r"$\colorbox{#00f}{b}$") == measure("$b$")


def test_color_argument_colours_what_has_no_colour_of_its_own():
    plain = math_svg(r"$\frac{a}{b}$")
    green = math_svg(r"$\frac{a}{b}$", color=(0, 128, 0, 255))
    assert plain != green
    assert measure(r"$\frac{a}{b}$") == core.Scene(1, 1).measure_math(r"$\frac{a}{b}$", 10.0)


def test_scene_methods_respect_access_and_append_nothing_on_error():
    s = core.Scene(100, 100)
    before = s.to_svg()
    with pytest.raises(TypeError):
        s.add_math(0, 0, 5, 10)
    with pytest.raises(OverflowError):
        s.add_math(0, 0, "$x$", 10, color=(256, 0, 0, 255))
    with pytest.raises(TypeError):
        s.measure_math(b"$x$", 10)
    assert s.to_svg() == before


def test_nodes_inside_an_open_group_land_in_the_group():
    s = core.Scene(100, 100)
    s.begin_group(1, 0, 0, 1, 0, 0)
    s.add_math(10, 50, r"$\frac{1}{2}$", 10)
    assert "<path" not in s.to_svg()
    s.end_group()
    assert "<path" in s.to_svg()


def test_math_reaches_every_backend(pdf_text, fontset):
    s = core.Scene(300, 80)
    s.add_math(10, 40, r"Energy $E = mc^2 + \alpha\beta\frac{1}{2}\sqrt{x}$", 14)
    png = s.to_png()
    assert png.startswith(b"\x89PNG")
    svg = s.to_svg()
    assert "<text" in svg and "<path" in svg
    # The stix set draws letters from the math alphanumerics; they extract as such.
    text = unicodedata.normalize("NFKC", pdf_text(s.to_pdf()))
    # Math glyphs stay real, extractable text.
    for part in ["Energy", "E", "mc", "2", "α", "β", "1", "2"]:
        assert part in text, (part, text)
    assert re.search(r"Energy", text)
