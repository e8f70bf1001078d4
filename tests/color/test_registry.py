"""The colormap and palette registry: lookup, reversal, aliases, listing and source fidelity."""
import importlib.util
import pathlib

import pytest

import _corvane_core as core

CYCLIC = ["cet_colorwheel", "cet_isolum", "cmo_phase", "hsv", "twilight", "twilight_shifted"]
CATEGORY_SIZES = {
    "perceptually_uniform": 5,
    "sequential": 69,
    "diverging": 27,
    "cyclic": 6,
    "miscellaneous": 20,
}


def load_generator():
    path = pathlib.Path(__file__).resolve().parents[2] / "tools" / "gen_colormaps.py"
    spec = importlib.util.spec_from_file_location("gen_colormaps", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def test_tables_are_256_byte_triples_with_published_ends():
    ends = {
        "viridis": ((68, 1, 84), (253, 231, 37)),
        "Blues": ((247, 251, 255), (8, 48, 107)),
        "cet_fire": ((0, 0, 0), (255, 255, 255)),
        "turbo": ((48, 18, 59), (122, 4, 3)),
    }
    for name, (first, last) in ends.items():
        table = core.colormap_table(name)
        assert type(table) is list and len(table) == 256
        assert all(type(c) is tuple and len(c) == 3 for c in table)
        assert (table[0], table[-1]) == (first, last), name


@pytest.mark.parametrize("name", ["viridis", "Blues", "cet_fire", "cmo_thermal", "gray"])
def test_reversed_table(name):
    assert core.colormap_table(name + "_r") == core.colormap_table(name)[::-1]


@pytest.mark.parametrize("name", ["nosuch_r", "VIRIDIS", "viridis_R", "_r", "r", "", "viridis_r_r", "viridis "])
def test_unknown_names_give_none(name):
    assert core.colormap_table(name) is None


@pytest.mark.parametrize(
    "names",
    [("Greys", "Grays", "grays"), ("gist_gray", "gist_grey"), ("gist_yarg", "gist_yerg"), ("gray", "grey")],
)
def test_aliases_share_a_table(names):
    tables = [core.colormap_table(n) for n in names]
    assert all(t == tables[0] for t in tables)


def test_only_aliases_and_equal_publications_share_values():
    groups = {}
    for n in core.list_colormaps():
        groups.setdefault(tuple(core.colormap_table(n)), []).append(n)
    shared = sorted(sorted(v) for v in groups.values() if len(v) > 1)
    # matplotlib publishes binary = gist_yarg and gist_gray = gray with equal values.
    assert shared == [
        ["Grays", "Greys", "grays"],
        ["binary", "gist_yarg", "gist_yerg"],
        ["gist_gray", "gist_grey", "gray", "grey"],
    ]


def test_listing_order_and_categories():
    names = core.list_colormaps()
    assert len(names) == 127 and names[:3] == ["Blues", "BrBG", "BuGn"]
    assert names == sorted(names, key=str.encode)
    assert core.list_colormaps(None) == names
    assert core.list_colormaps("cyclic") == CYCLIC
    assert core.list_colormaps(category="perceptually_uniform") == ["cividis", "inferno", "magma", "plasma", "viridis"]
    parts = {c: core.list_colormaps(c) for c in CATEGORY_SIZES}
    assert {c: len(v) for c, v in parts.items()} == CATEGORY_SIZES
    assert sorted(sum(parts.values(), []), key=str.encode) == names
    for c, v in parts.items():  # each category keeps registry order
        assert v == [n for n in names if n in set(v)]
    assert "berlin" in parts["diverging"] and "turbo" in parts["miscellaneous"]


@pytest.mark.parametrize("category", ["Cyclic", "", "cyclic ", "qualitative"])
def test_unknown_category_is_empty(category):
    assert core.list_colormaps(category) == []


def test_palettes():
    names = core.list_palettes()
    assert len(names) == 25 and names[0] == "Accent" and names[-1] == "tab20c"
    assert core.categorical_palette("tab10")[0] == (31, 119, 180)
    sizes = {n: len(core.categorical_palette(n)) for n in names}
    assert sizes["Paired"] == 12 and sizes["Pastel1"] == 9 and sizes["tab20b"] == 20
    glasbey = [n for n in names if n.startswith("cet_glasbey")]
    assert len(glasbey) == 6 and all(sizes[n] == 256 for n in glasbey)
    assert core.categorical_palette("cet_glasbey_hv")[:3] == [(0x2F, 0xA1, 0xDA), (0xFB, 0x4F, 0x2F), (0xE4, 0xAE, 0x38)]
    assert core.categorical_palette("okabe_ito")[-1] == (0xCC, 0x79, 0xA7)
    for bad in ["TAB10", "tab10_r", "viridis", ""]:
        assert core.categorical_palette(bad) is None


def test_argument_types():
    with pytest.raises(TypeError, match="argument 'name': "):
        core.colormap_table(3)
    with pytest.raises(TypeError, match="argument 'category': "):
        core.list_colormaps(1)
    with pytest.raises(TypeError):
        core.list_palettes(1)


# ----------------------------------------------------------------------------
# Fidelity to the published sources (matplotlib, colorcet, cmocean)
# ----------------------------------------------------------------------------


def test_every_table_matches_its_source_entry_by_entry():
    for pkg in ("matplotlib", "colorcet", "cmocean", "numpy"):
        pytest.importorskip(pkg)
    gen = load_generator()
    mismatched = {}
    for name, source in gen.colormap_sources().items():
        ours = core.colormap_table(name)
        wrong = [i for i in range(256) if ours[i] != source[i]]
        if wrong:
            mismatched[name] = wrong[:5]
    assert mismatched == {}


def test_every_palette_matches_its_source_entry_by_entry():
    pytest.importorskip("colorcet")
    gen = load_generator()
    sources = gen.palette_sources()
    assert [n for n, _ in sources] == core.list_palettes()
    for name, colors in sources:
        assert core.categorical_palette(name) == colors, name


def test_matplotlib_sampling_agrees_with_its_own_byte_lookup():
    # matplotlib's tables, read back through matplotlib at 256 entries, round to our bytes.
    mpl = pytest.importorskip("matplotlib")
    np = pytest.importorskip("numpy")
    for name in ["viridis", "jet", "terrain", "berlin", "managua", "vanimo", "twilight_shifted"]:
        rgba = mpl.colormaps[name].resampled(256)(np.linspace(0, 1, 256))
        expected = np.floor(rgba[:, :3] * 255 + 0.5).astype(int)
        assert np.array_equal(np.array(core.colormap_table(name)), expected), name
