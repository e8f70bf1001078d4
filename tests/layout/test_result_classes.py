"""Rect, AxesLayout and Layout: read-only snapshots with fresh copies and Rect's repr."""
import gc
import math

import pytest

import _corvane_core as cc

FIELDS = ["cell", "plot", "title", "xlabel", "ylabel", "x_tick", "y_tick", "cbar"]


@pytest.fixture
def layout():
    c = (10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 0.0, 0.0, 5.0)
    return cc.solve_layout(800, 600, 1, 2, [c, c], wspace=10, suptitle_h=15, legend_w=40)


def with_title_h(value):
    """A Rect whose h is `value` (the title band keeps the caller's size as given)."""
    c = (value,) + (0.0,) * 8
    return cc.solve_layout(400, 300, 1, 1, [c]).axes[0].title


def test_rect_properties_and_derived_edges(layout):
    r = layout.axes[1].plot
    assert (r.x1, r.y1) == (r.x + r.w, r.y + r.h)
    assert all(type(getattr(r, n)) is float for n in ["x", "y", "w", "h", "x1", "y1"])


@pytest.mark.parametrize(
    "h, text",
    [
        (0.0, "Rect(x=5.00, y=5.00, w=390.00, h=0.00)"),
        (12.5, "Rect(x=5.00, y=5.00, w=390.00, h=12.50)"),
        (0.125, "Rect(x=5.00, y=5.00, w=390.00, h=0.12)"),  # exact tie: to even
        (2.675, "Rect(x=5.00, y=5.00, w=390.00, h=2.67)"),  # binary value below the tie
        (-0.0, "Rect(x=5.00, y=5.00, w=390.00, h=-0.00)"),
        (-0.001, "Rect(x=5.00, y=5.00, w=390.00, h=-0.00)"),
        (math.nan, "Rect(x=5.00, y=5.00, w=390.00, h=NaN)"),
        (math.inf, "Rect(x=5.00, y=5.00, w=390.00, h=inf)"),
        (-math.inf, "Rect(x=5.00, y=5.00, w=390.00, h=-inf)"),
        (1e20, "Rect(x=5.00, y=5.00, w=390.00, h=100000000000000000000.00)"),
    ],
)
def test_rect_repr(h, text):
    assert repr(with_title_h(h)) == text


def test_classes_cannot_be_constructed():
    for cls in (cc.Rect, cc.AxesLayout, cc.Layout):
        with pytest.raises(TypeError):
            cls()
        with pytest.raises(TypeError):
            cls.__new__(cls)


def test_properties_are_read_only(layout):
    a = layout.axes[0]
    for obj, name in [(a.plot, "x"), (a.plot, "x1"), (a, "plot"), (layout, "axes"),
                      (layout, "legend")]:
        with pytest.raises(AttributeError):
            setattr(obj, name, 1.0)


def test_every_read_returns_a_fresh_copy(layout):
    assert layout.axes is not layout.axes
    assert layout.axes[0] is not layout.axes[0]
    a = layout.axes[0]
    assert a.plot is not a.plot
    assert layout.suptitle is not layout.suptitle
    # Mutating the returned list changes nothing inside the layout.
    axes = layout.axes
    axes.clear()
    assert len(layout.axes) == 2


def test_axes_layout_exposes_eight_rects_in_order(layout):
    names = [n for n in vars(cc.AxesLayout) if not n.startswith("__")]
    assert names == FIELDS
    a = layout.axes[0]
    assert all(isinstance(getattr(a, n), cc.Rect) for n in FIELDS)
    assert [n for n in vars(cc.Layout) if not n.startswith("__")] == ["axes", "suptitle",
                                                                       "legend"]
    assert [n for n in vars(cc.Rect) if not n.startswith("__")] == ["x", "y", "w", "h", "x1",
                                                                     "y1"]


def test_results_outlive_their_parents():
    lay = cc.solve_layout(400, 300, 2, 2, [])
    axes = lay.axes
    plot = axes[3].plot
    del lay, axes
    gc.collect()
    assert (plot.x, plot.y) == (200, 150)


def test_class_and_property_docs():
    assert cc.Rect.__doc__ == (
        "An axis-aligned rectangle `(x, y, w, h)` returned by [`solve_layout`].")
    assert cc.AxesLayout.__doc__ == "Computed rectangles for one axes."
    assert cc.Layout.__doc__ == "The full solved figure layout."
    assert cc.Rect.x.__doc__ in ("", None)
    assert cc.Layout.axes.__doc__ in ("", None)
    assert cc.Rect.__module__ == "_corvane_core"


@pytest.mark.parametrize(
    "fn, text",
    [
        (cc.solve_layout,
         "(width, height, nrows, ncols, cells, outer_margin=5.0, hspace=0.0, wspace=0.0, "
         "suptitle_h=0.0, legend_w=0.0, spans=None, width_ratios=None, height_ratios=None)"),
        (cc.nice_ticks, "(vmin, vmax, max_ticks=7)"),
        (cc.cube_screen_bbox, "(elev, azim)"),
        (cc.project3d, "(xs, ys, zs, elev, azim, xmin, xspan, ymin, yspan, zmin, zspan, ccx, "
                       "ccy, scx, scy, scale)"),
    ],
)
def test_signatures(fn, text):
    import inspect

    assert str(inspect.signature(fn)) == text
