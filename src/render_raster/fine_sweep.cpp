// Rasterization of dense strokes on a grid of sub-pixel cells, each with its own winding rule.
//
// The stroker's outline of a line that turns back on itself overlaps itself. Summing the signed
// coverage of all overlapping pieces within a pixel before applying the non-zero rule (as the
// scanline rasterizer does) counts a pixel half covered twice as fully covered, so such lines
// come out visibly too heavy. Here every pixel is split into FINE_X × FINE_Y cells; each cell
// gets its exact area coverage from the edges that cross it and the non-zero rule is applied per
// cell, so overlaps only err inside cells that hold the border of one piece and the inside of
// another, a sixteenth of a pixel at most. The cells are accumulated densely, one pixel row at a
// time, so no cell list is ever sorted.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/pool.h"
#include "raster_p.h"

namespace corvane::raster {

namespace {

constexpr int SUB_SHIFT = 8;  // fixed-point sub-cell precision: 1/256 of a cell
constexpr int SUB_ONE = 1 << SUB_SHIFT;
constexpr int PREFETCH_ROWS = 2;  // pixel rows ahead of a steep edge whose cells are fetched
constexpr int BLOCK_CELLS = 64;   // columns per bit of a row's touched-block mask
constexpr int BLOCK_PIXELS = BLOCK_CELLS / FINE_X;
static_assert(BLOCK_CELLS % FINE_X == 0, "blocks hold whole pixels");

// The window of cell columns kept for a strip when the outline's chunks are narrow: small
// enough that a strip's window stays in the second-level cache, where a strip of whole page
// rows (megabytes) is evicted between the edges that fill a cell and the sweep that reads it.
constexpr int WINDOW_BLOCKS = 8;  // a power of two, at most 64 (one mask word per row)
constexpr int WINDOW_CELLS = WINDOW_BLOCKS * BLOCK_CELLS;
constexpr int WINDOW_PIXELS = WINDOW_CELLS / FINE_X;
// The widest chunk reach the window takes: after the window moves up to a chunk's block, the
// chunk's cells (up to one pixel right of its reach) must lie within it.
constexpr std::uint32_t WINDOW_REACH = WINDOW_PIXELS - BLOCK_PIXELS - 2;
static_assert((WINDOW_BLOCKS & (WINDOW_BLOCKS - 1)) == 0 && WINDOW_BLOCKS <= 64);

// ----------------------------------------------------------------------------
// Cell accumulation
// ----------------------------------------------------------------------------

// p / d rounded towards minus infinity, and the remainder that goes with it (0 <= rem < d for
// d > 0): the steps by which an edge's run is shared out between the cells it crosses.
struct FloorDiv {
  std::int64_t quot, rem;
};

// One step of an edge's run shared out between cells: `lift`, plus one whenever the running
// remainder `mod` (kept negative) reaches zero. Without a branch: which way it goes follows no
// pattern the processor could predict.
inline std::int64_t next_share(std::int64_t lift, std::int64_t rem, std::int64_t d,
                               std::int64_t& mod) {
  mod += rem;
  const std::int64_t carry = ~(mod >> 63);  // all ones when mod >= 0
  mod -= d & carry;
  return lift + (carry & 1);
}

inline FloorDiv floor_div(std::int64_t p, std::int64_t d) {
  FloorDiv r{p / d, p % d};
  if (r.rem < 0) {
    --r.quot;
    r.rem += d;
  }
  return r;
}

// Signed coverage of the FINE_Y cells of one cell column within a pixel row: `cover` is the
// height the edges cross in a cell (in 1/256 of a cell), `area` twice the area they leave to
// their left times 256. Kept together so an edge crossing a pixel row touches one cache line.
// Sums wrap like the rasterizer's.
struct Column {
  std::int32_t cover[FINE_Y] = {};
  std::int32_t area[FINE_Y] = {};
};

// Adds edges to the cells of a strip: the grid's layout copied out of it, so that stores to
// the cells and their masks do not make the compiler reload it.
struct CellWriter {
  Column* columns;
  std::uint64_t* touched;  // per pixel row, a bit per block of BLOCK_CELLS columns
  std::size_t stride;      // columns kept per pixel row
  std::size_t ring;        // a column's place in its row is its index & ring
  std::size_t words;       // mask words per pixel row

  Column& at(unsigned row, int ex) {
    return columns[row * stride + (static_cast<std::size_t>(ex) & ring)];
  }

  // Adds to cell (ex, ey), ey counted in cell rows from the strip's top.
  void add(int ey, int ex, int delta, int area) {
    // Both are never negative; unsigned division is a shift.
    const unsigned row = static_cast<unsigned>(ey) / FINE_Y,
                   sub = static_cast<unsigned>(ey) % FINE_Y;
    Column& c = at(row, ex);
    c.cover[sub] = wrapping_add(c.cover[sub], delta);
    c.area[sub] = wrapping_add(c.area[sub], area);
    touch(row, ex);
  }

  static std::int32_t wrapping_add(std::int32_t a, int b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  }

  void touch(unsigned row, int ex) {
    const std::size_t block = (static_cast<std::size_t>(ex) & ring) / BLOCK_CELLS;
    touched[row * words + block / 64] |= std::uint64_t{1} << (block % 64);
  }

  // A steep edge's pass through all FINE_Y cell rows of pixel row `row` within the one cell
  // column `ex`: `fx0` .. `fx3` are the sums of the edge's x fractions at the top and bottom of
  // cell rows 0 .. 3, `full` the signed height of a cell row. The same sums as FINE_Y calls of
  // `add`. (The sums come in registers: read back from an array just written, they would wait
  // for the stores to drain.)
  void add_pixel_row(unsigned row, int ex, int fx0, int fx1, int fx2, int fx3, int full) {
    static_assert(FINE_Y == 4, "one sum per cell row");
    Column& c = at(row, ex);
    for (int k = 0; k < FINE_Y; ++k) c.cover[k] = wrapping_add(c.cover[k], full);
    c.area[0] = wrapping_add(c.area[0], fx0 * full);
    c.area[1] = wrapping_add(c.area[1], fx1 * full);
    c.area[2] = wrapping_add(c.area[2], fx2 * full);
    c.area[3] = wrapping_add(c.area[3], fx3 * full);
    touch(row, ex);
  }

  // The part of an edge within cell row `ey`, from (x1, y1) down to (x2, y2), with y relative
  // to the row (0 .. SUB_ONE, y1 <= y2) and x in fixed point; its covers and areas count
  // `sign` times (-1 for an edge that runs up).
  void hline(int ey, std::int64_t x1, int y1, std::int64_t x2, int y2, int sign) {
    if (y1 == y2) return;  // horizontal: crosses no height
    const int ex1 = static_cast<int>(x1 >> SUB_SHIFT), ex2 = static_cast<int>(x2 >> SUB_SHIFT);
    const int fx1 = static_cast<int>(x1 & (SUB_ONE - 1)),
              fx2 = static_cast<int>(x2 & (SUB_ONE - 1));
    if (ex1 == ex2) {
      const int delta = (y2 - y1) * sign;
      add(ey, ex1, delta, (fx1 + fx2) * delta);
      return;
    }
    // Crosses several cells: split the height between them in proportion to the x run.
    std::int64_t p = static_cast<std::int64_t>(SUB_ONE - fx1) * (y2 - y1);
    int first = SUB_ONE, incr = 1;
    std::int64_t dx = x2 - x1;
    if (dx < 0) {
      p = static_cast<std::int64_t>(fx1) * (y2 - y1);
      first = 0;
      incr = -1;
      dx = -dx;
    }
    auto [delta, mod] = floor_div(p, dx);
    add(ey, ex1, static_cast<int>(delta) * sign, (fx1 + first) * static_cast<int>(delta) * sign);
    int ex = ex1 + incr;
    int y = y1 + static_cast<int>(delta);
    if (ex != ex2) {
      p = static_cast<std::int64_t>(SUB_ONE) * (y2 - y + delta);
      const auto [lift, rem] = floor_div(p, dx);
      mod -= dx;
      while (ex != ex2) {
        delta = next_share(lift, rem, dx, mod);
        add(ey, ex, static_cast<int>(delta) * sign, SUB_ONE * static_cast<int>(delta) * sign);
        y += static_cast<int>(delta);
        ex += incr;
      }
    }
    const int last = (y2 - y) * sign;
    add(ey, ex2, last, (fx2 + SUB_ONE - first) * last);
  }

  // An edge within the strip in fixed point, from (xa, ya) down to (xb, yb) (ya <= yb): x in
  // cells, y in cell rows from the strip's top; its covers and areas count `sign` times.
  // Every edge is added from its top down: the same work whichever way it runs, so the way a
  // noisy line's edges alternate predicts no branch. Where it crosses the boundaries between
  // cell rows is computed from its end points for each boundary, rounded to the nearest: the
  // pieces of neighbouring rows meet, and no step waits on the last.
  void line(std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb, int sign) {
    const int ey1 = static_cast<int>(ya >> SUB_SHIFT), ey2 = static_cast<int>(yb >> SUB_SHIFT);
    const int fy1 = static_cast<int>(ya & (SUB_ONE - 1)),
              fy2 = static_cast<int>(yb & (SUB_ONE - 1));
    if (ey1 == ey2) {
      hline(ey1, xa, fy1, xb, fy2, sign);
      return;
    }
    // x at the top of cell row e: within [xa, xb] either way round (the product never
    // passes the run, and the cells are at most 2^26 fixed-point units across).
    const double slope = static_cast<double>(xb - xa) / static_cast<double>(yb - ya);
    // Runs are at most 2^26 across: shifted by BIAS they are positive (truncation floors them)
    // and still fit 32 bits.
    constexpr std::int64_t BIAS = std::int64_t{1} << 27;
    constexpr double ROUND = 0.5 + BIAS;
    const auto cross = [&](int e) {
      const double run = static_cast<double>(static_cast<std::int64_t>(e) * SUB_ONE - ya) * slope;
      return xa + (static_cast<std::int64_t>(run + ROUND) - BIAS);
    };
    const int full = SUB_ONE * sign;
    // The edge within whole cell row e, from x_from down to x_to.
    const auto cell_row = [&](int e, std::int64_t x_from, std::int64_t x_to) {
      if ((x_from >> SUB_SHIFT) == (x_to >> SUB_SHIFT)) {
        const int fx = static_cast<int>((x_from & (SUB_ONE - 1)) + (x_to & (SUB_ONE - 1)));
        add(e, static_cast<int>(x_from >> SUB_SHIFT), full, fx * full);
      } else {
        hline(e, x_from, 0, x_to, SUB_ONE, sign);
      }
    };
    std::int64_t x_from = cross(ey1 + 1);
    hline(ey1, xa, fy1, x_from, SUB_ONE, sign);
    int ey = ey1 + 1;
    // Cell rows up to the next pixel row.
    for (; ey < ey2 && ey % FINE_Y != 0; ++ey) {
      const std::int64_t x_to = cross(ey + 1);
      cell_row(ey, x_from, x_to);
      x_from = x_to;
    }
    // The edge across the FINE_Y cell rows of a pixel row from cell row e on, entering at
    // `from`, crossing the cell rows' boundaries at c1 .. c3 and leaving at c4, a cell row at a
    // time.
    const auto pixel_row = [&](int e, std::int64_t from, std::int64_t c1, std::int64_t c2,
                               std::int64_t c3, std::int64_t c4) {
      cell_row(e, from, c1);
      cell_row(e + 1, c1, c2);
      cell_row(e + 2, c2, c3);
      cell_row(e + 3, c3, c4);
    };
    // Whole pixel rows; a steep edge mostly stays in one cell column across one. Its cells
    // there are added together.
    static_assert(FINE_Y == 4, "four crossings per pixel row");
    // The cells the edge meets a few pixel rows on come from the second-level cache; asked
    // for early, they arrive while this row is added. (An address past the strip is only a
    // hint, never read.)
    const auto prefetch = [&](const Column& c) {
      const std::intptr_t ahead = PREFETCH_ROWS * static_cast<std::intptr_t>(stride) *
                                  static_cast<std::intptr_t>(sizeof(Column));
      __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::intptr_t>(&c) + ahead),
                         1);
    };
#if defined(__SSE2__)
    // The four crossings of a pixel row at once, as `cross` computes each (the same
    // operations on the same values), in 32-bit lanes from there on.
    const __m128d slopes = _mm_set1_pd(slope), rounding = _mm_set1_pd(ROUND);
    const __m128d down12 = _mm_setr_pd(SUB_ONE, 2 * SUB_ONE),
                  down34 = _mm_setr_pd(3 * SUB_ONE, 4 * SUB_ONE);
    const __m128i origin = _mm_set1_epi32(static_cast<int>(xa - BIAS));
    const __m128i fraction = _mm_set1_epi32(SUB_ONE - 1);
    const __m128i covers = _mm_set1_epi32(full);
    const __m128i negate = _mm_set1_epi32(sign < 0 ? -1 : 0);
    for (; ey2 - ey >= FINE_Y; ey += FINE_Y) {
      const __m128d top =
          _mm_set1_pd(static_cast<double>(static_cast<std::int64_t>(ey) * SUB_ONE - ya));
      const __m128i t12 =
          _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_add_pd(top, down12), slopes), rounding));
      const __m128i t34 =
          _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_add_pd(top, down34), slopes), rounding));
      const __m128i c = _mm_add_epi32(_mm_unpacklo_epi64(t12, t34), origin);
      const int c4 = _mm_cvtsi128_si32(_mm_shuffle_epi32(c, 3));
      const int from = static_cast<int>(x_from);
      if ((from >> SUB_SHIFT) == (c4 >> SUB_SHIFT)) {
        const unsigned row = static_cast<unsigned>(ey) / FINE_Y;
        Column& col = at(row, from >> SUB_SHIFT);
        prefetch(col);
        // Each cell row's x fractions at its top and bottom, times the signed height.
        const __m128i tops = _mm_or_si128(_mm_slli_si128(c, 4), _mm_cvtsi32_si128(from));
        const __m128i sums =
            _mm_add_epi32(_mm_and_si128(tops, fraction), _mm_and_si128(c, fraction));
        const __m128i areas =
            _mm_sub_epi32(_mm_xor_si128(_mm_slli_epi32(sums, SUB_SHIFT), negate), negate);
        __m128i* cells = reinterpret_cast<__m128i*>(&col);
        _mm_storeu_si128(cells, _mm_add_epi32(_mm_loadu_si128(cells), covers));
        _mm_storeu_si128(cells + 1, _mm_add_epi32(_mm_loadu_si128(cells + 1), areas));
        touch(row, from >> SUB_SHIFT);
      } else {
        const std::int64_t c1 = _mm_cvtsi128_si32(c),
                           c2 = _mm_cvtsi128_si32(_mm_shuffle_epi32(c, 1)),
                           c3 = _mm_cvtsi128_si32(_mm_shuffle_epi32(c, 2));
        pixel_row(ey, x_from, c1, c2, c3, c4);
      }
      x_from = c4;
    }
#else
    for (; ey2 - ey >= FINE_Y; ey += FINE_Y) {
      const std::int64_t c1 = cross(ey + 1), c2 = cross(ey + 2), c3 = cross(ey + 3),
                         c4 = cross(ey + 4);
      if ((x_from >> SUB_SHIFT) == (c4 >> SUB_SHIFT)) {
        const auto frac = [](std::int64_t x) { return static_cast<int>(x & (SUB_ONE - 1)); };
        const unsigned row = static_cast<unsigned>(ey) / FINE_Y;
        const int ex = static_cast<int>(x_from >> SUB_SHIFT);
        prefetch(at(row, ex));
        add_pixel_row(row, ex, frac(x_from) + frac(c1), frac(c1) + frac(c2), frac(c2) + frac(c3),
                      frac(c3) + frac(c4), full);
      } else {
        pixel_row(ey, x_from, c1, c2, c3, c4);
      }
      x_from = c4;
    }
#endif
    for (; ey < ey2; ++ey) {
      const std::int64_t x_to = cross(ey + 1);
      cell_row(ey, x_from, x_to);
      x_from = x_to;
    }
    hline(ey2, x_from, 0, xb, fy2, sign);
  }
};

// The cells of a strip of pixel rows across a page (plus one column for edges on its right
// border), or of a window of WINDOW_CELLS columns of them (column c kept at c mod
// WINDOW_CELLS), with a mask per pixel row of the blocks it touched. Left all zero after
// every sweep, so one per thread serves every render.
struct FineGrid {
  std::vector<Column> columns;
  std::vector<std::uint64_t> touched;  // per pixel row, a bit per block of BLOCK_CELLS columns
  std::vector<std::uint16_t> sums;     // per pixel, the alpha of its FINE_X × FINE_Y cells
  std::vector<std::uint64_t> inked;    // a bit per block of BLOCK_PIXELS pixels with any sum
  std::vector<std::uint8_t> covers;
  // The running covers of each pixel row of a strip kept in a window, between its sweeps.
  struct Winding {
    std::int64_t cover[FINE_Y] = {};
    bool open = false;  // some cover is not zero
  };
  std::vector<Winding> windings;
  // Not int: the cells' sums are, and stores to them would make the compiler reload these.
  std::size_t stride = 0;  // columns kept per pixel row
  std::size_t ring = 0;    // a column's place in its row is its index & ring
  std::size_t words = 0;   // mask words per pixel row
  int page_columns = 0;    // columns of a whole page row, the border's included

  // Sizes the grid for strips of `rows` pixel rows of a page `width` pixels wide, in a window
  // or in whole rows.
  void size_for(int width, int rows, bool window) {
    page_columns = width * FINE_X + 1;
    stride = window ? WINDOW_CELLS : static_cast<std::size_t>(page_columns);
    ring = window ? WINDOW_CELLS - 1 : ~std::size_t{0};
    words = (stride + BLOCK_CELLS * 64 - 1) / (BLOCK_CELLS * 64);
    const std::size_t n = stride * rows;
    if (columns.size() < n) columns.resize(n);
    const std::size_t masks = words * rows;
    if (touched.size() < masks) touched.resize(masks);
    if (sums.size() < static_cast<std::size_t>(width) + BLOCK_PIXELS) {
      sums.resize(static_cast<std::size_t>(width) + BLOCK_PIXELS);
    }
    const std::size_t page_words = (page_columns + BLOCK_CELLS * 64 - 1) / (BLOCK_CELLS * 64);
    if (inked.size() < page_words) inked.resize(page_words);
    if (covers.size() < static_cast<std::size_t>(width)) covers.resize(width);
  }

  // Where edges add to the cells now.
  CellWriter writer() { return {columns.data(), touched.data(), stride, ring, words}; }

  // Adds `alpha` (the sum over a column's cells) for every column of [c0, c1) to the pixel
  // sums.
  void add_run(int c0, int c1, int alpha) {
    if (c0 >= c1 || alpha == 0) return;
    for (int px = c0 / FINE_X; px < c1 / FINE_X; ++px) {
      sums[px] = static_cast<std::uint16_t>(sums[px] + alpha * FINE_X);
    }
    for (int b = c0 / BLOCK_CELLS; b <= (c1 - 1) / BLOCK_CELLS; ++b) {
      inked[b / 64] |= std::uint64_t{1} << (b % 64);
    }
  }

  // The alpha of a column none of whose cells an edge crosses, under the running covers.
  static int open_alpha(const std::int64_t* cover) {
    int a = 0;
    for (int k = 0; k < FINE_Y; ++k) a += alpha_of(cover[k] << 9);
    return a;
  }

  // Sweeps block `block` of a pixel row whose cells are `cols`: the non-zero rule per cell
  // under the running `cover`, each column's alpha added to its pixel's sum (columns from
  // `kept` on only carry cover), the cells cleared. Returns whether some running cover is
  // open (not zero) after it.
  bool sweep_block(Column* cols, int block, int kept, std::int64_t* cover) {
    const int c0 = block * BLOCK_CELLS, c1 = std::min(c0 + BLOCK_CELLS, page_columns);
    // The block's columns lie together in the row, also in a window.
    Column* col = cols + (static_cast<std::size_t>(c0) & ring);
    std::int64_t run[FINE_Y];
    for (int k = 0; k < FINE_Y; ++k) run[k] = cover[k];
    // Every column alike, crossed or not: no branch on which, which a dense line's columns
    // would not let the processor predict.
    int c = c0;
    int any = 0;
    for (const int end = std::min(c1, kept); c < end; c += FINE_X) {
      int a = 0;
      for (int i = 0; i < FINE_X; ++i, ++col) {
        for (int k = 0; k < FINE_Y; ++k) {
          run[k] += col->cover[k];
          a += alpha_of((run[k] << 9) - col->area[k]);
        }
        *col = Column{};
      }
      sums[c / FINE_X] = static_cast<std::uint16_t>(sums[c / FINE_X] + a);
      any |= a;
    }
    for (; c < c1; ++c, ++col) {  // the border's column only carries cover
      for (int k = 0; k < FINE_Y; ++k) run[k] += col->cover[k];
      *col = Column{};
    }
    if (any) inked[block / 64] |= std::uint64_t{1} << (block % 64);
    bool still_open = false;
    for (int k = 0; k < FINE_Y; ++k) {
      cover[k] = run[k];
      still_open = still_open || run[k] != 0;
    }
    return still_open;
  }

  // Applies the non-zero rule to every cell of pixel row `row` of a strip kept in whole rows,
  // adds the cell alphas to the pixel sums and clears the row. `width` pixels are kept; the
  // extra column only carries cover.
  void sweep_row(int row, int width) {
    Column* cols = columns.data() + static_cast<std::size_t>(row) * stride;
    std::uint64_t* mask = touched.data() + static_cast<std::size_t>(row) * words;
    const int kept = width * FINE_X;
    std::int64_t cover[FINE_Y] = {};
    bool open = false;  // some running cover is not zero
    int done = 0;       // columns before this one are summed
    for (std::size_t w = 0; w < words; ++w) {
      for (std::uint64_t bits = mask[w]; bits; bits &= bits - 1) {
        const int block = static_cast<int>(w) * 64 + std::countr_zero(bits);
        const int c0 = block * BLOCK_CELLS;
        // Between touched blocks the winding is constant.
        if (open && c0 > done) add_run(done, std::min(c0, kept), open_alpha(cover));
        open = sweep_block(cols, block, kept, cover);
        done = std::min(c0 + BLOCK_CELLS, page_columns);
      }
      mask[w] = 0;
    }
    // Edges beyond the right border leave the winding open up to it.
    if (open && done < kept) add_run(done, kept, open_alpha(cover));
  }

  // Sweeps blocks [b0, b1) of pixel row `row` of a strip kept in a window, as `sweep_row`
  // sweeps a whole row, from and to the row's running covers.
  void sweep_window(int row, int b0, int b1, int width) {
    Column* cols = columns.data() + static_cast<std::size_t>(row) * stride;
    std::uint64_t& mask = touched[static_cast<std::size_t>(row) * words];
    Winding& w = windings[static_cast<std::size_t>(row)];
    const int kept = width * FINE_X;
    for (int b = b0; b < b1; ++b) {
      const std::uint64_t bit = std::uint64_t{1} << (b % WINDOW_BLOCKS);
      if (mask & bit) {
        mask &= ~bit;
        w.open = sweep_block(cols, b, kept, w.cover);
      } else if (w.open) {
        const int c0 = b * BLOCK_CELLS;
        add_run(c0, std::min(c0 + BLOCK_CELLS, kept), open_alpha(w.cover));
      }
    }
  }

  // Hands every inked run of pixel row `y` within mask words [w0, w1) of `inked` to `span`,
  // each pixel the mean of its cells, and clears their sums and marks.
  void hand_on(int y, int width, std::size_t w0, std::size_t w1, const SpanSink& span) {
    for (std::size_t w = w0; w < w1; ++w) {
      std::uint64_t bits = inked[w];
      inked[w] = 0;
      while (bits) {
        const int at = std::countr_zero(bits);
        const int run = std::countr_one(bits >> at);
        bits = run + at >= 64 ? 0 : bits & ~(((std::uint64_t{1} << run) - 1) << at);
        const int b0 = static_cast<int>(w) * 64 + at;
        const int x0 = b0 * BLOCK_PIXELS, x1 = std::min((b0 + run) * BLOCK_PIXELS, width);
        for (int x = x0; x < x1; ++x) {
          covers[x] =
              static_cast<std::uint8_t>((sums[x] + FINE_X * FINE_Y / 2) / (FINE_X * FINE_Y));
          sums[x] = 0;
        }
        if (x1 > x0) span(y, x0, x1 - x0, covers.data() + x0, false);
      }
    }
  }

  static int alpha_of(std::int64_t v) {
    std::int64_t a = v >> 9;
    if (a < 0) a = -a;
    return a > 255 ? 255 : static_cast<int>(a);
  }
};

FineGrid& fine_grid() {
  thread_local FineGrid grid;
  return grid;
}

// The cells of one strip take at most about this many bytes, unless one pixel row needs more.
constexpr double STRIP_BYTES = 8 << 20;

// Pixel rows per strip for a page `width` pixels wide: a whole band of the page's band layout
// when it fits. Depends only on the page, so every band cuts its edges at the same rows.
int strip_rows(std::uint32_t width, std::uint32_t grid_rows) {
  const double row_bytes = (static_cast<double>(width) * FINE_X + 1) * sizeof(Column);
  return static_cast<int>(std::clamp(std::floor(STRIP_BYTES / row_bytes), 1.0,
                                     static_cast<double>(std::max<std::uint32_t>(grid_rows, 1))));
}

}  // namespace

void mark_fine(Outline& o) {
  o.fine = true;
  const std::size_t chunks = o.chunk_lo.size();
  o.chunk_column.resize(chunks);
  const std::uint32_t vertices = o.starts.back();
  const auto column = [](double x) {
    // NaN never occurs: vertices are finite.
    return static_cast<std::uint32_t>(std::clamp(x, 0.0, static_cast<double>(FINE_MAX_WIDTH)));
  };
  // The columns of chunks [c0, c1) from both ends of their edges; returns their widest reach.
  const auto range = [&](std::size_t c0, std::size_t c1) {
    std::uint32_t reach = 0;
    if (c0 >= c1) return reach;
    const std::uint32_t first = static_cast<std::uint32_t>(c0 * OUTLINE_CHUNK);
    std::size_t poly =
        std::upper_bound(o.starts.begin(), o.starts.end(), first) - o.starts.begin() - 1;
    for (std::size_t c = c0; c < c1; ++c) {
      double lo = HUGE_VAL, hi = -HUGE_VAL;
      const std::uint32_t k0 = static_cast<std::uint32_t>(c * OUTLINE_CHUNK);
      const std::uint32_t k1 = std::min<std::uint32_t>(vertices, k0 + OUTLINE_CHUNK);
      for (std::uint32_t k = k0; k < k1; ++k) {
        while (k >= o.starts[poly + 1]) ++poly;
        const std::uint32_t n = k + 1 < o.starts[poly + 1] ? k + 1 : o.starts[poly];
        const double a = o.xy[2 * k], b = o.xy[2 * n];
        lo = std::min({lo, a, b});
        hi = std::max({hi, a, b});
      }
      o.chunk_column[c] = column(lo);
      reach = std::max(reach, column(hi) - column(lo));
    }
    return reach;
  };
  // A long outline's chunks on the pool.
  const std::size_t tasks = (chunks + OUTLINE_TASK_CHUNKS - 1) / OUTLINE_TASK_CHUNKS;
  if (tasks > 1) {
    std::vector<std::uint32_t> reach(tasks);
    parallel_for(tasks, [&](std::size_t t) {
      reach[t] = range(t * OUTLINE_TASK_CHUNKS, std::min(chunks, (t + 1) * OUTLINE_TASK_CHUNKS));
    });
    o.chunk_reach = *std::max_element(reach.begin(), reach.end());
  } else {
    o.chunk_reach = range(0, chunks);
  }
  // Ordered once here, not for every strip that draws the outline: by their column, which is
  // all the cells' locality asks for (the sums do not depend on the order) and what a window
  // moving from left to right needs, in one counting pass.
  std::uint32_t last = 0;
  for (std::size_t c = 0; c < chunks; ++c) last = std::max(last, o.chunk_column[c]);
  std::vector<std::uint32_t> first(static_cast<std::size_t>(last) + 2, 0);
  for (std::size_t c = 0; c < chunks; ++c) ++first[o.chunk_column[c] + 1];
  for (std::size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
  o.chunk_order.resize(chunks);
  for (std::size_t c = 0; c < chunks; ++c) {
    o.chunk_order[first[o.chunk_column[c]]++] = static_cast<std::uint32_t>(c);
  }
}

void fine_sweep(const Canvas& canvas, const Outline& o, const SpanSink& span, FineCells cells) {
  const int r0 = canvas.row0;
  const int r1 = canvas.row0 + canvas.rows;
  if (o.starts.size() < 2 || r0 >= r1 || o.y_hi < r0 || o.y_lo > r1) return;
  const int width = static_cast<int>(canvas.width);
  const double right = width;
  const int grid = static_cast<int>(std::max<std::uint32_t>(canvas.grid_rows, 1));
  const int rows = strip_rows(canvas.width, canvas.grid_rows);
  // A window serves a page at least twice its width only when no chunk reaches past it.
  const bool window =
      o.chunk_reach <= WINDOW_REACH &&
      (cells == FineCells::Window || (cells == FineCells::Auto && width >= 2 * WINDOW_PIXELS));
  FineGrid& g = fine_grid();
  g.size_for(width, rows, window);
  constexpr double SCALE_X = FINE_X * SUB_ONE, SCALE_Y = FINE_Y * SUB_ONE;

  // One strip: rows [lo, hi), within one band of the page's band layout.
  auto strip = [&](int lo, int hi) {
    if (o.y_hi <= lo || o.y_lo >= hi) return;
    bool any = false;
    // In a window: blocks of columns before `swept` are swept and handed on.
    int swept = 0;
    const int end_block = width * FINE_X / BLOCK_CELLS + 1;  // the border's column included
    if (window) g.windings.assign(static_cast<std::size_t>(hi - lo), FineGrid::Winding{});
    const auto sweep_to = [&](int to) {
      to = std::min(to, end_block);
      if (to <= swept) return;
      for (int y = lo; y < hi; ++y) {
        g.sweep_window(y - lo, swept, to, width);
        g.hand_on(y, width, static_cast<std::size_t>(swept) / 64,
                  static_cast<std::size_t>(to - 1) / 64 + 1, span);
      }
      swept = to;
    };
    // A part of an edge, x clipped to the page: left of it becomes the left border, right of it
    // is dropped (it changes no winding on the page).
    CellWriter cells = g.writer();
    auto part = [&](double x1, double y1, double x2, double y2, int sign) {
      const auto fx = [&](double x) {
        return static_cast<std::int64_t>(std::clamp(x, 0.0, right) * SCALE_X + 0.5);
      };
      const auto fy = [&](double y) { return static_cast<std::int64_t>((y - lo) * SCALE_Y + 0.5); };
      cells.line(fx(x1), fy(y1), fx(x2), fy(y2), sign);
      any = true;
    };
    const double* xy = o.xy.data();
    auto edge = [&](std::uint32_t k, std::uint32_t n) {
      // From its top down, counted negative when it runs up.
      const bool up = xy[2 * n + 1] < xy[2 * k + 1];
      const std::uint32_t a = up ? n : k, b = up ? k : n;
      const int sign = up ? -1 : 1;
      const double ax = xy[2 * a], ay = xy[2 * a + 1], bx = xy[2 * b], by = xy[2 * b + 1];
      const double top = std::max<double>(ay, lo);
      const double bottom = std::min<double>(by, hi);
      if (!(top < bottom)) return;            // horizontal, or only touching these rows
      if (std::min(ax, bx) >= right) return;  // changes no winding on the page
      // The part within the strip; its end points stay exact, so neighbours meet.
      const double slope = (bx - ax) / (by - ay);
      const double x1 = top == ay ? ax : ax + (top - ay) * slope;
      const double x2 = bottom == by ? bx : ax + (bottom - ay) * slope;
      // Only an edge spanning nearly the whole range of doubles overflows here; it is far off
      // the page, and dropped rather than cut at a point that is not a number.
      if (!std::isfinite(x1) || !std::isfinite(x2)) return;
      const double y1 = top, y2 = bottom;
      if (x1 >= 0 && x2 >= 0 && x1 <= right && x2 <= right) {
        part(x1, y1, x2, y2, sign);
        return;
      }
      // Cut where the part crosses either border, so each piece clips on one side only.
      struct Cut {
        double t, x;
      } cuts[2];
      int m = 0;
      for (double border : {0.0, right}) {
        if ((x1 < border) != (x2 < border) && x1 != border && x2 != border) {
          cuts[m++] = {(border - x1) / (x2 - x1), border};
        }
      }
      if (m == 2 && cuts[0].t > cuts[1].t) std::swap(cuts[0], cuts[1]);
      double px = x1, py = y1;
      for (int j = 0; j < m; ++j) {
        const double cy = y1 + (y2 - y1) * cuts[j].t;
        if (std::min(px, cuts[j].x) < right) part(px, py, cuts[j].x, cy, sign);
        px = cuts[j].x;
        py = cy;
      }
      if (std::min(px, x2) < right) part(px, py, x2, y2, sign);
    };
    // Chunks that reach the strip, from left to right.
    const std::uint32_t vertices = o.starts.back();
    for (const std::uint32_t c : o.chunk_order) {
      if (!(o.chunk_hi[c] > lo && o.chunk_lo[c] < hi)) continue;
      if (window) {
        // Chunks come by their column: the columns left of this one's are final. Its cells
        // reach at most a column past its reach, which must stay within the window.
        const std::uint32_t left = o.chunk_column[c];
        if (left >= static_cast<std::uint32_t>(width)) break;  // changes no winding on the page
        if (left + o.chunk_reach + 2 >
            static_cast<std::uint32_t>(swept + WINDOW_BLOCKS) * BLOCK_PIXELS) {
          sweep_to(static_cast<int>(left / BLOCK_PIXELS));
        }
      }
      const std::uint32_t k0 = static_cast<std::uint32_t>(c * OUTLINE_CHUNK);
      const std::uint32_t k1 = std::min<std::uint32_t>(vertices, k0 + OUTLINE_CHUNK);
      // The polygon of the chunk's first edge; edge k joins vertex k to the next of its polygon.
      std::size_t poly =
          std::upper_bound(o.starts.begin(), o.starts.end(), k0) - o.starts.begin() - 1;
      // Its edges that reach the strip's rows, gathered first without a branch: whether an edge
      // of a noisy line reaches a strip follows no pattern the processor could predict.
      std::uint32_t ends[2 * OUTLINE_CHUNK];
      std::uint32_t n = 0;
      for (std::uint32_t k = k0; k < k1; ++k) {
        while (k >= o.starts[poly + 1]) ++poly;
        const std::uint32_t next = k + 1 < o.starts[poly + 1] ? k + 1 : o.starts[poly];
        const double ay = xy[2 * k + 1], by = xy[2 * next + 1];
        ends[2 * n] = k;
        ends[2 * n + 1] = next;
        n += static_cast<std::uint32_t>(std::min(ay, by) < hi) &
             static_cast<std::uint32_t>(std::max(ay, by) > lo);
      }
      for (std::uint32_t i = 0; i < n; ++i) edge(ends[2 * i], ends[2 * i + 1]);
    }
    if (!any) return;
    if (window) {
      sweep_to(end_block);
      return;
    }
    // Each pixel row: the non-zero rule per cell, then every inked run of blocks handed on.
    for (int y = lo; y < hi; ++y) {
      g.sweep_row(y - lo, width);
      g.hand_on(y, width, 0, g.words, span);
    }
  };

  for (int band = r0 - r0 % grid; band < r1; band += grid) {
    for (int lo = band; lo < band + grid; lo += rows) {
      const int a = std::max(lo, r0), b = std::min({lo + rows, band + grid, r1});
      if (a < b) strip(a, b);
    }
  }
}

}  // namespace corvane::raster
