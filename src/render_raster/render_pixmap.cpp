// The raster walk: page sizing, the banding decision, groups with clips and opacity, to_png.
#include <agg_pixfmt_rgba.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

#include "codec/png_encode.h"
#include "core/errors.h"
#include "core/pixel.h"
#include "core/pool.h"
#include "core/walk.h"
#include "render_raster/raster.h"

#include "glyphs_p.h"
#include "image_draw_p.h"
#include "raster_p.h"
#include "stamp_p.h"

namespace corvane::raster {

namespace {

constexpr std::uint32_t BAND_ROWS = 32;
constexpr double BAND_MIN_PIXELS = 250000;
constexpr std::uint64_t BAND_MIN_WORK = 400000;
constexpr std::uint32_t MAX_WIDTH = 1u << 29;

// ----------------------------------------------------------------------------
// Work estimate
// ----------------------------------------------------------------------------

std::uint64_t saturate(double v) {
  if (!(v > 0)) return 0;  // negative and NaN
  if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

struct Box {
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  void add(Point p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  bool empty() const { return !(x1 >= x0 && y1 >= y0); }
  double width() const { return empty() ? 0.0 : x1 - x0; }
  double height() const { return empty() ? 0.0 : y1 - y0; }
};

// The device box of a box's four corners mapped through `t`.
Box mapped(const Box& b, const AffineMatrix& t) {
  Box out;
  if (b.empty()) return out;
  for (Point p : {Point{b.x0, b.y0}, Point{b.x1, b.y0}, Point{b.x0, b.y1}, Point{b.x1, b.y1}}) {
    out.add(t.apply(p));
  }
  return out;
}

// The work of one node that is not a group, drawn under `t`.
std::uint64_t leaf_work(const Node& node, const AffineMatrix& t) {
  if (const auto* path = std::get_if<PathNode>(&node)) {
    Box box;
    for (const Point& p : path->path.points()) box.add(t.apply(p));
    if (box.empty() && path->path.points().empty()) return 0;
    return saturate(static_cast<double>(path->path.size()) * std::max(1.0, box.height()));
  }
  if (const auto* text = std::get_if<TextNode>(&node)) {
    std::uint64_t work = 0;
    for (const GlyphRun& run : text->runs) {
      const double per_glyph = std::max(1.0, run.size * std::abs(t.d));
      work = add_sat(work, saturate(static_cast<double>(run.glyphs.size()) * per_glyph));
    }
    return work;
  }
  if (const auto* image = std::get_if<ImageNode>(&node)) {
    Box box;
    box.add({image->x0, image->y0});
    box.add({image->x1, image->y1});
    const Box device = mapped(box, t);
    return saturate(std::floor(device.width() * device.height() / 32.0));
  }
  const auto& markers = std::get<MarkersNode>(node);
  Box shape;
  for (const Point& p : markers.shape.points()) shape.add(p);
  const Box device = mapped(shape, t);
  return saturate(static_cast<double>(markers.positions.size()) * std::max(1.0, device.width()) *
                  std::max(1.0, device.height()));
}

// ----------------------------------------------------------------------------
// Shared outlines
// ----------------------------------------------------------------------------

// One outline to build before the bands start: a path's fill and stroke, or a group's clip.
struct Job {
  const PathNode* path = nullptr;
  const Group* group = nullptr;
  AffineMatrix transform;
};

// Collects the jobs of a scene in painting order.
struct JobList {
  std::vector<Job> jobs;

  void leaf(const Node& node, const AffineMatrix& t) {
    if (const auto* path = std::get_if<PathNode>(&node)) jobs.push_back({path, nullptr, t});
  }
  bool enter(const Group& group, const AffineMatrix& t) {
    if (group.clip) jobs.push_back({nullptr, &group, t});
    return true;
  }
};

Prepared prepare_path(const PathNode& node, const AffineMatrix& t) {
  Prepared p;
  if (node.fill) p.fill = fill_outline(node.path, t);
  if (node.stroke) p.stroke = stroke_outline(node.path, *node.stroke, t);
  return p;
}

// ----------------------------------------------------------------------------
// Drawing a band
// ----------------------------------------------------------------------------

// Draws the nodes of a walk into one band. A group's clip narrows the mask its children are
// drawn through; a translucent group draws its children into a transparent layer of the band's
// size, composited onto the band with the group's opacity when the group is left.
class BandDrawer {
 public:
  BandDrawer(Painter& painter, const Canvas& band, const RenderCache* cache)
      : painter_(painter), canvas_(band), cache_(cache) {}

  void leaf(const Node& node, const AffineMatrix& t) {
    if (const auto* path = std::get_if<PathNode>(&node)) {
      draw_path(*path, t);
    } else if (const auto* text = std::get_if<TextNode>(&node)) {
      draw_text(painter_, canvas_, *text, t, mask_);
    } else if (const auto* image = std::get_if<ImageNode>(&node)) {
      draw_image(painter_, canvas_, *image, t, mask_, cache_);
    } else {
      render_markers(painter_, canvas_, std::get<MarkersNode>(node), t, mask_, cache_);
    }
  }

  bool enter(const Group& group, const AffineMatrix& t) {
    const bool layered = group.opacity < 1.0f;
    agg::cover_type alpha = 255;
    if (layered) {
      if (canvas_.width > MAX_WIDTH - 1) return false;
      const double opacity = std::clamp(static_cast<double>(group.opacity), 0.0, 1.0);
      alpha = static_cast<agg::cover_type>(std::lround(opacity * 255.0));
      if (alpha == 0) return false;
    }
    Saved& saved = saved_.emplace_back();
    saved.canvas = canvas_;
    saved.mask = mask_;
    saved.alpha = alpha;
    if (group.clip) clip_to(group, t, saved);
    if (layered) {
      saved.layer.assign(static_cast<std::size_t>(canvas_.width) * canvas_.rows * 4, 0);
      saved.layered = true;
      canvas_.data = saved.layer.data();
    }
    return true;
  }

  void leave(const Group&, const AffineMatrix&) {
    Saved& saved = saved_.back();
    if (saved.layered) {
      using Blender = agg::blender_rgba_pre<agg::rgba8, agg::order_rgba>;
      std::uint8_t* dst = saved.canvas.data;
      for (std::size_t i = 0; i < saved.layer.size(); i += 4) {
        const std::uint8_t* s = &saved.layer[i];
        if (s[3] != 0) Blender::blend_pix(dst + i, s[0], s[1], s[2], s[3], saved.alpha);
      }
    }
    canvas_ = saved.canvas;
    mask_ = saved.mask;
    saved_.pop_back();
  }

 private:
  // What entering a group changed: the target and mask to restore, and what the group owns.
  struct Saved {
    Canvas canvas;
    const Mask* mask = nullptr;
    std::unique_ptr<Mask> clip;  // on the heap, so the mask pointer survives a growing stack
    std::vector<std::uint8_t> layer;
    bool layered = false;
    agg::cover_type alpha = 255;
  };

  void draw_path(const PathNode& path, const AffineMatrix& t) {
    Prepared built;
    const Prepared* prepared = nullptr;
    if (cache_) {
      auto it = cache_->outlines.find(&path);
      if (it != cache_->outlines.end()) prepared = &it->second;
    }
    if (!prepared) {
      built = prepare_path(path, t);
      prepared = &built;
    }
    if (path.fill && prepared->fill) {
      paint(painter_, canvas_, *prepared->fill, path.fill_rule, *path.fill, mask_);
    }
    if (path.stroke && prepared->stroke) {
      paint(painter_, canvas_, *prepared->stroke, WindingRule::NonZero, path.stroke->color, mask_);
    }
  }

  // The group's clip coverage, times the enclosing mask, becomes the mask of its children.
  void clip_to(const Group& group, const AffineMatrix& t, Saved& saved) {
    std::optional<Outline> built;
    const std::optional<Outline>* outline = nullptr;
    if (cache_) {
      auto it = cache_->outlines.find(&group);
      if (it != cache_->outlines.end()) outline = &it->second.fill;
    }
    if (!outline) {
      built = fill_outline(group.clip->path, t);
      outline = &built;
    }
    if (!outline->has_value()) return;
    saved.clip = std::make_unique<Mask>();
    Mask& clip = *saved.clip;
    clip.width = canvas_.width;
    clip.row0 = canvas_.row0;
    clip.coverage.assign(static_cast<std::size_t>(canvas_.width) * canvas_.rows, 0);
    cover(painter_, canvas_, **outline, group.clip->fill_rule, clip);
    if (mask_) {
      const std::uint8_t* m = mask_->coverage.data();
      for (std::size_t i = 0; i < clip.coverage.size(); ++i) {
        clip.coverage[i] = static_cast<std::uint8_t>(mul_div_255(m[i], clip.coverage[i]));
      }
    }
    mask_ = &clip;
  }

  Painter& painter_;
  Canvas canvas_;
  const Mask* mask_ = nullptr;
  const RenderCache* cache_;
  std::vector<Saved> saved_;  // one entry per entered group, innermost last
};

// ----------------------------------------------------------------------------
// Raster buffers
// ----------------------------------------------------------------------------

// Pixel buffers of finished renders, kept for the next ones. A fresh page-sized buffer costs a
// page fault per 4 KiB and a clearing pass before the bands fill it again; a recycled one
// costs neither, since every band writes all its rows before drawing. Figures, frames and
// batches of equal-sized pages reuse the same few buffers.
class PixelRecycler {
 public:
  // A buffer of `bytes` bytes whose contents are unspecified.
  std::vector<std::uint8_t> take(std::size_t bytes) {
    std::vector<std::uint8_t> out;
    {
      std::lock_guard lock(mutex_);
      std::size_t best = kept_.size();
      for (std::size_t i = 0; i < kept_.size(); ++i) {
        const std::size_t size = kept_[i].size();
        if (size >= bytes && size <= 2 * bytes + SMALL &&
            (best == kept_.size() || size < kept_[best].size())) {
          best = i;
        }
      }
      if (best < kept_.size()) {
        out = std::move(kept_[best]);
        kept_bytes_ -= out.size();
        kept_[best] = std::move(kept_.back());
        kept_.pop_back();
      }
    }
    // Shrinking keeps the memory and writes nothing.
    out.resize(bytes);
    return out;
  }

  void give(std::vector<std::uint8_t>&& buffer) {
    // Kept at full capacity, so that a later larger page can use all of it.
    if (buffer.capacity() > MAX_ONE || buffer.capacity() < SMALL) return;
    buffer.resize(buffer.capacity());
    std::lock_guard lock(mutex_);
    while (!kept_.empty() &&
           (kept_.size() >= MAX_KEPT || kept_bytes_ + buffer.size() > MAX_BYTES)) {
      kept_bytes_ -= kept_.front().size();
      kept_.erase(kept_.begin());
    }
    kept_bytes_ += buffer.size();
    kept_.push_back(std::move(buffer));
  }

 private:
  // Below this a fresh buffer is cheap; above the other limits memory held between renders
  // would outweigh the faults it saves.
  static constexpr std::size_t SMALL = 256 * 1024;
  static constexpr std::size_t MAX_ONE = 32u << 20;
  static constexpr std::size_t MAX_BYTES = 64u << 20;
  static constexpr std::size_t MAX_KEPT = 8;

  std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> kept_;  // oldest first
  std::size_t kept_bytes_ = 0;
};

PixelRecycler& pixel_recycler() {
  static PixelRecycler recycler;
  return recycler;
}

}  // namespace

// ----------------------------------------------------------------------------
// Work, shared outlines and bands
// ----------------------------------------------------------------------------

std::uint64_t scene_work(const std::vector<Node>& nodes, const AffineMatrix& transform) {
  struct Sum {
    std::uint64_t work = 0;
    void leaf(const Node& node, const AffineMatrix& t) { work = add_sat(work, leaf_work(node, t)); }
  } sum;
  walk_nodes(nodes, transform, sum);
  return sum.work;
}

RenderCache build_render_cache(const std::vector<Node>& nodes, const AffineMatrix& transform,
                               std::uint32_t grid_rows, std::uint32_t width, std::uint32_t height) {
  JobList list;
  walk_nodes(nodes, transform, list);
  const std::vector<Job>& jobs = list.jobs;
  std::vector<Prepared> prepared = parallel_map<Prepared>(jobs.size(), [&](std::size_t i) {
    const Job& job = jobs[i];
    if (job.path) return prepare_path(*job.path, job.transform);
    Prepared p;
    p.fill = fill_outline(job.group->clip->path, job.transform);
    return p;
  });
  RenderCache cache;
  cache.outlines.reserve(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const void* key = jobs[i].path ? static_cast<const void*>(jobs[i].path) : jobs[i].group;
    cache.outlines.emplace(key, std::move(prepared[i]));
  }
  add_stamps_and_images(cache, nodes, transform, grid_rows, width, height);
  cache.glyphs = build_glyph_cache(nodes);
  return cache;
}

void render_pixmap_banded(const Scene& scene, const Canvas& band, const AffineMatrix& transform,
                          bool transparent, const RenderCache* cache) {
  std::fill(band.data, band.data + static_cast<std::size_t>(band.width) * band.rows * 4,
            transparent ? 0 : 255);
  Painter painter;
  if (cache) painter.shared_glyphs = cache->glyphs.get();
  BandDrawer drawer(painter, band, cache);
  walk_nodes(scene.nodes, transform, drawer);
}

// ----------------------------------------------------------------------------
// Pages
// ----------------------------------------------------------------------------

namespace {

// A page's size in pixels at some scale and how it is cut into bands.
struct PageLayout {
  std::uint32_t width = 0, height = 0;
  std::uint32_t grid_rows = 0;  // rows of the band grid, which edges are always cut at
  std::uint32_t bands = 1;      // bands drawn separately
  std::uint32_t band_rows = 0;  // rows of each (the last may have fewer)
  AffineMatrix page;

  // Band `i` of a raster at `pixels`.
  Canvas band(std::uint32_t i, std::uint8_t* pixels) const {
    Canvas c;
    c.width = width;
    c.grid_rows = grid_rows;
    c.row0 = static_cast<int>(i * band_rows);
    c.rows = static_cast<int>(std::min(band_rows, height - i * band_rows));
    c.data = pixels + static_cast<std::size_t>(c.row0) * width * 4;
    return c;
  }
};

PageLayout page_layout(const Scene& scene, double scale, Banding banding) {
  if (!(std::isfinite(scale) && scale > 0)) scale = 1.0;
  auto pixels_of = [](double v) -> std::uint32_t {
    const double r = std::round(v);
    if (std::isnan(r)) return 0;
    return static_cast<std::uint32_t>(std::clamp(r, 1.0, 4294967295.0));
  };
  PageLayout l;
  l.width = pixels_of(scene.width * scale);
  l.height = pixels_of(scene.height * scale);
  check_raster_size(l.width, l.height);
  // Rows are addressed with int strides, so widths from 2^29 cannot be drawn.
  if (l.width == 0 || l.height == 0 || l.width >= MAX_WIDTH) {
    throw_raster_unallocatable(l.width, l.height);
  }
  l.page = AffineMatrix{scale, 0, 0, scale, 0, 0};
  bool banded = banding == Banding::Bands;
  if (banding == Banding::Auto) {
    banded = static_cast<double>(l.width) * l.height >= BAND_MIN_PIXELS && l.height > BAND_ROWS &&
             scene_work(scene.nodes, l.page) >= BAND_MIN_WORK;
  }
  // The band layout is the same whether or not the bands are drawn separately; a single band
  // still cuts edges at its rows.
  const std::uint32_t grid_bands = (l.height + BAND_ROWS - 1) / BAND_ROWS;
  l.grid_rows = (l.height + grid_bands - 1) / grid_bands;
  l.bands = banded ? grid_bands : 1;
  l.band_rows = banded ? l.grid_rows : l.height;
  return l;
}

void unpremultiply_pixels(std::uint8_t* p, std::size_t n) {
  // Every (alpha, channel) pair's straight value, computed once with the f64 formula: a
  // lookup per channel instead of a division. Opaque pixels are skipped.
  using Row = std::array<std::uint8_t, 256>;
  static const std::unique_ptr<Row[]> TABLE = [] {
    auto table = std::make_unique<Row[]>(255);
    for (int a = 0; a < 255; ++a) {
      const double scale = a / 255.0;
      for (int c = 0; c < 256; ++c) {
        const double v = c / scale + 0.5;
        table[a][c] =
            std::isnan(v) ? 0 : static_cast<std::uint8_t>(std::min(255.0, std::max(0.0, v)));
      }
    }
    return table;
  }();
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    const std::uint8_t a = p[3];
    if (a == 255) continue;
    const Row& row = TABLE[a];
    p[0] = row[p[0]];
    p[1] = row[p[1]];
    p[2] = row[p[2]];
  }
}

// A banded page drawn and compressed in one loop: each piece of the PNG stream is compressed
// as soon as the bands under its rows are drawn, so the encoder works beside the drawing
// instead of after it. The pixels are straight alpha when `transparent`.
std::vector<std::uint8_t> draw_and_compress(const Scene& scene, const PageLayout& l,
                                            bool transparent, std::vector<std::uint8_t>& pixels) {
  const std::size_t stride = static_cast<std::size_t>(l.width) * 4;
  const RenderCache cache = build_render_cache(scene.nodes, l.page, l.grid_rows, l.width, l.height);
  codec::FramePieces pieces(pixels.data(), stride, l.height);
  // Set once a band is drawn, or once drawing it has failed (the loop then rethrows that
  // failure, and pieces waiting on the band give up).
  std::unique_ptr<std::atomic<bool>[]> ended(new std::atomic<bool>[l.bands]);
  for (std::uint32_t b = 0; b < l.bands; ++b) ended[b].store(false, std::memory_order_relaxed);
  std::atomic<bool> failed{false};
  // Bands come first: the pool hands out indices in order, so every band is drawing or drawn
  // before a piece is taken, and no piece waits on a band that nobody draws.
  parallel_for(l.bands + pieces.size(), [&](std::size_t i) {
    if (i < l.bands) {
      struct End {
        std::atomic<bool>& ended;
        std::atomic<bool>& failed;
        bool ok = false;
        ~End() {
          if (!ok) failed.store(true, std::memory_order_release);
          ended.store(true, std::memory_order_release);
          ended.notify_all();
        }
      } end{ended[i], failed};
      const Canvas band = l.band(static_cast<std::uint32_t>(i), pixels.data());
      render_pixmap_banded(scene, band, l.page, transparent, &cache);
      if (transparent) {
        unpremultiply_pixels(band.data, static_cast<std::size_t>(band.width) * band.rows);
      }
      end.ok = true;
      return;
    }
    const std::size_t k = i - l.bands;
    const auto [r0, r1] = pieces.rows(k);
    if (r1 > r0) {
      for (std::uint32_t b = r0 / l.band_rows; b <= (r1 - 1) / l.band_rows; ++b) {
        ended[b].wait(false, std::memory_order_acquire);
      }
    }
    if (failed.load(std::memory_order_acquire)) return;
    pieces.compress(k);
  });
  return pieces.finish();
}

}  // namespace

Pixmap render_pixmap(const Scene& scene, bool transparent, double scale, Banding banding) {
  const PageLayout l = page_layout(scene, scale, banding);
  Pixmap out;
  out.width = l.width;
  out.height = l.height;
  // Every band fills all its rows with the page colour first, so old contents never show.
  out.pixels = pixel_recycler().take(static_cast<std::size_t>(l.width) * l.height * 4);
  if (l.bands == 1) {
    render_pixmap_banded(scene, l.band(0, out.pixels.data()), l.page, transparent, nullptr);
  } else {
    const RenderCache cache =
        build_render_cache(scene.nodes, l.page, l.grid_rows, l.width, l.height);
    parallel_for(l.bands, [&](std::size_t i) {
      render_pixmap_banded(scene, l.band(static_cast<std::uint32_t>(i), out.pixels.data()), l.page,
                           transparent, &cache);
    });
  }
  return out;
}

void recycle_pixels(std::vector<std::uint8_t>&& pixels) {
  pixel_recycler().give(std::move(pixels));
}

void unpremultiply(std::vector<std::uint8_t>& pixels) {
  unpremultiply_pixels(pixels.data(), pixels.size() / 4);
}

std::vector<std::uint8_t> to_png(const Scene& scene, double dpi, bool transparent) {
  if (!(std::isfinite(dpi) && dpi > 0)) dpi = 72.0;
  const double scale = dpi / 72.0;
  const PageLayout l = page_layout(scene, scale, Banding::Auto);
  const std::size_t stride = static_cast<std::size_t>(l.width) * 4;
  std::vector<std::uint8_t> png;
  if (l.bands > 1 && codec::FramePieces::reads_own_rows(stride)) {
    std::vector<std::uint8_t> pixels = pixel_recycler().take(stride * l.height);
    png = codec::png_file(draw_and_compress(scene, l, transparent, pixels), l.width, l.height,
                          codec::ppm_from_dpi(dpi));
    recycle_pixels(std::move(pixels));
    return png;
  }
  Pixmap pixmap = render_pixmap(scene, transparent, scale);
  if (transparent) unpremultiply(pixmap.pixels);
  codec::check_frame_len(pixmap.pixels.size(), stride, pixmap.width, pixmap.height, false, 0);
  png = codec::encode_png(pixmap.pixels.data(), pixmap.pixels.size(), pixmap.width, pixmap.height,
                          codec::ppm_from_dpi(dpi));
  recycle_pixels(std::move(pixmap.pixels));
  return png;
}

}  // namespace corvane::raster
