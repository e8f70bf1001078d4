"""The grid layout solver: tracks, spans, ratios, every band rectangle and argument errors."""
import math

import pytest

import _corvane_core as cc

ZERO = (0.0,) * 9


def cell(**bands):
    """A cell tuple from named band sizes (the rest 0), in the solver's field order."""
    names = ["title_h", "xlabel_h", "ylabel_w", "x_tick_h", "y_tick_w", "cbar_w", "cbar_h",
             "y_tick_min_w", "right_pad"]
    assert set(bands) <= set(names)
    return tuple(float(bands.get(n, 0.0)) for n in names)


def rect(r):
    return (r.x, r.y, r.w, r.h)


def cells_of(layout):
    return [rect(a.cell) for a in layout.axes]


# ---------------------------------------------------------------------------
# Page, margins, figure bands
# ---------------------------------------------------------------------------

def test_single_cell_fills_the_page_inside_the_margin():
    lay = cc.solve_layout(400, 300, 1, 1, [ZERO])
    (a,) = lay.axes
    assert rect(a.cell) == rect(a.plot) == (5, 5, 390, 290)
    assert rect(lay.suptitle) == (5, 5, 390, 0)
    assert rect(lay.legend) == (395, 5, 0, 290)


@pytest.mark.parametrize("nrows, ncols", [(0, 1), (1, 0), (0, 0)])
def test_zero_grid_size_counts_as_one(nrows, ncols):
    lay = cc.solve_layout(400, 300, nrows, ncols, [ZERO])
    assert cells_of(lay) == [(5, 5, 390, 290)]


def test_suptitle_and_legend_bands_shrink_the_grid():
    lay = cc.solve_layout(420, 330, 2, 2, [], outer_margin=10, suptitle_h=30, legend_w=100,
                          hspace=10, wspace=20)
    # inner 400 x 310; grid 300 wide (two 140 columns + 20), 280 high (two 135 rows + 10).
    assert cells_of(lay) == [(10, 40, 140, 135), (170, 40, 140, 135),
                             (10, 185, 140, 135), (170, 185, 140, 135)]
    assert rect(lay.suptitle) == (10, 10, 400, 30)
    assert rect(lay.legend) == (310, 40, 100, 280)


@pytest.mark.parametrize(
    "kwargs, expected_cell",
    [
        # Margins eat the page: the inner page and the plot clamp at 0.
        (dict(width=8, height=8), (5, 5, 0, 0)),
        (dict(width=math.nan, height=300), (5, 5, 0, 290)),
        # A suptitle taller than the page leaves a grid of height 0 below it.
        (dict(width=400, height=300, suptitle_h=500), (5, 505, 390, 0)),
        # Gaps larger than the page leave tracks of size 0.
        (dict(width=400, height=300, legend_w=math.inf), (5, 5, 0, 290)),
    ],
)
def test_sizes_that_do_not_fit_are_clamped_at_zero(kwargs, expected_cell):
    lay = cc.solve_layout(nrows=1, ncols=1, cells=[cell(title_h=10)], **kwargs)
    (a,) = lay.axes
    assert rect(a.cell) == expected_cell
    assert a.plot.w >= 0 and a.plot.h >= 0


# ---------------------------------------------------------------------------
# Tracks: gaps and ratios
# ---------------------------------------------------------------------------

def test_two_columns_with_a_gap():
    lay = cc.solve_layout(400, 300, 1, 2, [], wspace=10)
    assert cells_of(lay) == [(5, 5, 190, 290), (205, 5, 190, 290)]


def test_row_major_order_of_a_grid():
    lay = cc.solve_layout(310, 210, 2, 3, [], outer_margin=5, wspace=0, hspace=0)
    xs_ys = [(a.cell.x, a.cell.y) for a in lay.axes]
    assert xs_ys == [(5, 5), (105, 5), (205, 5), (5, 105), (105, 105), (205, 105)]


def test_ratios_split_the_free_length():
    lay = cc.solve_layout(400, 310, 2, 2, [], wspace=30, hspace=10, width_ratios=[1, 2],
                          height_ratios=[3, 1])
    # Free width 360 -> 120 + 240; free height 290 -> 217.5 + 72.5.
    assert cells_of(lay) == [(5, 5, 120, 217.5), (155, 5, 240, 217.5),
                             (5, 232.5, 120, 72.5), (155, 232.5, 240, 72.5)]


@pytest.mark.parametrize(
    "ratios", [[1, 0], [1, -1], [1, math.nan], [1, math.inf], [1, 2, 3], [2], []],
)
def test_unusable_ratios_give_equal_tracks(ratios):
    lay = cc.solve_layout(400, 300, 1, 2, [], wspace=10, width_ratios=ratios)
    assert cells_of(lay) == [(5, 5, 190, 290), (205, 5, 190, 290)]


def test_negative_gap_makes_tracks_overlap():
    lay = cc.solve_layout(400, 300, 1, 2, [], wspace=-10)
    assert cells_of(lay) == [(5, 5, 200, 290), (195, 5, 200, 290)]


# ---------------------------------------------------------------------------
# Spans
# ---------------------------------------------------------------------------

@pytest.mark.parametrize(
    "span, expected",
    [
        ((0, 0, 1, 2), (5, 5, 390, 140)),      # both columns and the gap between them
        ((0, 1, 2, 1), (205, 5, 190, 290)),    # both rows of the right column
        ((1, 0, 0, 1), (5, 155, 190, 140)),    # rowspan 0 covers one row
        ((0, 0, 0, 0), (5, 5, 190, 140)),      # both spans 0
        ((5, 5, 3, 3), (205, 155, 190, 140)),  # start outside: moved to the last cell
        ((1, 1, 9, 9), (205, 155, 190, 140)),  # run past the grid: cut at its edge
        ((0, 0, 2**64 - 1, 2**64 - 1), (5, 5, 390, 290)),  # no wrap-around on huge spans
    ],
)
def test_spans_are_clamped_into_the_grid(span, expected):
    lay = cc.solve_layout(400, 300, 2, 2, [], wspace=10, hspace=10, spans=[span])
    assert cells_of(lay) == [expected]


def test_spans_take_cells_in_list_order_and_may_overlap():
    spans = [(0, 0, 2, 2), (1, 1, 1, 1), (0, 0, 1, 1)]
    cells = [cell(title_h=1), cell(title_h=2)]
    lay = cc.solve_layout(400, 300, 2, 2, cells, spans=spans)
    assert [a.title.h for a in lay.axes] == [1, 2, 0]
    assert cells_of(lay)[0] == (5, 5, 390, 290)


def test_empty_spans_give_no_axes_and_none_gives_the_grid():
    assert cc.solve_layout(400, 300, 2, 3, [], spans=[]).axes == []
    assert len(cc.solve_layout(400, 300, 2, 3, [], spans=None).axes) == 6


def test_cells_beyond_the_grid_are_ignored():
    lay = cc.solve_layout(400, 300, 1, 1, [ZERO, cell(title_h=50)])
    assert len(lay.axes) == 1 and lay.axes[0].title.h == 0


# ---------------------------------------------------------------------------
# Bands inside one cell
# ---------------------------------------------------------------------------

BANDS = dict(title_h=20, xlabel_h=15, ylabel_w=12, x_tick_h=10, y_tick_w=25, right_pad=4)


@pytest.mark.parametrize(
    "extra, plot, cbar",
    [
        # Vertical colorbar of the cell's full height at its right edge.
        (dict(cbar_w=20), (42, 25, 329, 245), (375, 5, 20, 290)),
        # No colorbar: a zero-width band at the cell's right edge.
        (dict(), (42, 25, 349, 245), (395, 5, 0, 290)),
        # Horizontal colorbar below the x label band, as wide as the plot.
        (dict(cbar_h=20), (42, 25, 349, 225), (42, 275, 349, 20)),
        # Both given: both are subtracted, the horizontal one is drawn.
        (dict(cbar_w=20, cbar_h=20), (42, 25, 329, 225), (42, 275, 329, 20)),
        # cbar_h NaN does not select the horizontal band.
        (dict(cbar_w=20, cbar_h=math.nan), (42, 25, 329, 0), (375, 5, 20, 290)),
    ],
)
def test_band_rectangles_of_one_cell(extra, plot, cbar):
    lay = cc.solve_layout(400, 300, 1, 1, [cell(**BANDS, **extra)])
    a = lay.axes[0]
    px, py, pw, ph = plot
    assert rect(a.cell) == (5, 5, 390, 290)
    assert rect(a.plot) == plot
    assert rect(a.cbar) == cbar
    assert rect(a.title) == (5, 5, 390, 20)
    assert rect(a.ylabel) == (5, 5, 12, 290)
    assert rect(a.y_tick) == (17, py, 25, ph)
    assert rect(a.x_tick) == (px, py + ph, pw, 10)
    assert rect(a.xlabel) == (px, py + ph + 10, pw, 15)


@pytest.mark.parametrize(
    "y_tick_w, y_tick_min_w, plot_x",
    [(10, 30, 40), (30, 10, 40), (10, math.nan, 20), (10, 0, 20)],
)
def test_minimum_y_tick_gutter(y_tick_w, y_tick_min_w, plot_x):
    c = cell(ylabel_w=5, y_tick_w=y_tick_w, y_tick_min_w=y_tick_min_w)
    a = cc.solve_layout(400, 300, 1, 1, [c]).axes[0]
    assert a.plot.x == plot_x
    assert rect(a.y_tick) == (10, 5, y_tick_w, 290)


def test_bands_larger_than_the_cell_keep_their_sizes_and_the_plot_clamps():
    c = cell(title_h=500, ylabel_w=300, y_tick_w=200, cbar_w=-7)
    a = cc.solve_layout(400, 300, 1, 1, [c]).axes[0]
    assert (a.plot.w, a.plot.h) == (0, 0)
    assert a.title.h == 500 and a.ylabel.w == 300 and a.y_tick.w == 200
    assert (a.y_tick.h, a.x_tick.w) == (0, 0)
    assert rect(a.cbar) == (402, 5, -7, 290)


def test_missing_cells_are_all_zero_bands():
    lay = cc.solve_layout(400, 300, 1, 2, [cell(title_h=10)], wspace=10)
    first, second = lay.axes
    assert first.plot.y == 15
    assert rect(second.plot) == rect(second.cell)


# ---------------------------------------------------------------------------
# Argument errors
# ---------------------------------------------------------------------------

@pytest.mark.parametrize(
    "kwargs, error, message",
    [
        (dict(cells=[(0.0,) * 7]), ValueError,
         "expected tuple of length 9, but got tuple of length 7"),
        (dict(cells=[ZERO + (0.0,)]), ValueError,
         "expected tuple of length 9, but got tuple of length 10"),
        (dict(cells=[], spans=[(0, 0, 1)]), ValueError,
         "expected tuple of length 4, but got tuple of length 3"),
        (dict(cells=[list(ZERO)]), TypeError, "argument 'cells'"),
        (dict(cells="abc"), TypeError, "argument 'cells': expected a sequence, got str"),
        (dict(cells=5), TypeError, "argument 'cells'"),
        (dict(cells=[("x",) + ZERO[1:]]), TypeError, "argument 'cells'"),
        (dict(cells=[], spans="0011"), TypeError, "argument 'spans'"),
        (dict(cells=[], spans=[(0, 0, 1.5, 1)]), TypeError, "argument 'spans'"),
        (dict(cells=[], spans=[(0, -1, 1, 1)]), OverflowError, "out of range"),
        (dict(cells=[], nrows=-1), OverflowError, "out of range"),
        (dict(cells=[], ncols=2**64), OverflowError, "out of range"),
        (dict(cells=[], width="wide"), TypeError, "argument 'width'"),
        (dict(cells=[], width_ratios=["a"]), TypeError, "argument 'width_ratios'"),
        (dict(cells=[], height_ratios="12"), TypeError, "argument 'height_ratios'"),
    ],
)
def test_argument_errors(kwargs, error, message):
    args = dict(width=400, height=300, nrows=1, ncols=1)
    args.update(kwargs)
    with pytest.raises(error, match=message.replace("(", r"\(")):
        cc.solve_layout(**args)


def test_missing_required_argument():
    with pytest.raises(TypeError):
        cc.solve_layout(400, 300, 1, 1)


@pytest.mark.parametrize("nrows, ncols, spans", [(10**6, 10**6, None), (2**40, 1, []),
                                                (1, 2**63, [(0, 0, 1, 1)])])
def test_a_huge_grid_fails_cleanly_instead_of_exhausting_memory(nrows, ncols, spans):
    with pytest.raises(MemoryError, match=r"solve_layout would allocate .* grid .*limit 4 GB"):
        cc.solve_layout(400, 300, nrows, ncols, [], spans=spans)


def test_a_large_but_reasonable_grid_is_solved():
    lay = cc.solve_layout(1000, 1000, 100, 100, [], outer_margin=0)
    assert len(lay.axes) == 10000
    assert rect(lay.axes[-1].cell) == pytest.approx((990, 990, 10, 10))
