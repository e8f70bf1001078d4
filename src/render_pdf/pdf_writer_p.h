// The page writer: content streams with graphics-state tracking, resources, fonts, images,
// forms, marked content, and the page, catalog and tag tree around them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/scene.h"
#include "pdf_document_p.h"

// HarfBuzz objects, held by pointer only.
struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

namespace corvane::pdf {

/// A path ready for the content stream: verbs over f32 points, all finite. Quadratic
/// segments are already raised to cubics.
struct WriterPath {
  enum class Op : std::uint8_t { Move, Line, Cubic, Close };
  std::vector<Op> ops;
  std::vector<float> xy;                 ///< 2 numbers per Move/Line, 6 per Cubic
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  ///< bounds of every point
};

/// A fill: colour and opacity from `color`, and the rule.
struct WriterFill {
  Color color;
  WindingRule rule = WindingRule::NonZero;
};

/// A stroke as the writer draws it.
struct WriterStroke {
  Color color;
  float width = 1.0f;
  float miter_limit = 10.0f;
  CapStyle cap = CapStyle::Butt;
  JoinStyle join = JoinStyle::Miter;
  std::vector<float> dash;  ///< empty for a solid line
};

/// One glyph handed to `Writer::draw_glyphs`, in em units of the run's size.
struct WriterGlyph {
  std::uint16_t id = 0;
  float x_advance = 0;
  float x_offset = 0;  ///< from the pen, in em
  float y_offset = 0;  ///< downward, in em
  std::uint32_t text_start = 0;
  std::uint32_t text_end = 0;
};

/// Document-level data written only with tagged output.
struct TagInfo {
  std::string alt;
  std::optional<std::string> title;
  std::string producer;
  std::string lang;
};

/// An embedded face: its parsed data, the glyphs used and their text.
struct FontEntry {
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  unsigned upem = 1000;
  unsigned glyph_count = 0;
  bool cff = false;
  std::vector<float> widths;            ///< per glyph id, in 1/1000 em; NaN until measured
  std::vector<std::u32string> unicode;  ///< per glyph id, the text it extracts as
  std::vector<bool> mapped;             ///< per glyph id, whether `unicode` is decided
  std::vector<bool> used;               ///< per glyph id
  FontEntry() = default;
  FontEntry(const FontEntry&) = delete;
  FontEntry& operator=(const FontEntry&) = delete;
  ~FontEntry();
};

// What the content stream has set so far; an empty optional is unknown, so the next use
// writes it. Forms start with everything unknown.
struct WriterState {
  std::optional<std::array<std::uint8_t, 3>> fill_rgb;
  std::optional<std::uint8_t> fill_alpha;
  std::optional<std::array<std::uint8_t, 3>> stroke_rgb;
  std::optional<std::uint8_t> stroke_alpha;
  std::optional<float> width;
  std::optional<CapStyle> cap;
  std::optional<JoinStyle> join;
  std::optional<float> miter;
  std::optional<std::vector<float>> dash;
};

struct WriterStream {
  std::string content;
  std::vector<WriterState> states{WriterState{}};
  double ctm[6] = {1, 0, 0, 1, 0, 0};  // user space to page (scene) coordinates
  int decimals = 3;                    // of coordinates in user space (`precision_for`)
};

struct WriterPush {
  enum class Kind : std::uint8_t { Saved, Opacity } kind;
  float opacity = 1;
  double ctm[6] = {1, 0, 0, 1, 0, 0};
  int decimals = 3;
};

/// One page of one document: drawing operations land in the page's content stream or in
/// the form being built; `finish` writes everything else.
class Writer {
 public:
  /// Starts a page of `width` × `height` points (both positive and finite) in `doc`. Scene
  /// coordinates (y down, origin top left) are used as they are.
  Writer(Document& doc, float width, float height);
  ~Writer();

  // Surface stack ------------------------------------------------------------

  /// Pushes an affine transform (a, b, c, d, e, f), all finite.
  void push_transform(const std::array<float, 6>& m);
  /// Pushes a clip to the path's inside under `rule`.
  void push_clip(const WriterPath& path, WindingRule rule);
  /// Pushes an opacity group: what is drawn until the matching pop is composited as one layer
  /// with alpha `opacity` (0 to 1).
  void push_opacity(float opacity);
  /// Pops the most recent push.
  void pop();

  // Drawing --------------------------------------------------------------------

  /// Sets the fill for the next draws (none when absent).
  void set_fill(std::optional<WriterFill> fill) { fill_ = fill; }
  /// Sets the stroke for the next draws (none when absent).
  void set_stroke(std::optional<WriterStroke> stroke) { stroke_ = std::move(stroke); }
  /// Draws `path` with the current fill (painted first) and stroke.
  void draw_path(const WriterPath& path);

  /// The writer's font for a face; created on first use. Throws the internal error "invalid
  /// font data" for a face that cannot be read or has no outlines.
  int font(const FontData& face);
  /// Draws glyphs of font `font` at `size` with the origin (x, y), in the current fill colour;
  /// `text` is the UTF-8 text the glyphs stand for.
  void draw_glyphs(float x, float y, int font, float size, std::string_view text,
                   std::span<const WriterGlyph> glyphs);

  /// The writer's image for straight-alpha RGBA8 pixels, or -1 when the buffer is empty or
  /// shorter than width × height × 4 (nothing is read then).
  int image(const ImageData& image);
  /// Draws `image` into width × height at the current transform (the unit square scaled).
  void draw_image(int image, float width, float height);

  /// A reusable form drawing `path` with `fill` and `stroke`; with `inherit_fill` the form
  /// takes the fill colour current where it is drawn.
  int form(const WriterPath& path, std::optional<WriterFill> fill,
           std::optional<WriterStroke> stroke, bool inherit_fill);
  /// Draws a form at the current transform; a form that inherits its fill takes the current
  /// fill colour.
  void draw_form(int form);

  /// Begins a marked-content sequence tagged /Figure with the given content identifier.
  void begin_figure(int mcid);
  /// Ends it.
  void end_marked();

  /// Finishes the page and the document's objects: resources, fonts, catalog; with `tags`,
  /// the tag tree (one Figure over content identifier 0) and the metadata. Returns the file.
  std::vector<std::uint8_t> finish(const std::optional<TagInfo>& tags);

 private:
  using State = WriterState;
  using Stream = WriterStream;
  using Push = WriterPush;

  Stream& stream();
  State& state();
  void emit_fill_color(const Color& c);
  void emit_fill_alpha(std::uint8_t a);
  void emit_stroke(const WriterStroke& s);
  void emit_path(const WriterPath& path);
  int ext_gstate(bool stroke, std::uint8_t alpha);
  int ext_gstate_group(float opacity);
  void write_font(FontEntry& entry, int index, int object);

  Document& doc_;
  float width_;
  float height_;
  std::vector<Stream> streams_;  // page first, then open opacity groups
  std::vector<Push> pushes_;
  std::optional<WriterFill> fill_;
  std::optional<WriterStroke> stroke_;

  std::map<const void*, int> font_index_;
  std::vector<std::unique_ptr<FontEntry>> fonts_;
  std::vector<int> font_objects_;
  std::map<std::pair<int, int>, int> gstate_index_;  // (kind, value) → resource number
  std::vector<std::string> gstates_;                 // dictionary bodies, by resource number
  std::map<std::tuple<const void*, std::uint32_t, std::uint32_t>, int> image_index_;
  // The pixel buffers of image_index_, kept alive so that a later image (a resampled copy made
  // and freed while drawing) cannot reuse the address of an indexed one.
  std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> image_buffers_;
  std::vector<int> xobjects_;        // object numbers of /X<n>
  std::vector<bool> form_inherits_;  // per xobject, whether it is a fill-inheriting form
  int resources_ = 0;                // object number of the shared resource dictionary
};

}  // namespace corvane::pdf
