// The raster walk: page sizing, the banding decision, groups with clips and opacity, to_png.
#include <agg_pixfmt_rgba.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/errors.h"
#include "core/format.h"
#include "core/pool.h"
#include "render_raster/glyphs.h"
#include "render_raster/image_draw.h"
#include "render_raster/png_encode.h"
#include "render_raster/raster.h"
#include "render_raster/raster_p.h"
#include "render_raster/stamp.h"

namespace corvane::raster {

namespace {

constexpr double MAX_RASTER_BYTES = 4e9;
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

std::uint64_t node_work(const Node& node, const AffineMatrix& t) {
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
  if (const auto* markers = std::get_if<MarkersNode>(&node)) {
    Box shape;
    for (const Point& p : markers->shape.points()) shape.add(p);
    const Box device = mapped(shape, t);
    return saturate(static_cast<double>(markers->positions.size()) * std::max(1.0, device.width()) *
                    std::max(1.0, device.height()));
  }
  const Group& group = std::get<Group>(node);
  return scene_work(group.children, t * group.transform);
}

// ----------------------------------------------------------------------------
// Shared outlines
// ----------------------------------------------------------------------------

struct Job {
  const void* key;
  const Node* node;
  AffineMatrix transform;
};

void collect_jobs(const std::vector<Node>& nodes, const AffineMatrix& t, std::vector<Job>& jobs) {
  for (const Node& node : nodes) {
    if (std::holds_alternative<PathNode>(node)) {
      jobs.push_back({&std::get<PathNode>(node), &node, t});
    } else if (const auto* group = std::get_if<Group>(&node)) {
      const AffineMatrix inner = t * group->transform;
      if (group->clip) jobs.push_back({group, &node, inner});
      collect_jobs(group->children, inner, jobs);
    }
  }
}

Prepared prepare_path(const PathNode& node, const AffineMatrix& t) {
  Prepared p;
  if (node.fill) p.fill = fill_outline(node.path, t);
  if (node.stroke) p.stroke = stroke_outline(node.path, *node.stroke, t);
  return p;
}

// ----------------------------------------------------------------------------
// Groups
// ----------------------------------------------------------------------------

void render_group(Painter& painter, const Canvas& canvas, const Group& group,
                  const AffineMatrix& incoming, const Mask* mask, const RenderCache* cache) {
  const AffineMatrix t = incoming * group.transform;
  std::optional<Mask> clip;
  if (group.clip) {
    std::optional<Outline> built;
    const std::optional<Outline>* outline = nullptr;
    if (cache) {
      auto it = cache->outlines.find(&group);
      if (it != cache->outlines.end()) outline = &it->second.fill;
    }
    if (!outline) {
      built = fill_outline(group.clip->path, t);
      outline = &built;
    }
    if (outline->has_value()) {
      clip.emplace();
      clip->width = canvas.width;
      clip->row0 = canvas.row0;
      clip->coverage.assign(static_cast<std::size_t>(canvas.width) * canvas.rows, 0);
      cover(painter, canvas, **outline, group.clip->fill_rule, *clip);
      if (mask) {
        const std::uint8_t* m = mask->coverage.data();
        for (std::size_t i = 0; i < clip->coverage.size(); ++i) {
          const unsigned v = m[i] * clip->coverage[i];
          clip->coverage[i] = static_cast<std::uint8_t>((v + 128 + ((v + 128) >> 8)) >> 8);
        }
      }
      mask = &*clip;
    }
  }
  if (group.opacity < 1.0f) {
    if (canvas.width > MAX_WIDTH - 1) return;
    const double opacity = std::clamp(static_cast<double>(group.opacity), 0.0, 1.0);
    const auto alpha = static_cast<agg::cover_type>(std::lround(opacity * 255.0));
    if (alpha == 0) return;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(canvas.width) * canvas.rows * 4, 0);
    Canvas layer = canvas;
    layer.data = pixels.data();
    for (const Node& child : group.children) render_node(painter, layer, child, t, mask, cache);
    using Blender = agg::blender_rgba_pre<agg::rgba8, agg::order_rgba>;
    std::uint8_t* dst = canvas.data;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      const std::uint8_t* s = &pixels[i];
      if (s[3] != 0) Blender::blend_pix(dst + i, s[0], s[1], s[2], s[3], alpha);
    }
    return;
  }
  for (const Node& child : group.children) render_node(painter, canvas, child, t, mask, cache);
}

}  // namespace

// ----------------------------------------------------------------------------
// Nodes and bands
// ----------------------------------------------------------------------------

std::uint64_t scene_work(const std::vector<Node>& nodes, const AffineMatrix& transform) {
  std::uint64_t work = 0;
  for (const Node& node : nodes) work = add_sat(work, node_work(node, transform));
  return work;
}

RenderCache build_render_cache(const std::vector<Node>& nodes, const AffineMatrix& transform,
                               std::uint32_t grid_rows, std::uint32_t width, std::uint32_t height) {
  std::vector<Job> jobs;
  collect_jobs(nodes, transform, jobs);
  std::vector<Prepared> prepared = parallel_map<Prepared>(jobs.size(), [&](std::size_t i) {
    const Job& job = jobs[i];
    if (const auto* path = std::get_if<PathNode>(job.node))
      return prepare_path(*path, job.transform);
    Prepared p;
    p.fill = fill_outline(std::get<Group>(*job.node).clip->path, job.transform);
    return p;
  });
  RenderCache cache;
  cache.outlines.reserve(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    cache.outlines.emplace(jobs[i].key, std::move(prepared[i]));
  }
  add_stamps_and_images(cache, nodes, transform, grid_rows, width, height);
  return cache;
}

void render_node(Painter& painter, const Canvas& canvas, const Node& node,
                 const AffineMatrix& transform, const Mask* mask, const RenderCache* cache) {
  if (const auto* path = std::get_if<PathNode>(&node)) {
    Prepared built;
    const Prepared* prepared = nullptr;
    if (cache) {
      auto it = cache->outlines.find(path);
      if (it != cache->outlines.end()) prepared = &it->second;
    }
    if (!prepared) {
      built = prepare_path(*path, transform);
      prepared = &built;
    }
    if (path->fill && prepared->fill) {
      paint(painter, canvas, *prepared->fill, path->fill_rule, *path->fill, mask);
    }
    if (path->stroke && prepared->stroke) {
      paint(painter, canvas, *prepared->stroke, WindingRule::NonZero, path->stroke->color, mask);
    }
    return;
  }
  if (const auto* group = std::get_if<Group>(&node)) {
    render_group(painter, canvas, *group, transform, mask, cache);
    return;
  }
  if (const auto* text = std::get_if<TextNode>(&node)) {
    draw_text(painter, canvas, *text, transform, mask);
  } else if (const auto* image = std::get_if<ImageNode>(&node)) {
    draw_image(painter, canvas, *image, transform, mask, cache);
  } else {
    render_markers(painter, canvas, std::get<MarkersNode>(node), transform, mask, cache);
  }
}

void render_pixmap_banded(const Scene& scene, const Canvas& band, const AffineMatrix& transform,
                          bool transparent, const RenderCache* cache) {
  std::fill(band.data, band.data + static_cast<std::size_t>(band.width) * band.rows * 4,
            transparent ? 0 : 255);
  Painter painter;
  for (const Node& node : scene.nodes) render_node(painter, band, node, transform, nullptr, cache);
}

// ----------------------------------------------------------------------------
// Pages
// ----------------------------------------------------------------------------

std::variant<Pixmap, std::string> render_pixmap(const Scene& scene, bool transparent, double scale,
                                                Banding banding) {
  if (!(std::isfinite(scale) && scale > 0)) scale = 1.0;
  auto pixels_of = [](double v) -> std::uint32_t {
    const double r = std::round(v);
    if (std::isnan(r)) return 0;
    return static_cast<std::uint32_t>(std::clamp(r, 1.0, 4294967295.0));
  };
  const std::uint32_t width = pixels_of(scene.width * scale);
  const std::uint32_t height = pixels_of(scene.height * scale);
  const double bytes = static_cast<double>(width) * height * 4.0;
  if (bytes > MAX_RASTER_BYTES) {
    return "raster would be " + std::to_string(width) + " x " + std::to_string(height) + " px (" +
           fixed(bytes / 1e9, 1) + " GB, limit 4 GB); reduce the figure size or the dpi";
  }
  // Rows are addressed with int strides, so widths from 2^29 cannot be drawn.
  if (width == 0 || height == 0 || width >= MAX_WIDTH) {
    return "cannot allocate a " + std::to_string(width) + " x " + std::to_string(height) +
           " px raster";
  }
  Pixmap out;
  out.width = width;
  out.height = height;
  out.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
  const AffineMatrix page{scale, 0, 0, scale, 0, 0};

  bool banded = banding == Banding::Bands;
  if (banding == Banding::Auto) {
    banded = static_cast<double>(width) * height >= BAND_MIN_PIXELS && height > BAND_ROWS &&
             scene_work(scene.nodes, page) >= BAND_MIN_WORK;
  }
  // The band layout is the same whether or not the bands are drawn separately; a single band
  // still cuts edges at its rows.
  const std::uint32_t grid_bands = (height + BAND_ROWS - 1) / BAND_ROWS;
  const std::uint32_t grid_rows = (height + grid_bands - 1) / grid_bands;
  const std::uint32_t bands = banded ? grid_bands : 1;
  const std::uint32_t band_rows = banded ? grid_rows : height;
  auto band = [&](std::uint32_t i) {
    Canvas c;
    c.width = width;
    c.grid_rows = grid_rows;
    c.row0 = static_cast<int>(i * band_rows);
    c.rows = static_cast<int>(std::min(band_rows, height - i * band_rows));
    c.data = out.pixels.data() + static_cast<std::size_t>(c.row0) * width * 4;
    return c;
  };
  if (bands == 1) {
    render_pixmap_banded(scene, band(0), page, transparent, nullptr);
  } else {
    const RenderCache cache = build_render_cache(scene.nodes, page, grid_rows, width, height);
    parallel_for(bands, [&](std::size_t i) {
      render_pixmap_banded(scene, band(static_cast<std::uint32_t>(i)), page, transparent, &cache);
    });
  }
  if (out.pixels.size() != static_cast<std::size_t>(width) * height * 4) {
    return "cannot allocate a " + std::to_string(width) + " x " + std::to_string(height) +
           " px raster";
  }
  return out;
}

void unpremultiply(std::vector<std::uint8_t>& pixels) {
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const std::uint8_t a = pixels[i + 3];
    if (a == 255) continue;
    const double scale = a / 255.0;
    for (int k = 0; k < 3; ++k) {
      const double v = pixels[i + k] / scale + 0.5;
      pixels[i + k] =
          std::isnan(v) ? 0 : static_cast<std::uint8_t>(std::min(255.0, std::max(0.0, v)));
    }
  }
}

std::vector<std::uint8_t> to_png(const Scene& scene, double dpi, bool transparent) {
  if (!(std::isfinite(dpi) && dpi > 0)) dpi = 72.0;
  auto rendered = render_pixmap(scene, transparent, dpi / 72.0);
  if (auto* message = std::get_if<std::string>(&rendered)) throw_value_error(*message);
  Pixmap& pixmap = std::get<Pixmap>(rendered);
  if (transparent) unpremultiply(pixmap.pixels);
  const std::size_t stride = static_cast<std::size_t>(pixmap.width) * 4;
  if (auto message = png::check_frame_len(pixmap.pixels.size(), stride, pixmap.width, pixmap.height,
                                          false, 0)) {
    throw_value_error(*message);
  }
  return png::encode_png(pixmap.pixels.data(), pixmap.pixels.size(), pixmap.width, pixmap.height,
                         png::ppm_from_dpi(dpi));
}

}  // namespace corvane::raster
