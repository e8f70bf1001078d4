// Contouring of a regular grid: marching-squares iso-lines with stitching, filled band images.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/format.h"
#include "data/data.h"

namespace corvane::data {

void check_grid(const char* name, std::uint64_t w, std::uint64_t h, std::size_t len) {
  std::uint64_t n = 0;
  if (__builtin_mul_overflow(w, h, &n)) {
    throw_value_error(std::string(name) + ": grid shape " + std::to_string(w) + "x" +
                      std::to_string(h) + " overflows");
  }
  if (static_cast<std::uint64_t>(len) < n) {
    throw_value_error(std::string(name) + ": grid is " + std::to_string(w) + "x" +
                      std::to_string(h) + " = " + std::to_string(n) + " values but only " +
                      std::to_string(len) + " were given; rows must all be the same length");
  }
}

// ----------------------------------------------------------------------------
// Cell segments (marching squares)
// ----------------------------------------------------------------------------

namespace {

// One segment of one cell; key_a and key_b identify the grid edges its ends lie on, so the
// segments of neighbouring cells can be joined without comparing coordinates.
struct IsoSeg {
  Point a;
  Point b;
  std::uint64_t key_a = 0;
  std::uint64_t key_b = 0;
};

// Where the level crosses from sample p to sample q, as a fraction of the step.
inline double crossing(double level, double p, double q) {
  return q == p ? 0.5 : (level - p) / (q - p);
}

// The segments of cell (x, y), appended in the order of the case table.
inline void cell_segment(const double* top, const double* bottom, std::uint64_t x, std::uint64_t y,
                         std::uint64_t w, double level, std::vector<IsoSeg>& out) {
  const double tl = top[x], tr = top[x + 1], br = bottom[x + 1], bl = bottom[x];
  const unsigned code = (tl >= level ? 8u : 0u) | (tr >= level ? 4u : 0u) |
                        (br >= level ? 2u : 0u) | (bl >= level ? 1u : 0u);
  if (code == 0 || code == 15) return;
  if (!std::isfinite(tl) || !std::isfinite(tr) || !std::isfinite(br) || !std::isfinite(bl)) {
    return;
  }
  const double fx = static_cast<double>(x), fy = static_cast<double>(y);
  const std::uint64_t base = 2 * (y * w + x);
  auto t = [&] { return Point{fx + crossing(level, tl, tr), fy}; };
  auto b = [&] { return Point{fx + crossing(level, bl, br), fy + 1.0}; };
  auto l = [&] { return Point{fx, fy + crossing(level, tl, bl)}; };
  auto r = [&] { return Point{fx + 1.0, fy + crossing(level, tr, br)}; };
  const std::uint64_t kt = base, kb = base + 2 * w, kl = base + 1, kr = base + 3;
  switch (code) {
    case 1:
    case 14:
      out.push_back({b(), l(), kb, kl});
      break;
    case 2:
    case 13:
      out.push_back({r(), b(), kr, kb});
      break;
    case 3:
    case 12:
      out.push_back({r(), l(), kr, kl});
      break;
    case 4:
    case 11:
      out.push_back({t(), r(), kt, kr});
      break;
    case 6:
    case 9:
      out.push_back({t(), b(), kt, kb});
      break;
    case 7:
    case 8:
      out.push_back({t(), l(), kt, kl});
      break;
    case 5:
    case 10: {
      // Saddle: the centre value decides which diagonal pair of corners is joined.
      const double centre = (tl + tr + br + bl) * 0.25;
      const bool join_top_left = code == 5 ? level <= centre : level > centre;
      if (join_top_left) {
        out.push_back({l(), t(), kl, kt});
        out.push_back({r(), b(), kr, kb});
      } else {
        out.push_back({t(), r(), kt, kr});
        out.push_back({b(), l(), kb, kl});
      }
      break;
    }
    default:
      break;
  }
}

inline std::uint64_t load8(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Appends the segments of every cell for one level, rows top to bottom, columns left to right.
// Most cells lie entirely above or below the level; a byte per sample saying "at or above"
// lets whole runs of such cells be skipped eight at a time. Cells whose flags differ are then
// examined from the samples themselves (a non-finite sample among them rules the cell out).
void cell_segments(const double* values, std::uint64_t w, std::uint64_t h, double level,
                   std::vector<std::uint8_t>& above_top, std::vector<std::uint8_t>& above_bottom,
                   std::vector<IsoSeg>& out) {
  auto flag_row = [&](const double* row, std::uint8_t* flags) {
    for (std::uint64_t x = 0; x < w; ++x) flags[x] = row[x] >= level ? 1 : 0;
  };
  flag_row(values, above_top.data());
  const std::uint64_t cells = w - 1;
  for (std::uint64_t y = 0; y + 1 < h; ++y) {
    const double* top = values + y * w;
    const double* bottom = top + w;
    flag_row(bottom, above_bottom.data());
    const std::uint8_t* a = above_top.data();
    const std::uint8_t* b = above_bottom.data();
    std::uint64_t x = 0;
    for (; x + 8 <= cells; x += 8) {
      // Byte i of `mixed` is non-zero when cell x + i has corners on both sides.
      const std::uint64_t ta = load8(a + x), tb = load8(a + x + 1);
      const std::uint64_t ba = load8(b + x), bb = load8(b + x + 1);
      std::uint64_t mixed = (ta ^ tb) | (ba ^ bb) | (ta ^ ba);
      while (mixed != 0) {
        const unsigned byte = static_cast<unsigned>(std::countr_zero(mixed)) / 8;
        cell_segment(top, bottom, x + byte, y, w, level, out);
        mixed &= ~(std::uint64_t{0xFF} << (8 * byte));
      }
    }
    for (; x < cells; ++x) cell_segment(top, bottom, x, y, w, level, out);
    std::swap(above_top, above_bottom);
  }
}

// ----------------------------------------------------------------------------
// Stitching
// ----------------------------------------------------------------------------

// Edge identifier -> the (at most two) segments with an end on that edge, open addressing.
class EdgeMap {
 public:
  static constexpr std::uint64_t EMPTY = ~std::uint64_t{0};
  static constexpr std::size_t NONE = ~std::size_t{0};

  struct Entry {
    std::uint64_t key = EMPTY;
    std::size_t seg[2] = {NONE, NONE};
  };

  explicit EdgeMap(std::size_t keys) {
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, keys * 2));
    shift_ = 64 - std::countr_zero(capacity);
    mask_ = capacity - 1;
    table_.assign(capacity, Entry{});
  }

  void add(std::uint64_t key, std::size_t seg) {
    Entry& e = slot(key);
    e.key = key;
    if (e.seg[0] == NONE) {
      e.seg[0] = seg;
    } else if (e.seg[1] == NONE) {
      e.seg[1] = seg;
    } else {
      throw_internal_error("contour_lines: grid edge " + std::to_string(key) +
                           " is shared by more than two segments");
    }
  }

  const Entry& find(std::uint64_t key) const {
    const Entry& e = table_[index_of(key)];
    if (e.key != key) {
      throw_internal_error("contour_lines: grid edge " + std::to_string(key) +
                           " is missing from the stitching map");
    }
    return e;
  }

  std::size_t holders(std::uint64_t key) const {
    const Entry& e = find(key);
    return (e.seg[0] != NONE) + (e.seg[1] != NONE);
  }

 private:
  Entry& slot(std::uint64_t key) { return table_[index_of(key)]; }

  // The entry holding `key`, or the empty one where it would go.
  std::size_t index_of(std::uint64_t key) const {
    std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
    while (table_[i].key != key && table_[i].key != EMPTY) i = (i + 1) & mask_;
    return i;
  }

  std::vector<Entry> table_;
  int shift_ = 0;
  std::size_t mask_ = 0;
};

// Joins one level's segments into polylines: those with a free end first (walked from that
// end), then the closed loops, each in the order of its first segment.
void stitch_polylines(const std::vector<IsoSeg>& segs, std::size_t level_index,
                      std::vector<ContourLine>& out) {
  if (segs.empty()) return;
  EdgeMap map(segs.size() * 2);
  for (std::size_t s = 0; s < segs.size(); ++s) {
    map.add(segs[s].key_a, s);
    map.add(segs[s].key_b, s);
  }
  std::vector<char> visited(segs.size(), 0);

  auto walk = [&](std::size_t start, std::uint64_t k0) {
    ContourLine line;
    line.level_index = level_index;
    line.points.push_back(segs[start].key_a == k0 ? segs[start].a : segs[start].b);
    std::size_t cur = start;
    std::uint64_t entry = k0;
    for (;;) {
      visited[cur] = 1;
      const IsoSeg& seg = segs[cur];
      const bool entered_a = seg.key_a == entry;
      const std::uint64_t k = entered_a ? seg.key_b : seg.key_a;
      if (k == k0) {
        line.closed = true;
        break;
      }
      line.points.push_back(entered_a ? seg.b : seg.a);
      const EdgeMap::Entry& e = map.find(k);
      std::size_t next = EdgeMap::NONE;
      for (const std::size_t candidate : e.seg) {
        if (candidate != EdgeMap::NONE && !visited[candidate]) {
          next = candidate;
          break;
        }
      }
      if (next == EdgeMap::NONE) break;
      cur = next;
      entry = k;
    }
    out.push_back(std::move(line));
  };

  for (std::size_t s = 0; s < segs.size(); ++s) {
    if (visited[s]) continue;
    if (map.holders(segs[s].key_a) == 1) {
      walk(s, segs[s].key_a);
    } else if (map.holders(segs[s].key_b) == 1) {
      walk(s, segs[s].key_b);
    }
  }
  for (std::size_t s = 0; s < segs.size(); ++s) {
    if (!visited[s]) walk(s, segs[s].key_a);
  }
}

}  // namespace

std::vector<ContourLine> contour_lines(std::span<const double> values, std::uint64_t w,
                                       std::uint64_t h, std::span<const double> levels) {
  check_grid("contour_lines", w, h, values.size());
  std::vector<ContourLine> out;
  if (w < 2 || h < 2) return out;
  std::vector<IsoSeg> segs;
  std::vector<std::uint8_t> above_top(w), above_bottom(w);
  for (std::size_t li = 0; li < levels.size(); ++li) {
    segs.clear();
    cell_segments(values.data(), w, h, levels[li], above_top, above_bottom, segs);
    stitch_polylines(segs, li, out);
  }
  return out;
}

// ----------------------------------------------------------------------------
// Filled contour image
// ----------------------------------------------------------------------------

BandImage contourf_image(std::span<const double> values, std::uint64_t w, std::uint64_t h,
                         std::span<const double> edges, std::span<const std::uint8_t> band_lut,
                         std::uint64_t upsample) {
  check_grid("contourf_image", w, h, values.size());
  if (edges.size() < 2 || w < 2 || h < 2) return {};
  const std::uint64_t t = upsample == 0 ? 1 : upsample;
  // The output size can pass 64 bits for an absurd upsampling factor; the guard sees it whole.
  using Wide = unsigned __int128;
  const Wide wide_w = Wide{t} * (w - 1) + 1;
  const Wide wide_h = Wide{t} * (h - 1) + 1;
  check_alloc("contourf_image", decimal_digits(wide_w) + " x " + decimal_digits(wide_h) + " px",
              AllocCount()
                  .buffer(static_cast<double>(wide_w) * static_cast<double>(wide_h), 4.0)
                  .bytes(static_cast<double>(wide_w) * static_cast<double>(wide_h) * 4.0));
  const auto width = static_cast<std::uint64_t>(wide_w);
  const auto height = static_cast<std::uint64_t>(wide_h);

  BandImage image;
  image.width = width;
  image.height = height;
  image.rgba.assign(width * height * 4, 0);

  const double first = edges.front(), last = edges.back();
  const double tol = std::abs(last - first) * 1e-9;
  const std::size_t last_band = edges.size() - 2;
  const double ft = static_cast<double>(t);

  for (std::uint64_t i = 0; i < height; ++i) {
    // Grid row 0 is at the bottom of the image.
    const double sy = static_cast<double>(height - 1 - i) / ft;
    const auto y0 = static_cast<std::uint64_t>(std::floor(sy));
    const std::uint64_t y1 = std::min(y0 + 1, h - 1);
    const double fy = sy - static_cast<double>(y0);
    const double* row0 = values.data() + y0 * w;
    const double* row1 = values.data() + y1 * w;
    std::uint8_t* px = image.rgba.data() + i * width * 4;
    // x0 = floor(j / t) is tracked by counting; j / t is far too small to round up to it.
    std::uint64_t x0 = 0, step = 0;
    for (std::uint64_t j = 0; j < width; ++j, px += 4) {
      if (step == t) {
        ++x0;
        step = 0;
      }
      ++step;
      const double fx = static_cast<double>(j) / ft - static_cast<double>(x0);
      const std::uint64_t x1 = std::min(x0 + 1, w - 1);
      const double v00 = row0[x0], v10 = row0[x1];
      const double v01 = row1[x0], v11 = row1[x1];
      if (!std::isfinite(v00) || !std::isfinite(v10) || !std::isfinite(v01) ||
          !std::isfinite(v11)) {
        continue;
      }
      const double top = v00 + fx * (v10 - v00);
      const double bottom = v01 + fx * (v11 - v01);
      const double value = (bottom - top) * fy + top;
      // Finite samples can still interpolate to NaN when their differences overflow; such a
      // value belongs to no band.
      if (std::isnan(value)) continue;
      if (value < first - tol || value > last + tol) continue;
      std::size_t k = 0;
      while (k < last_band && !(value < edges[k + 1])) ++k;
      if (4 * k + 4 > band_lut.size()) {
        throw_internal_error("contourf_image: band_lut holds " +
                             std::to_string(band_lut.size() / 4) + " colors but band " +
                             std::to_string(k) + " is used");
      }
      std::copy_n(band_lut.data() + 4 * k, 4, px);
    }
  }
  return image;
}

}  // namespace corvane::data
