// The scene graph: the resolution-independent description of a figure that every backend reads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/image.h"

namespace corvane {

/// A point in scene units (points, y down).
struct Point {
  double x = 0.0;
  double y = 0.0;
};

/// sRGB colour with straight alpha; 255 is opaque.
struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

/// Line ends.
enum class CapStyle : std::uint8_t { Butt = 0, Round = 1, Square = 2 };
/// Corners.
enum class JoinStyle : std::uint8_t { Miter = 0, Round = 1, Bevel = 2 };
/// Which points a fill covers.
enum class WindingRule : std::uint8_t { NonZero = 0, EvenOdd = 1 };

/// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f).
struct AffineMatrix {
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;

  /// True only for exactly (1, 0, 0, 1, 0, 0).
  bool is_identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
  /// This matrix applied after `inner`: the result maps p to this(inner(p)).
  AffineMatrix operator*(const AffineMatrix& inner) const {
    return {a * inner.a + c * inner.b,     b * inner.a + d * inner.b,
            a * inner.c + c * inner.d,     b * inner.c + d * inner.d,
            a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
  }
  /// Maps one point.
  Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
};

/// The kind of one path command; the values index `PATH_VERB_POINTS`.
enum class PathVerb : std::uint8_t { MoveTo, LineTo, QuadTo, CubicTo, ClosePath };

/// How many points each verb consumes from `Path::points`.
inline constexpr int PATH_VERB_POINTS[] = {1, 1, 2, 3, 0};

/// One element of a path as readers see it: the verb and its points (control points first).
struct PathCommand {
  PathVerb verb;
  const Point* pts;  ///< `PATH_VERB_POINTS[verb]` points
};

/// A list of path commands, stored as verbs plus one flat point array so that a
/// million-point line costs 17 bytes a point.
class Path {
 public:
  /// Begins a subpath.
  void move_to(Point p) { push(PathVerb::MoveTo, p); }
  /// A straight segment.
  void line_to(Point p) { push(PathVerb::LineTo, p); }
  /// A quadratic segment: control point, end point.
  void quad_to(Point c, Point p) {
    verbs_.push_back(PathVerb::QuadTo);
    points_.push_back(c);
    points_.push_back(p);
  }
  /// A cubic segment: two control points, end point.
  void cubic_to(Point c1, Point c2, Point p) {
    verbs_.push_back(PathVerb::CubicTo);
    points_.push_back(c1);
    points_.push_back(c2);
    points_.push_back(p);
  }
  /// Closes the current subpath back to its last `MoveTo`.
  void close() { verbs_.push_back(PathVerb::ClosePath); }
  /// Reserves room for `verbs` commands and `points` points.
  void reserve(std::size_t verbs, std::size_t points) {
    verbs_.reserve(verbs);
    points_.reserve(points);
  }
  /// Appends the commands of `other` from its command `first_verb` on, whose points begin at
  /// its point `first_point`.
  void append_tail(const Path& other, std::size_t first_verb, std::size_t first_point) {
    verbs_.insert(verbs_.end(), other.verbs_.begin() + first_verb, other.verbs_.end());
    points_.insert(points_.end(), other.points_.begin() + first_point, other.points_.end());
  }

  /// True when the path has no commands.
  bool empty() const { return verbs_.empty(); }
  /// Number of commands.
  std::size_t size() const { return verbs_.size(); }
  /// The verbs in order.
  const std::vector<PathVerb>& verbs() const { return verbs_; }
  /// All points of all commands, in order.
  const std::vector<Point>& points() const { return points_; }

  /// Calls `fn(PathCommand)` for every command in order.
  template <class Fn>
  void for_each(Fn&& fn) const {
    const Point* p = points_.data();
    for (PathVerb v : verbs_) {
      fn(PathCommand{v, p});
      p += PATH_VERB_POINTS[static_cast<int>(v)];
    }
  }

 private:
  void push(PathVerb v, Point p) {
    verbs_.push_back(v);
    points_.push_back(p);
  }

  std::vector<PathVerb> verbs_;
  std::vector<Point> points_;
};

/// How a path is stroked.
struct StrokeStyle {
  std::optional<std::vector<float>> dash;  ///< on/off lengths, at least 2 entries when present
  double width = 1.0;
  Color color;
  CapStyle cap = CapStyle::Butt;
  JoinStyle join = JoinStyle::Round;
};

/// Whether every backend draws `dash` as a pattern: an even number of entries (at least 2),
/// none negative or NaN, and a positive finite sum of the first `counted` entries (a backend
/// that repeats only part of a long list counts that part). Any other list strokes solid.
inline bool dash_is_drawable(const std::vector<float>& dash,
                             std::size_t counted = static_cast<std::size_t>(-1)) {
  if (dash.size() < 2 || dash.size() % 2 != 0) return false;
  double sum = 0;
  for (std::size_t i = 0; i < dash.size(); ++i) {
    if (!(dash[i] >= 0)) return false;
    if (i < counted) sum += dash[i];
  }
  return sum > 0 && sum <= 1.7976931348623157e308;  // positive and finite
}

/// A path with an optional fill (painted first) and an optional stroke.
struct PathNode {
  Path path;
  std::optional<StrokeStyle> stroke;
  std::optional<Color> fill;
  WindingRule fill_rule = WindingRule::NonZero;
};

/// One face of a font file. Buffers are shared between runs; caches key by `data.get()`.
struct FontData {
  std::shared_ptr<const std::vector<std::uint8_t>> data;
  std::uint32_t index = 0;
};

/// One shaped glyph, positioned relative to its text node's origin.
struct PositionedGlyph {
  float x = 0.0f;             ///< origin x, all earlier advances and the x offset included
  float y = 0.0f;             ///< origin y in the shaper's upward-positive sense
  float advance = 0.0f;       ///< horizontal advance in points
  std::uint32_t cluster = 0;  ///< byte offset in the run's text
  std::uint16_t glyph_id = 0;
};

/// Consecutive glyphs that share one face and size.
struct GlyphRun {
  std::vector<PositionedGlyph> glyphs;
  std::string text;  ///< the UTF-8 source characters of the run
  FontData font;
  float size = 0.0f;  ///< em size in points
};

/// Pre-shaped text with its baseline origin.
struct TextNode {
  std::vector<GlyphRun> runs;
  double x = 0.0;
  double y = 0.0;
  Color color;
};

/// A raster image painted into a normalized rectangle (x0 <= x1, y0 <= y1).
struct ImageNode {
  ImageData image;
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};

/// `image` placed in the caller's rectangle (x, y, w, h), normalized so its min corner comes
/// first; a NaN bound falls back to x or y.
ImageNode place_image(ImageData image, double x, double y, double w, double h);

/// One marker shape repeated at many finite positions.
struct MarkersNode {
  Path shape;  ///< centred on (0, 0)
  std::vector<Point> positions;
  std::optional<std::vector<Color>> colors;  ///< one per position; replaces `fill`
  std::optional<StrokeStyle> stroke;
  std::optional<Color> fill;
  WindingRule fill_rule = WindingRule::NonZero;
};

/// A clip outline in the group's local coordinates.
struct ClipPath {
  Path path;
  WindingRule fill_rule = WindingRule::NonZero;
};

struct Node;

/// Children painted in order under a transform, an optional clip and an opacity.
struct Group {
  std::vector<Node> children;
  std::optional<ClipPath> clip;
  AffineMatrix transform;
  float opacity = 1.0f;
};

/// The five node kinds, in tag order 0 to 4.
struct Node : std::variant<PathNode, TextNode, ImageNode, MarkersNode, Group> {
  using variant::variant;
  Node(Node&&) = default;
  Node& operator=(Node&&) = default;
  // The library only moves nodes; a copy (tests build scenes from initializer lists) recurses
  // once per nesting level.
  Node(const Node&) = default;
  Node& operator=(const Node&) = default;
  /// Takes a group's subtree apart level by level, so that destroying a deeply nested scene
  /// does not recurse once per level.
  ~Node();
};

/// The core scene: top-level nodes in painting order and the page size in points.
struct Scene {
  std::vector<Node> nodes;
  double width = 0.0;
  double height = 0.0;
};

}  // namespace corvane
