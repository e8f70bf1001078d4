"""Writes src/color/colormap_tables.cpp: the colormap and palette registry as constant data.

The tables are taken from the published sources, never typed in: matplotlib for its own
colormaps (sampled to 256 entries as matplotlib samples them), colorcet for the `cet_` maps and
the Glasbey palettes, cmocean for the `cmo_` maps. Run it from the repository root:

    python tools/gen_colormaps.py            # rewrite the source file
    python tools/gen_colormaps.py --check    # exit 1 when the committed file is stale

`colormap_sources()` and `palette_sources()` are also imported by the tests, which compare every
generated table with its source entry by entry.
"""
import argparse
import pathlib
import sys

OUT = pathlib.Path(__file__).resolve().parent.parent / "src" / "color" / "colormap_tables.cpp"

CATEGORIES = ["perceptually_uniform", "sequential", "diverging", "cyclic", "miscellaneous"]

NAMES = {
    "perceptually_uniform": "cividis inferno magma plasma viridis",
    "sequential": """Blues BuGn BuPu GnBu Grays Greens Greys OrRd Oranges PuBu PuBuGn PuRd Purples
        RdPu Reds Wistia YlGn YlGnBu YlOrBr YlOrRd afmhot autumn binary bone cet_bgy cet_bgyw
        cet_blues cet_bmw cet_bmy cet_dimgray cet_fire cet_gouldian cet_gray cet_kb cet_kbc
        cet_kbgyw cet_kg cet_kgy cet_kr cmo_algae cmo_amp cmo_deep cmo_dense cmo_gray cmo_haline
        cmo_ice cmo_matter cmo_oxy cmo_rain cmo_solar cmo_speed cmo_tempo cmo_thermal cmo_turbid
        cool copper gist_gray gist_grey gist_heat gist_yarg gist_yerg gray grays grey hot pink
        spring summer winter""",
    "diverging": """BrBG PRGn PiYG PuOr RdBu RdGy RdYlBu RdYlGn Spectral berlin bwr cet_bjy cet_bkr
        cet_bky cet_bwy cet_coolwarm cet_cwr cet_gwv cmo_balance cmo_curl cmo_delta cmo_diff
        cmo_tarn coolwarm managua seismic vanimo""",
    "cyclic": "cet_colorwheel cet_isolum cmo_phase hsv twilight twilight_shifted",
    "miscellaneous": """CMRmap brg cet_rainbow cet_rainbow4 cmo_topo cubehelix flag gist_earth
        gist_ncar gist_rainbow gist_stern gnuplot gnuplot2 jet nipy_spectral ocean prism rainbow
        terrain turbo""",
}

# Names that denote another name's table.
ALIASES = {"Grays": "Greys", "grays": "Greys", "gist_grey": "gist_gray", "gist_yerg": "gist_yarg",
           "grey": "gray"}

SMALL_PALETTES = {
    "Accent": "7fc97f beaed4 fdc086 ffff99 386cb0 f0027f bf5b17 666666",
    "Dark2": "1b9e77 d95f02 7570b3 e7298a 66a61e e6ab02 a6761d 666666",
    "Paired": "a6cee3 1f78b4 b2df8a 33a02c fb9a99 e31a1c fdbf6f ff7f00 cab2d6 6a3d9a ffff99 b15928",
    "Pastel1": "fbb4ae b3cde3 ccebc5 decbe4 fed9a6 ffffcc e5d8bd fddaec f2f2f2",
    "Pastel2": "b3e2cd fdcdac cbd5e8 f4cae4 e6f5c9 fff2ae f1e2cc cccccc",
    "Set1": "e41a1c 377eb8 4daf4a 984ea3 ff7f00 ffff33 a65628 f781bf 999999",
    "Set2": "66c2a5 fc8d62 8da0cb e78ac3 a6d854 ffd92f e5c494 b3b3b3",
    "Set3": "8dd3c7 ffffb3 bebada fb8072 80b1d3 fdb462 b3de69 fccde5 d9d9d9 bc80bd ccebc5 ffed6f",
    "okabe_ito": "000000 e69f00 56b4e9 009e73 f0e442 0072b2 d55e00 cc79a7",
    "sns_bright": "023eff ff7c00 1ac938 e8000b 8b2be2 9f4800 f14cc1 a3a3a3 ffc400 00d7ff",
    "sns_colorblind": "0173b2 de8f05 029e73 d55e00 cc78bc ca9161 fbafe4 949494 ece133 56b4e9",
    "sns_dark": "001c7f b1400d 12711c 8c0800 591e71 592f0d a23582 3c3c3c b8850a 006374",
    "sns_deep": "4c72b0 dd8452 55a868 c44e52 8172b3 937860 da8bc3 8c8c8c ccb974 64b5cd",
    "sns_muted": "4878d0 ee854a 6acc64 d65f5f 956cb4 8c613c dc7ec0 797979 d5bb67 82c6e2",
    "sns_pastel": "a1c9f4 ffb482 8de5a1 ff9f9b d0bbff debb9b fab0e4 cfcfcf fffea3 b9f2f0",
    "tab10": "1f77b4 ff7f0e 2ca02c d62728 9467bd 8c564b e377c2 7f7f7f bcbd22 17becf",
    "tab20": """1f77b4 aec7e8 ff7f0e ffbb78 2ca02c 98df8a d62728 ff9896 9467bd c5b0d5 8c564b c49c94
        e377c2 f7b6d2 7f7f7f c7c7c7 bcbd22 dbdb8d 17becf 9edae5""",
    "tab20b": """393b79 5254a3 6b6ecf 9c9ede 637939 8ca252 b5cf6b cedb9c 8c6d31 bd9e39 e7ba52 e7cb94
        843c39 ad494a d6616b e7969c 7b4173 a55194 ce6dbd de9ed6""",
    "tab20c": """3182bd 6baed6 9ecae1 c6dbef e6550d fd8d3c fdae6b fdd0a2 31a354 74c476 a1d99b c7e9c0
        756bb1 9e9ac8 bcbddc dadaeb 636363 969696 bdbdbd d9d9d9""",
}

GLASBEY = ["cet_glasbey", "cet_glasbey_cool", "cet_glasbey_dark", "cet_glasbey_hv",
           "cet_glasbey_light", "cet_glasbey_warm"]

PALETTE_ORDER = ["Accent", "Dark2", "Paired", "Pastel1", "Pastel2", "Set1", "Set2", "Set3",
                 *GLASBEY, "okabe_ito", "sns_bright", "sns_colorblind", "sns_dark", "sns_deep",
                 "sns_muted", "sns_pastel", "tab10", "tab20", "tab20b", "tab20c"]


def unit_to_byte(v):
    """The module's unit-to-byte rule: clip, then round halves away from zero."""
    if not v > 0:
        return 0
    if v > 1:
        return 255
    return int(v * 255 + 0.5)


def hex_rgb(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def registry():
    """(name, category index) of every registered colormap, in byte-wise name order."""
    entries = [(n, CATEGORIES.index(c)) for c, names in NAMES.items() for n in names.split()]
    return sorted(entries, key=lambda e: e[0].encode())


def _matplotlib_table(name):
    import matplotlib
    import numpy as np

    cmap = matplotlib.colormaps[name]
    if cmap.N != 256:
        cmap = cmap.resampled(256)
    rgba = cmap(np.arange(256))
    return [tuple(unit_to_byte(float(v)) for v in row[:3]) for row in rgba]


def _colorcet_table(name):
    import colorcet

    return [hex_rgb(h) for h in colorcet.palette[name]]


def _cmocean_table(name):
    import cmocean  # noqa: F401  (registers nothing; the maps live in cmocean.cm)
    import numpy as np

    cmap = cmocean.cm.cmap_d[name]
    if cmap.N != 256:
        cmap = cmap.resampled(256)
    rgba = cmap(np.arange(256))
    return [tuple(unit_to_byte(float(v)) for v in row[:3]) for row in rgba]


def source_table(name):
    """The 256 (r, g, b) bytes of a registered (non-alias) colormap, read from its source."""
    if name.startswith("cet_"):
        return _colorcet_table(name[4:])
    if name.startswith("cmo_"):
        return _cmocean_table(name[4:])
    return _matplotlib_table(name)


def colormap_sources():
    """{name: table} for every registered name, aliases resolved to their target."""
    return {n: source_table(ALIASES.get(n, n)) for n, _ in registry()}


def palette_sources():
    """[(name, colors)] in registry order."""
    import colorcet

    out = []
    for name in PALETTE_ORDER:
        if name in SMALL_PALETTES:
            colors = [hex_rgb(h) for h in SMALL_PALETTES[name].split()]
        else:
            colors = [hex_rgb(h) for h in colorcet.palette[name[4:]]]
        out.append((name, colors))
    return out


def render():
    import colorcet
    import cmocean
    import matplotlib

    entries = registry()
    table_of = {}
    tables = []
    for name, _ in entries:
        key = ALIASES.get(name, name)
        if key not in table_of:
            table_of[key] = len(tables)
            tables.append(source_table(key))
    assert len(entries) == 127 and len(tables) == 122, (len(entries), len(tables))
    assert all(len(t) == 256 for t in tables)

    palettes = palette_sources()
    assert len(palettes) == 25

    def rows(colors):
        items = [f"{{{r}, {g}, {b}}}" for r, g, b in colors]
        return "\n".join("    " + ", ".join(items[i:i + 8]) + "," for i in range(0, len(items), 8))

    out = [
        "// Generated by tools/gen_colormaps.py; do not edit.",
        f"// Sources: matplotlib {matplotlib.__version__}, colorcet {colorcet.__version__}, "
        f"cmocean {getattr(cmocean, '__version__', '?')}.",
        '#include "color/registry_p.h"',
        "",
        "namespace corvane::color::detail {",
        "",
        "// clang-format off",
        f"const Rgb COLORMAP_DATA[{len(tables)}][256] = {{",
    ]
    names_by_table = {}
    for name, _ in entries:
        names_by_table.setdefault(table_of[ALIASES.get(name, name)], name)
    for i, t in enumerate(tables):
        out.append(f"  {{  // {i}: {names_by_table[i]}")
        out.append(rows(t))
        out.append("  },")
    out.append("};")
    out.append("")
    out.append(f"const ColormapEntry COLORMAPS[{len(entries)}] = {{")
    for name, cat in entries:
        out.append(f'    {{"{name}", {table_of[ALIASES.get(name, name)]}, {cat}}},')
    out.append("};")
    out.append("")
    flat = []
    index = []
    for name, colors in palettes:
        index.append((name, len(flat), len(colors)))
        flat.extend(colors)
    out.append(f"const Rgb PALETTE_DATA[{len(flat)}] = {{")
    out.append(rows(flat))
    out.append("};")
    out.append("")
    out.append(f"const PaletteEntry PALETTES[{len(index)}] = {{")
    for name, start, count in index:
        out.append(f'    {{"{name}", {start}, {count}}},')
    out.append("};")
    out.append("// clang-format on")
    out.append("")
    out.append("}  // namespace corvane::color::detail")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    args = parser.parse_args()
    text = render()
    if args.check:
        stale = not OUT.exists() or OUT.read_text() != text
        print(f"{OUT.name} is {'stale' if stale else 'up to date'}")
        return 1 if stale else 0
    OUT.write_text(text)
    print(f"wrote {OUT}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
