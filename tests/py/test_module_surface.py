"""The module's entry, its registration order and the text signatures of what it registers."""
import inspect
import shutil
import subprocess

import pytest

import _corvane_core as core

# The full registration order; a build registers a subsequence of it (what exists so far).
CLASSES = ["Scene", "Rect", "AxesLayout", "Layout"]
FUNCTIONS = """nice_ticks cube_screen_bbox project3d solve_layout data_range positive_range paired_range offset_range histogram map_colors scenes_to_gif scenes_to_apng set_sans_serif get_sans_serif set_mathtext_fontset get_mathtext_fontset resolved_font_name resolved_font_variants body_font_bytes contour_lines contourf_image hist2d gaussian_kde hexbin colormap_table colormap_table_from_stops categorical_palette list_colormaps list_palettes colormap_rgba_lut srgb_to_oklab oklab_to_srgb srgb_to_oklch oklch_to_srgb srgb_to_lab lab_to_srgb srgb_to_xyz xyz_to_srgb srgb_to_linear linear_to_srgb srgb_to_cam16ucs cam16ucs_to_srgb cam16ucs_distance simulate_cvd cvd_safety_ratio perceptual_uniformity""".split()
ALL_SCENE_METHODS = """add_path add_band_xform add_line_xform add_markers_xform add_markers_xform_colored add_colormapped_image add_text add_math measure_math missing_glyphs math_unknown_commands add_image begin_group end_group measure_text font_vmetrics text_decorations to_pdf to_svg to_png""".split()
SCENE_METHODS = [n for n in ALL_SCENE_METHODS if hasattr(core.Scene, n)]


def test_exactly_one_exported_symbol():
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("binutils not installed")
    out = subprocess.run(
        [nm, "-D", "--defined-only", core.__file__], capture_output=True, text=True, check=True
    ).stdout
    symbols = [line.split()[-1] for line in out.splitlines() if line.strip()]
    assert symbols == ["PyInit__corvane_core"]


def test_module_has_empty_doc_and_registers_in_order():
    assert core.__doc__ == ""
    public = [n for n in vars(core) if not n.startswith("__")]
    expected = [n for n in CLASSES + FUNCTIONS if n in public]
    assert public == expected
    assert public[0] == "Scene"
    assert all(isinstance(getattr(core, n), type) for n in CLASSES if n in public)


def test_scene_method_table_order():
    names = [n for n in vars(core.Scene) if not n.startswith("__")]
    assert names == SCENE_METHODS


@pytest.mark.parametrize("name", [n for n in FUNCTIONS if hasattr(core, n)])
def test_every_function_has_a_signature_and_a_description(name):
    fn = getattr(core, name)
    assert fn.__text_signature__.startswith("(")
    assert fn.__doc__.strip()
    inspect.signature(fn)


@pytest.mark.parametrize("name", SCENE_METHODS)
def test_every_method_has_a_signature_and_a_description(name):
    method = getattr(core.Scene, name)
    # Python moves the signature line into __text_signature__ and keeps the rest as __doc__.
    assert method.__text_signature__.startswith("($self")
    assert method.__doc__.strip()
    inspect.signature(method)


@pytest.mark.parametrize(
    "obj, text",
    [
        (core.Scene, "(width, height)"),
        (core.Scene.end_group, "(self, /)"),
        (core.Scene.to_svg, "(self, /, dpi=Ellipsis)"),
        (
            core.Scene.begin_group,
            "(self, /, a, b, c, d, e, f, clip=None, opacity=1.0, clip_circle=None)",
        ),
    ],
)
def test_signatures(obj, text):
    assert str(inspect.signature(obj)) == text


def test_module_survives_reimport_in_fresh_interpreter():
    code = "import _corvane_core as c; s = c.Scene(1, 2); print(s.to_svg().endswith('</svg>\\n'))"
    out = subprocess.run([__import__("sys").executable, "-c", code], capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    assert out.stdout.strip() == "True"
