// Internals of the raster renderer: band targets, coverage masks, device-space outlines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <agg_color_rgba.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_scanline_p.h>

#include "core/scene.h"

#include "render_cache_p.h"

namespace agg {
/// Sorts one row of cells by x. Replaces the rasterizer's pointer quicksort: the x values are
/// read once into a contiguous array and sorted there, which avoids chasing every pointer at
/// every partition step on rows with many cells. Cells of equal x may come out in any order;
/// the sweep adds them up.
template <>
void qsort_cells<cell_aa>(cell_aa** start, unsigned num);
}  // namespace agg

namespace corvane::raster {

/// Rows [row0, row0 + rows) of a page `width` pixels wide.
/// Everything is addressed in page rows, so every band maps points with the same transform
/// and only the rows it keeps differ.
struct Canvas {
  std::uint8_t* data = nullptr;  ///< premultiplied RGBA of row `row0`, rows packed
  std::uint32_t width = 0;
  int row0 = 0;
  int rows = 0;
  std::uint32_t grid_rows = 32;  ///< band height of the page's band layout, used or not

  /// The first byte of page row `y` (row0 <= y < row0 + rows).
  std::uint8_t* row(int y) const { return data + static_cast<std::size_t>(y - row0) * width * 4; }
};

/// One coverage byte per pixel over the rows of the canvas it clips.
struct Mask {
  std::vector<std::uint8_t> coverage;
  std::uint32_t width = 0;
  int row0 = 0;

  /// The coverage of page row `y`.
  std::uint8_t* row(int y) { return coverage.data() + static_cast<std::size_t>(y - row0) * width; }
  /// The coverage of page row `y`.
  const std::uint8_t* row(int y) const {
    return coverage.data() + static_cast<std::size_t>(y - row0) * width;
  }
};

/// Edges per culling chunk of an `Outline`.
inline constexpr std::uint32_t OUTLINE_CHUNK = 16;
/// Chunks of a long outline handled by one pool task when it is indexed or marked.
inline constexpr std::size_t OUTLINE_TASK_CHUNKS = 4096;

/// A path flattened, stroked and transformed to device pixels: closed polygons whose edges are
/// grouped in chunks with their row range, so a band feeds the rasterizer only the edges that
/// can reach its rows. Built the same way for every band, which keeps bands identical to a
/// single-band render.
struct Outline {
  std::vector<double> xy;             ///< x, y of every vertex
  std::vector<std::uint32_t> starts;  ///< polygon i is vertices [starts[i], starts[i + 1])
  std::vector<double> chunk_lo;       ///< lowest y of the edges leaving vertices [16c, 16c + 16)
  std::vector<double> chunk_hi;       ///< highest y of the same edges
  double y_lo = 0.0;
  double y_hi = 0.0;
  /// Drawn on the grid of sub-pixel cells (`fine_sweep`): a stroke that overlaps itself.
  bool fine = false;
  /// The chunks from left to right by the lowest x of their edges, when `fine`: the two sides
  /// of a long stroke then meet the same cells close together in time.
  std::vector<std::uint32_t> chunk_order;
  /// Per chunk when `fine`, the pixel column of the lowest x of its edges (both ends of each),
  /// clamped to [0, FINE_MAX_WIDTH].
  std::vector<std::uint32_t> chunk_column;
  /// The most pixel columns any chunk's edges reach right of its `chunk_column` (clamped as
  /// it is), when `fine`.
  std::uint32_t chunk_reach = 0;
};

/// The device-space geometry of one node, computed once per render when bands share it.
struct Prepared {
  std::optional<Outline> fill;    ///< fill of a path, or the clip of a group
  std::optional<Outline> stroke;  ///< stroke of a path
};

struct GlyphCache;

/// Read-only state shared by all bands of one render.
struct RenderCache {
  /// Keyed by the address of the `PathNode` or `Group` in the scene.
  std::unordered_map<const void*, Prepared> outlines;
  StampMap stamps;  ///< markers nodes of 64 markers or more whose stamps could be built
  ImageMap images;  ///< every image node's pixels at the size it is drawn
  std::shared_ptr<const GlyphCache> glyphs;  ///< outlines of every glyph of every text node
};

/// Per-task rasterizer state, reused across the nodes of one band.
struct Painter {
  agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> ras{4096};
  agg::scanline_p8 sl;
  std::vector<std::uint8_t> covers;
  std::shared_ptr<GlyphCache> glyphs;  ///< glyph outlines met by this task, made on first use
  const GlyphCache* shared_glyphs = nullptr;  ///< outlines read before the bands started
};

/// The fill outline of `path` under `transform`, or nothing when the path cannot be drawn
/// (no drawing command, non-finite coordinates).
std::optional<Outline> fill_outline(const Path& path, const AffineMatrix& transform);
/// The stroke outline of `path` with `style` under `transform` (stroked in the path's own
/// coordinates, then transformed), or nothing when the path cannot be drawn.
std::optional<Outline> stroke_outline(const Path& path, const StrokeStyle& style,
                                      const AffineMatrix& transform);

/// Whether every point of `path`, mapped by `to_device`, lies within `margin` pixels of the
/// square from 0 to `limit` in device pixels, beyond which no raster is drawn.
bool within_reach(const Path& path, const agg::trans_affine& to_device, double limit,
                  double margin);
/// `path` (in its own coordinates) with every curve piece whose control points stay more than
/// `margin` pixels outside that square replaced by its chord, after splitting the curves that
/// cross it: drawing is unchanged inside the square, and flattening costs little outside.
agg::path_storage reachable_path(const Path& path, const agg::trans_affine& to_device, double limit,
                                 double margin);
/// The stroker's approximation `scale` for a stroke of `width`, lowered where its round joins
/// and caps would take more than a bounded number of points a turn (widths past any raster).
double round_arc_scale(double scale, double width);

/// Fills `outline` with the straight-alpha `color`, source-over, through `mask` if given.
void paint(Painter& painter, const Canvas& canvas, const Outline& outline, WindingRule rule,
           Color color, const Mask* mask);
/// Receives the covered runs of a rasterized outline: page row, first column, length, cover
/// bytes, and whether the run is solid (one cover value, covers[0], for all its pixels).
using SpanSink = std::function<void(int y, int x, int len, const std::uint8_t* covers, bool solid)>;
/// Sub-pixel cells per pixel of `fine_sweep`, across and down.
inline constexpr int FINE_X = 4;
inline constexpr int FINE_Y = 4;
/// The widest page `fine_sweep` draws; its per-thread row of cells grows with the width.
inline constexpr std::uint32_t FINE_MAX_WIDTH = 1u << 16;
/// How much a stroke overlaps itself.
enum class Overlap {
  None,      ///< little: summing coverage within whole pixels draws it right
  Folds,     ///< its outline folds over itself at many corners
  Retraces,  ///< long stretches of it run back over earlier parts
};
/// How much the stroke of `path` with `style` under `transform` overlaps itself; where it does,
/// summing coverage within whole pixels would draw it visibly too heavy.
Overlap stroke_overlap(const Path& path, const StrokeStyle& style, const AffineMatrix& transform);
/// `path` without the straight segments that repeat an earlier one (either way round), the
/// line going on from the end of each dropped one; nothing when none repeats or the path has a
/// closed subpath. Stroked with round caps and joins it covers the same ground, and no part
/// of it lies exactly on another, where no sub-pixel grid could tell the two apart.
std::optional<Path> without_repeated_segments(const Path& path);
/// Marks `outline` to be drawn by `fine_sweep`, with what that needs.
void mark_fine(Outline& outline);
/// Blends the premultiplied colour `c` into `len` premultiplied RGBA pixels at `px` by their
/// covers, as AGG's premultiplied blender does one pixel at a time.
void blend_covers(std::uint8_t* px, const std::uint8_t* covers, int len, const agg::rgba8& c);
/// Where `fine_sweep` keeps the cells of a strip of rows.
enum class FineCells {
  Auto,    ///< a window when the outline's chunks are narrow enough, else whole rows
  Rows,    ///< whole rows of the page
  Window,  ///< a window of columns that moves from left to right (narrow chunks only)
};
/// Rasterizes `outline` in the canvas rows with the non-zero rule applied to each of the
/// FINE_X × FINE_Y cells of a pixel, and hands every covered run to `sink`. The canvas must be
/// at most FINE_MAX_WIDTH pixels wide. The runs and their covers are the same whichever
/// `cells`; only the order and the cuts of the runs differ.
void fine_sweep(const Canvas& canvas, const Outline& outline, const SpanSink& sink,
                FineCells cells = FineCells::Auto);
/// Rasterizes `outline` in the canvas rows and hands every covered run to `sink`.
void for_each_span(Painter& painter, const Canvas& canvas, const Outline& outline, WindingRule rule,
                   const SpanSink& sink);
/// Writes the anti-aliased coverage of `outline` into `mask`, which starts all zero.
void cover(Painter& painter, const Canvas& canvas, const Outline& outline, WindingRule rule,
           Mask& mask);

/// Outlines of every path and clip in `nodes`, for renders whose bands share them.
/// `grid_rows`, `width` and `height` describe the page's band layout.
RenderCache build_render_cache(const std::vector<Node>& nodes, const AffineMatrix& transform,
                               std::uint32_t grid_rows, std::uint32_t width, std::uint32_t height);

/// Adds the stamps of every markers node of 64 markers or more and the drawing-size pixels of
/// every image to `cache`, walking groups with their transforms.
/// Markers are also placed per band of `grid_rows` rows of a page `width` × `height`.
void add_stamps_and_images(RenderCache& cache, const std::vector<Node>& nodes,
                           const AffineMatrix& transform, std::uint32_t grid_rows,
                           std::uint32_t width, std::uint32_t height);

/// Fills one band with the page colour and draws every node of the scene into it.
void render_pixmap_banded(const Scene& scene, const Canvas& band, const AffineMatrix& transform,
                          bool transparent, const RenderCache* cache);

}  // namespace corvane::raster
