// The one-pass figure layout solver: shared row and column tracks, then each cell's bands.
#include <algorithm>
#include <cmath>

#include <string>

#include "core/errors.h"
#include "layout/layout.h"

namespace corvane::layout {

namespace {

// max(v, 0) that also maps NaN to 0, so a nonsense size never propagates into the rectangles.
double clamp0(double v) {
  return v > 0.0 ? v : 0.0;
}

// True only when ratios are present, there is exactly one per track and each is finite and above
// zero; a single bad entry, or two ratios for three columns, sends every track back to equal
// weights.
bool usable_ratios(const std::optional<std::vector<double>>& ratios, std::size_t n) {
  if (!ratios || ratios->size() != n) return false;
  return std::all_of(ratios->begin(), ratios->end(),
                     [](double r) { return std::isfinite(r) && r > 0.0; });
}

// Half-open track ranges [r0, r1) and [c0, c1) choose the cells; the cell runs from the start of
// its first track to the end of its last, so gaps between spanned tracks are inside it. With
// tracks at 0 and 103.3, each 93.3 wide, a span of both gives a width of 196.7.
AxesLayout place(const FigureSpec& spec, const Tracks& cols, const Tracks& rows, double top0,
                 std::size_t r0, std::size_t r1, std::size_t c0, std::size_t c1,
                 const CellSpec& b) {
  const double m = spec.outer_margin;
  const double cx = m + cols.start[c0];
  // Row starts are relative to the first row, so top0 (margin plus suptitle band) places them on
  // the page, just as the margin does for columns.
  const double cy = rows.start[r0] + top0;
  const double cw = clamp0(cols.start[c1 - 1] + cols.size[c1 - 1] - cols.start[c0]);
  const double ch = clamp0(rows.start[r1 - 1] + rows.size[r1 - 1] - rows.start[r0]);

  const double lx = cx + b.ylabel_w;
  // The plot's left edge clears the y label band and then the wider of y_tick_w and y_tick_min_w.
  // With y_tick_w 10 and y_tick_min_w 25 the gutter is 10 + 15 = 25.
  const double px = lx + b.y_tick_w + clamp0(b.y_tick_min_w - b.y_tick_w);
  const double py = cy + b.title_h;
  // The plot's height is what remains between the title band and the bands stacked under it; when
  // those bands are taller than the cell, it clamps to 0 rather than going negative.
  const double ph = clamp0((cy + ch - b.xlabel_h - b.x_tick_h - b.cbar_h) - py);
  const double pb = py + ph;
  // Both cbar_w and right_pad are taken from the plot's width, whichever colorbar band is chosen.
  const double pw = clamp0((cx + cw - b.cbar_w - b.right_pad) - px);

  AxesLayout a;
  a.cell = {cx, cy, cw, ch};
  a.plot = {px, py, pw, ph};
  a.title = {cx, cy, cw, b.title_h};
  // Below the plot come the x tick strip, then the x label band, then any horizontal colorbar.
  a.xlabel = {px, pb + b.x_tick_h, pw, b.xlabel_h};
  a.ylabel = {cx, cy, b.ylabel_w, ch};
  a.x_tick = {px, pb, pw, b.x_tick_h};
  a.y_tick = {lx, py, b.y_tick_w, ph};
  // A horizontal colorbar matches the plot's width under the x label band; otherwise the band sits
  // at the cell's right edge with the cell's full height, and it has zero width when cbar_w is 0.
  if (b.cbar_h > 0.0) {
    a.cbar = {px, pb + b.x_tick_h + b.xlabel_h, pw, b.cbar_h};
  } else {
    a.cbar = {cx + cw - b.cbar_w, cy, b.cbar_w, ch};
  }
  return a;
}

}  // namespace

Tracks tracks(std::size_t n, const std::optional<std::vector<double>>& ratios, double avail,
              double gap) {
  const bool weighted = usable_ratios(ratios, n);
  double total = 0.0;
  for (std::size_t i = 0; i < n; ++i) total += weighted ? (*ratios)[i] : 1.0;
  // The gaps are taken first and the rest is shared out. Three tracks in 300 with gap 10 leave
  // 280, so each is 93.33 wide and they start at 0, 103.33 and 206.67. If the gaps use up all the
  // space, sizes become 0 but starts still advance by gap.
  const double free = clamp0(avail - static_cast<double>(n - 1) * gap);

  Tracks t;
  t.size.resize(n);
  t.start.resize(n);
  double at = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double weight = weighted ? (*ratios)[i] : 1.0;
    // With ratios {1, 3} and 200 free, the sizes are 50 and 150.
    t.size[i] = weight * free / total;
    t.start[i] = at;
    at += t.size[i] + gap;
  }
  return t;
}

Layout solve_layout(const FigureSpec& spec) {
  const double m = spec.outer_margin;
  const double inner_w = clamp0(spec.width - 2.0 * m);
  const double inner_h = clamp0(spec.height - 2.0 * m);
  // Zero rows or columns count as one, so each track list has an entry and nr - 1 and nc - 1 below
  // cannot wrap.
  const std::size_t nr = static_cast<std::size_t>(std::max<std::uint64_t>(spec.nrows, 1));
  const std::size_t nc = static_cast<std::size_t>(std::max<std::uint64_t>(spec.ncols, 1));
  const double grid_h = clamp0(inner_h - spec.suptitle_h);

  // The grid size comes straight from the caller: a huge one must fail cleanly, not exhaust
  // memory (counted in f64, so the product cannot wrap).
  const double placements = spec.spans ? static_cast<double>(spec.spans->size())
                                       : static_cast<double>(nr) * static_cast<double>(nc);
  check_alloc("solve_layout", std::to_string(nr) + " x " + std::to_string(nc) + " grid",
              (static_cast<double>(nr) + static_cast<double>(nc)) * 2.0 * sizeof(double) +
                  placements * sizeof(AxesLayout),
              "reduce the number of rows or columns");

  // The tracks are solved once and shared by every axes, so the cells of a row or a column line
  // up. Columns split the width that the legend band leaves; rows split the height below the
  // suptitle.
  const Tracks cols = tracks(nc, spec.width_ratios, clamp0(inner_w - spec.legend_w), spec.wspace);
  const Tracks rows = tracks(nr, spec.height_ratios, grid_h, spec.hspace);
  const double top0 = m + spec.suptitle_h;

  // A static empty spec lets cell_at return a reference for axes that have no CellSpec; they get
  // no bands.
  static const CellSpec EMPTY{};
  auto cell_at = [&](std::size_t k) -> const CellSpec& {
    return k < spec.cells.size() ? spec.cells[k] : EMPTY;
  };

  Layout out;
  if (spec.spans) {
    out.axes.reserve(spec.spans->size());
    for (std::size_t k = 0; k < spec.spans->size(); ++k) {
      const Span& s = (*spec.spans)[k];
      // Clamped into the grid in 64 bits, so a huge start or span cannot wrap around.
      const std::uint64_t r0 = std::min<std::uint64_t>(s.row, nr - 1);
      const std::uint64_t c0 = std::min<std::uint64_t>(s.col, nc - 1);
      // For example, row 5 in a 3-row grid clamps to r0 = 2, and rowspan 4 from r0 = 1 is cut to
      // 2, giving r1 = 3. A rowspan of 0 counts as 1.
      const std::uint64_t r1 =
          r0 + std::min<std::uint64_t>(std::max<std::uint64_t>(s.rowspan, 1), nr - r0);
      const std::uint64_t c1 =
          c0 + std::min<std::uint64_t>(std::max<std::uint64_t>(s.colspan, 1), nc - c0);
      out.axes.push_back(place(spec, cols, rows, top0, r0, r1, c0, c1, cell_at(k)));
    }
  } else {
    out.axes.reserve(nr * nc);
    for (std::size_t r = 0; r < nr; ++r) {
      for (std::size_t c = 0; c < nc; ++c) {
        // Row-major numbering r * nc + c matches the order of axes, so cells[k] goes with the k-th
        // axes.
        out.axes.push_back(place(spec, cols, rows, top0, r, r + 1, c, c + 1, cell_at(r * nc + c)));
      }
    }
  }
  out.suptitle = {m, m, inner_w, spec.suptitle_h};
  // The legend sits at the right edge of the inner area and starts at top0, so it runs beside the
  // grid rows and not beside the suptitle.
  out.legend = {m + inner_w - spec.legend_w, top0, spec.legend_w, grid_h};
  return out;
}

}  // namespace corvane::layout
