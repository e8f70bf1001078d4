// Images on the raster: drawing size, premultiplied resampled pixels, nearest-neighbour spans.
#include "image_draw_p.h"

#include <agg_pixfmt_rgba.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/pixel.h"
#include "core/pool.h"

namespace corvane::raster {

namespace {

constexpr std::uint32_t MAX_IMAGE_WIDTH = 1u << 29;

}  // namespace

PixelSize image_target_size(const ImageNode& node, const AffineMatrix& t) {
  const std::uint32_t w = node.image.width, h = node.image.height;
  const PixelSize own{w, h};
  const double dw = node.x1 - node.x0, dh = node.y1 - node.y0;
  const double dev_w = std::hypot(t.a * dw, t.b * dw);
  const double dev_h = std::hypot(t.c * dh, t.d * dh);
  // Strong enlargement is left to nearest-neighbour drawing from the image's own pixels.
  const double target_w = dev_w > 8.0 * w ? w : dev_w;
  const double target_h = dev_h > 8.0 * h ? h : dev_h;
  if (w == 0 || h == 0 || !(std::isfinite(target_w) && target_w > 0) ||
      !(std::isfinite(target_h) && target_h > 0)) {
    return own;
  }
  return capped_pixel_size(target_w, target_h);
}

std::optional<Pixmap> image_pixmap(const ImageData& image, std::uint32_t width,
                                   std::uint32_t height) {
  const bool resized = width != image.width || height != image.height;
  if (resized && width != 0 && height != 0 && width < MAX_IMAGE_WIDTH) {
    // Resampled and premultiplied in one pass, without the field the raster has no use for.
    if (auto pixels = image.resampled_pixels(width, height, true)) {
      Pixmap out;
      out.width = width;
      out.height = height;
      out.pixels = std::move(*pixels);
      return out;
    }
  }
  // The image's own pixels, or a malformed buffer passed through under the new size.
  ImageData resampled;
  const ImageData* src = &image;
  if (resized) {
    resampled = image.resampled_to(width, height);
    src = &resampled;
  }
  if (src->width == 0 || src->height == 0 || src->width >= MAX_IMAGE_WIDTH || !src->rgba) {
    return std::nullopt;
  }
  const std::optional<std::size_t> bytes = ImageData::byte_size(src->width, src->height);
  if (!bytes || *bytes != src->rgba->size()) return std::nullopt;
  Pixmap out;
  out.width = src->width;
  out.height = src->height;
  out.pixels.resize(*bytes);
  const std::uint8_t* in = src->rgba->data();
  std::uint8_t* o = out.pixels.data();
  for (std::size_t i = 0; i < *bytes; i += 4) {
    const unsigned a = in[i + 3];
    if (a == 255) {
      std::copy(in + i, in + i + 4, o + i);
      continue;
    }
    o[i] = static_cast<std::uint8_t>(mul_div_255(in[i], a));
    o[i + 1] = static_cast<std::uint8_t>(mul_div_255(in[i + 1], a));
    o[i + 2] = static_cast<std::uint8_t>(mul_div_255(in[i + 2], a));
    o[i + 3] = static_cast<std::uint8_t>(a);
  }
  return out;
}

ImageKey image_key(const ImageData& image, PixelSize size) {
  return {image.rgba.get(), image.field.get(), size.width, size.height};
}

// Images covering at least this many device pixels are drawn on the pool when their canvas
// spans several bands of the band grid.
constexpr double PARALLEL_IMAGE_PIXELS = 65536;

void draw_image(Painter& painter, const Canvas& canvas, const ImageNode& node,
                const AffineMatrix& transform, const Mask* mask, const RenderCache* cache) {
  const PixelSize size = image_target_size(node, transform);
  std::optional<Pixmap> built;
  const Pixmap* pixmap = nullptr;
  if (cache) {
    auto it = cache->images.find(image_key(node.image, size));
    if (it != cache->images.end()) pixmap = &it->second;
  }
  if (!pixmap) {
    built = image_pixmap(node.image, size.width, size.height);
    if (!built) return;
    pixmap = &*built;
  }
  const double tw = pixmap->width, th = pixmap->height;
  const double dw = node.x1 - node.x0, dh = node.y1 - node.y0;
  const AffineMatrix grid = transform * AffineMatrix{1, 0, 0, 1, node.x0, node.y0} *
                            AffineMatrix{dw / tw, 0, 0, dh / th, 0, 0};
  const double det = grid.a * grid.d - grid.b * grid.c;
  if (!(std::isfinite(det) && det != 0)) return;
  // Device pixel centres map back to image pixels through the inverse.
  const double ia = grid.d / det, ib = -grid.b / det, ic = -grid.c / det, id = grid.a / det;
  const double ie = -(ia * grid.e + ic * grid.f), iff = -(ib * grid.e + id * grid.f);

  Path frame;
  frame.move_to({0, 0});
  frame.line_to({tw, 0});
  frame.line_to({tw, th});
  frame.line_to({0, th});
  frame.close();
  const std::optional<Outline> outline = fill_outline(frame, grid);
  if (!outline) return;

  using Blender = agg::blender_rgba_pre<agg::rgba8, agg::order_rgba>;
  const std::uint8_t* pixels = pixmap->pixels.data();
  const std::size_t stride = static_cast<std::size_t>(pixmap->width) * 4;
  const double max_col = tw - 1, max_row = th - 1;
  // The source pixel of device pixel (x, y), sampled at the pixel centre; nothing where the
  // inverse gives no number.
  const auto column = [&](double cx, double cy) -> std::optional<std::size_t> {
    const double u = std::floor(ia * cx + ic * cy + ie);
    if (std::isnan(u)) return std::nullopt;
    return static_cast<std::size_t>(std::clamp(u, 0.0, max_col));
  };
  const auto row_of = [&](double cx, double cy) -> std::optional<std::size_t> {
    const double v = std::floor(ib * cx + id * cy + iff);
    if (std::isnan(v)) return std::nullopt;
    return static_cast<std::size_t>(std::clamp(v, 0.0, max_row));
  };
  const auto put = [](std::uint8_t* px, const std::uint8_t* s, unsigned cover) {
    if (s[3] == 0) return;
    if (s[3] == 255 && cover == 255) {
      std::copy(s, s + 4, px);
    } else {
      Blender::blend_pix(px, s[0], s[1], s[2], s[3], cover);
    }
  };

  // An unrotated image: the source column depends on the device column alone and the source
  // row on the device row alone (the cross terms of the inverse are zeros), so the columns are
  // looked up once per draw instead of once per pixel. Same sampling, same pixels.
  std::vector<std::uint32_t> columns;
  constexpr std::uint32_t NO_COLUMN = 0xFFFFFFFFu;
  int first_x = 0;
  if (grid.b == 0 && grid.c == 0) {
    const double left = std::fmin(grid.e, grid.e + grid.a * tw);
    const double right = std::fmax(grid.e, grid.e + grid.a * tw);
    const double width = canvas.width;
    const double lo = std::clamp(std::floor(left) - 1, 0.0, width);
    const double hi = std::clamp(std::ceil(right) + 1, 0.0, width);
    if (lo < hi) {
      first_x = static_cast<int>(lo);
      columns.resize(static_cast<std::size_t>(hi - lo));
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto c = column(first_x + static_cast<double>(i) + 0.5, 0.5);
        columns[i] = c ? static_cast<std::uint32_t>(*c) : NO_COLUMN;
      }
    }
  }
  const int end_x = first_x + static_cast<int>(columns.size());

  const auto draw_rows = [&](Painter& p, const Canvas& rows) {
    for_each_span(p, rows, *outline, WindingRule::NonZero,
                  [&](int y, int x, int len, const std::uint8_t* covers, bool solid) {
                    std::uint8_t* px = rows.row(y) + static_cast<std::size_t>(x) * 4;
                    const std::uint8_t* m = mask ? mask->row(y) + x : nullptr;
                    const double cy = y + 0.5;
                    if (x >= first_x && x + len <= end_x) {
                      const auto row = row_of(x + 0.5, cy);
                      if (!row) return;
                      const std::uint8_t* src = pixels + *row * stride;
                      const std::uint32_t* cols = columns.data() + (x - first_x);
                      for (int i = 0; i < len; ++i, px += 4) {
                        unsigned cover = covers[solid ? 0 : i];
                        if (m) cover = mul_div_255(cover, m[i]);
                        if (cover == 0 || cols[i] == NO_COLUMN) continue;
                        put(px, src + static_cast<std::size_t>(cols[i]) * 4, cover);
                      }
                      return;
                    }
                    for (int i = 0; i < len; ++i, px += 4) {
                      unsigned cover = covers[solid ? 0 : i];
                      if (m) cover = mul_div_255(cover, m[i]);
                      if (cover == 0) continue;
                      const double cx = x + i + 0.5;
                      const auto col = column(cx, cy);
                      const auto row = row_of(cx, cy);
                      if (!col || !row) continue;
                      put(px, pixels + *row * stride + *col * 4, cover);
                    }
                  });
  };
  // A large image on a canvas of several bands of the band grid (a page drawn in one band):
  // those bands side by side on the pool. Edges are cut at the grid's rows either way, so the
  // pixels are the same.
  const int band_rows = static_cast<int>(std::max<std::uint32_t>(canvas.grid_rows, 1));
  const int first_band = canvas.row0 / band_rows, end = canvas.row0 + canvas.rows;
  const int bands = (end + band_rows - 1) / band_rows - first_band;
  const double area = std::fabs(det) * tw * th;
  if (bands < 2 || !(area >= PARALLEL_IMAGE_PIXELS)) {
    draw_rows(painter, canvas);
    return;
  }
  parallel_for(static_cast<std::size_t>(bands), [&](std::size_t k) {
    const int r0 = std::max(canvas.row0, (first_band + static_cast<int>(k)) * band_rows);
    const int r1 = std::min(end, (first_band + static_cast<int>(k) + 1) * band_rows);
    Canvas rows = canvas;
    rows.row0 = r0;
    rows.rows = r1 - r0;
    rows.data = canvas.row(r0);
    Painter local;
    draw_rows(local, rows);
  });
}

}  // namespace corvane::raster
