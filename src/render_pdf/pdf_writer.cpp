// The page writer: content streams with graphics-state tracking, resources, images, forms,
// marked content, and the page, catalog and tag tree around them.
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/utf8.h"
#include "pdf_writer_p.h"

namespace corvane::pdf {

namespace {

// A colour channel as PDF's 0 to 1: three decimals tell all 256 values apart, and readers that
// round to 8 bits get the byte back.
void append_channel(std::string& out, std::uint8_t v) {
  // For example 128 is written as 0.502, and 0.502 × 255 = 128.01 rounds back to 128.
  append_trimmed(out, v / 255.0, 3);
}

}  // namespace

// ----------------------------------------------------------------------------
// Graphics state
// ----------------------------------------------------------------------------

Writer::Writer(Document& doc, float width, float height)
    : doc_(doc), width_(width), height_(height) {
  // The page's stream is the first entry of streams_, below every opacity group and form stream
  // pushed later; finish requires that it be the only one left.
  streams_.emplace_back();
  // Scene coordinates run y down from the top left; the page's run y up from the bottom left.
  std::string& out = streams_.back().content;
  // The matrix [1 0 0 -1 0 height] maps a scene point (x, y) to (x, height − y); on a 100 pt page,
  // scene y = 10 lands at page y = 90.
  out += "1 0 0 -1 0 ";
  append_num(out, height);
  out += " cm\n";
  // The page starts with PDF's defaults.
  State& s = streams_.back().states.back();
  // Because the tracked state starts equal to what a reader assumes, the emit_* methods write only
  // what differs, so an opaque black fill with 1 pt solid mitered strokes adds no state operators
  // at all.
  s.fill_rgb = std::array<std::uint8_t, 3>{0, 0, 0};
  s.stroke_rgb = std::array<std::uint8_t, 3>{0, 0, 0};
  s.fill_alpha = 255;
  s.stroke_alpha = 255;
  s.width = 1.0f;
  s.cap = CapStyle::Butt;
  s.join = JoinStyle::Miter;
  s.miter = 10.0f;
  s.dash = std::vector<float>{};
  // The resource object is reserved now so forms and groups can refer to it while drawing; finish
  // writes its dictionary once every font, graphics state and XObject is known.
  resources_ = doc_.reserve();
}

Writer::~Writer() = default;

FontEntry::~FontEntry() {
  // Destroyed font first, then face, then blob, the reverse of the order each is built on the one
  // before.
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
}

Writer::Stream& Writer::stream() {
  // The stream being drawn into: the page, an open opacity group, or a form under construction.
  return streams_.back();
}
Writer::State& Writer::state() {
  return streams_.back().states.back();
}

// ----------------------------------------------------------------------------
// Surface stack
// ----------------------------------------------------------------------------

void Writer::push_transform(const std::array<float, 6>& m) {
  // The stream's matrix and precision are saved so pop can restore them, and the tracked state is
  // duplicated so that after Q it again matches what the reader restores.
  Stream& s = stream();
  Push push{Push::Kind::Saved};
  std::copy(s.ctm, s.ctm + 6, push.ctm);
  push.decimals = s.decimals;
  pushes_.push_back(push);
  s.states.push_back(s.states.back());
  std::string& out = s.content;
  out += "q ";
  // The linear part exactly; the translation is a coordinate of the outer space.
  for (int i = 0; i < 4; ++i) {
    append_num(out, m[i]);
    out += ' ';
  }
  // Translations go through append_coord at the current precision, unlike the four linear entries.
  append_coord(out, m[4], s.decimals);
  out += ' ';
  append_coord(out, m[5], s.decimals);
  out += " cm\n";
  const double* c = push.ctm;
  // The new matrix is c × m with m applied first: with c a translation by (5, 0) and m a scale by
  // 2, the result is [2 0 0 2 5 0], sending (1, 0) to (7, 0).
  const double a = c[0] * m[0] + c[2] * m[1], b = c[1] * m[0] + c[3] * m[1];
  const double cc = c[0] * m[2] + c[2] * m[3], d = c[1] * m[2] + c[3] * m[3];
  const double e = c[0] * m[4] + c[2] * m[5] + c[4], f = c[1] * m[4] + c[3] * m[5] + c[5];
  const double next[6] = {a, b, cc, d, e, f};
  std::copy(next, next + 6, s.ctm);
  // A translation (every marker is drawn under one) keeps the scale and so the precision.
  const bool translation = m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1;
  // The precision follows the larger of the lengths of the images of the unit x and y vectors, so
  // a scale of 2 on x and 0.5 on y is treated as a scale of 2.
  if (!translation) s.decimals = precision_for(std::max(std::hypot(a, b), std::hypot(cc, d)));
}

void Writer::push_clip(const WriterPath& path, WindingRule rule) {
  Stream& s = stream();
  Push push{Push::Kind::Saved};
  std::copy(s.ctm, s.ctm + 6, push.ctm);
  push.decimals = s.decimals;
  pushes_.push_back(push);
  s.states.push_back(s.states.back());
  // The clip lives inside this q, so only the matching pop's Q removes it; W n sets the clip
  // without painting the outline.
  s.content += "q\n";
  emit_path(path);
  s.content += rule == WindingRule::EvenOdd ? "W* n\n" : "W n\n";
}

void Writer::push_opacity(float opacity) {
  Push push{Push::Kind::Opacity};
  push.opacity = opacity;
  std::copy(stream().ctm, stream().ctm + 6, push.ctm);
  push.decimals = stream().decimals;
  pushes_.push_back(push);
  // No q is written; the group's content goes into a stream of its own that starts with the outer
  // matrix and precision but with the default state of a fresh stream, which pop turns into a
  // form.
  Stream group;
  std::copy(push.ctm, push.ctm + 6, group.ctm);
  group.decimals = push.decimals;
  streams_.push_back(std::move(group));
}

void Writer::pop() {
  if (pushes_.empty()) throw_internal_error("PDF surface popped more than pushed");
  const Push push = pushes_.back();
  pushes_.pop_back();
  // Transforms and clips undo the same way: Q in the stream, then the saved state, matrix and
  // precision.
  if (push.kind == Push::Kind::Saved) {
    Stream& s = stream();
    s.content += "Q\n";
    s.states.pop_back();
    std::copy(push.ctm, push.ctm + 6, s.ctm);
    s.decimals = push.decimals;
    return;
  }
  // The group's box: the page's corners in the group's own coordinates.
  Stream group = std::move(streams_.back());
  streams_.pop_back();
  const double* m = push.ctm;
  // Without a finite, nonzero determinant the inverse does not exist and the box stays [0 0 0 0].
  const double det = m[0] * m[3] - m[1] * m[2];
  double bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
  if (std::isfinite(det) && det != 0) {
    bx0 = by0 = HUGE_VAL;
    bx1 = by1 = -HUGE_VAL;
    for (auto [px, py] :
         {std::pair<double, double>{0, 0}, {width_, 0}, {0, height_}, {width_, height_}}) {
      const double x = px - m[4], y = py - m[5];
      // The inverse of the group's matrix applied to a page corner: with scale 2 and translation
      // (10, 0), the corner (110, 50) maps to (50, 25).
      const double u = (m[3] * x - m[2] * y) / det, v = (m[0] * y - m[1] * x) / det;
      bx0 = std::min(bx0, u), by0 = std::min(by0, v);
      bx1 = std::max(bx1, u), by1 = std::max(by1, v);
    }
    // A corner beyond ±3e38, or NaN (which fails every comparison), widens the box to the largest
    // that still fits in single precision.
    const double limit = 3.0e38;
    if (!(std::fabs(bx0) < limit && std::fabs(by0) < limit && std::fabs(bx1) < limit &&
          std::fabs(by1) < limit)) {
      bx0 = by0 = -limit;
      bx1 = by1 = limit;
    }
  }
  const int object = doc_.reserve();
  std::string entries = " /Type /XObject /Subtype /Form /BBox [";
  for (double v : {bx0, by0, bx1, by1}) {
    append_num(entries, static_cast<float>(v));
    entries += ' ';
  }
  entries += "] /Group << /S /Transparency >> /Resources ";
  append_ref(entries, resources_);
  doc_.set_stream(object, entries, group.content);
  const int index = static_cast<int>(xobjects_.size());
  xobjects_.push_back(object);
  // form_inherits_ stays index for index with xobjects_, since draw_form looks up its entry by the
  // /X number.
  form_inherits_.push_back(false);

  // The q and Q keep the group's /ca and /CA from leaking into the outer stream, whose tracked
  // alphas would otherwise no longer match.
  const int gs = ext_gstate_group(push.opacity);
  std::string& out = stream().content;
  out += "q /G";
  append_int(out, gs);
  out += " gs /X";
  append_int(out, index);
  out += " Do Q\n";
}

// ----------------------------------------------------------------------------
// Paths and paint
// ----------------------------------------------------------------------------

int Writer::ext_gstate(bool stroke, std::uint8_t alpha) {
  // Entries are keyed by (0 for fill or 1 for stroke, alpha), so each alpha needs one dictionary
  // per kind; the index is the n of the /Gn name that finish writes.
  const auto key = std::pair<int, int>(stroke ? 1 : 0, alpha);
  auto it = gstate_index_.find(key);
  if (it != gstate_index_.end()) return it->second;
  std::string body = stroke ? "<< /CA " : "<< /ca ";
  append_num(body, std::min(alpha / 255.0f, 1.0f));
  body += " >>";
  gstates_.push_back(std::move(body));
  const int index = static_cast<int>(gstates_.size()) - 1;
  gstate_index_.emplace(key, index);
  return index;
}

int Writer::ext_gstate_group(float opacity) {
  // Keyed by the float's bits, so each distinct opacity gets its own entry.
  int bits;
  // The first key element 2 keeps group entries apart from the alpha entries of ext_gstate in the
  // shared map.
  static_assert(sizeof bits == sizeof opacity);
  std::memcpy(&bits, &opacity, sizeof bits);
  const auto key = std::pair<int, int>(2, bits);
  auto it = gstate_index_.find(key);
  if (it != gstate_index_.end()) return it->second;
  // Both alphas are set because the group's form may both fill and stroke.
  std::string body = "<< /ca ";
  append_num(body, opacity);
  body += " /CA ";
  append_num(body, opacity);
  body += " >>";
  gstates_.push_back(std::move(body));
  const int index = static_cast<int>(gstates_.size()) - 1;
  gstate_index_.emplace(key, index);
  return index;
}

void Writer::emit_fill_color(const Color& c) {
  State& s = state();
  const std::array<std::uint8_t, 3> rgb{c.r, c.g, c.b};
  std::string& out = stream().content;
  // Colour and alpha are tracked apart: a red opaque path followed by a red half-transparent one
  // writes "1 0 0 rg" once and only a gs for the second.
  if (s.fill_rgb != rgb) {
    for (std::uint8_t v : rgb) {
      append_channel(out, v);
      out += ' ';
    }
    out += "rg\n";
    s.fill_rgb = rgb;
  }
  emit_fill_alpha(c.a);
}

void Writer::emit_fill_alpha(std::uint8_t a) {
  State& s = state();
  // PDF colour operators carry no alpha, so it is set through an ExtGState entry.
  if (s.fill_alpha == a) return;
  std::string& out = stream().content;
  out += "/G";
  append_int(out, ext_gstate(false, a));
  out += " gs\n";
  s.fill_alpha = a;
}

void Writer::emit_stroke(const WriterStroke& k) {
  State& s = state();
  std::string& out = stream().content;
  const std::array<std::uint8_t, 3> rgb{k.color.r, k.color.g, k.color.b};
  if (s.stroke_rgb != rgb) {
    for (std::uint8_t v : rgb) {
      append_channel(out, v);
      out += ' ';
    }
    out += "RG\n";
    s.stroke_rgb = rgb;
  }
  if (s.stroke_alpha != k.color.a) {
    out += "/G";
    append_int(out, ext_gstate(true, k.color.a));
    out += " gs\n";
    s.stroke_alpha = k.color.a;
  }
  // Width and dash lengths are distances in the current space and follow its precision; the miter
  // limit is a ratio and does not.
  if (s.width != k.width) {
    append_coord(out, k.width, stream().decimals);
    out += " w\n";
    s.width = k.width;
  }
  if (s.cap != k.cap) {
    append_int(out, static_cast<int>(k.cap));  // butt 0, round 1, square 2, as PDF numbers them
    out += " J\n";
    s.cap = k.cap;
  }
  if (s.join != k.join) {
    append_int(out, static_cast<int>(k.join));  // miter 0, round 1, bevel 2
    out += " j\n";
    s.join = k.join;
  }
  if (s.miter != k.miter_limit) {
    append_num(out, k.miter_limit);
    out += " M\n";
    s.miter = k.miter_limit;
  }
  if (s.dash != k.dash) {
    out += '[';
    for (float v : k.dash) {
      append_coord(out, v, stream().decimals);
      out += ' ';
    }
    // The dash phase is always 0; an empty vector writes "[] 0 d", a solid line, which equals the
    // state the constructor starts from.
    out += "] 0 d\n";
    s.dash = k.dash;
  }
}

void Writer::emit_path(const WriterPath& path) {
  std::string& out = stream().content;
  // The reserve assumes about nine characters per coordinate and three per operator.
  out.reserve(out.size() + path.xy.size() * 9 + path.ops.size() * 3);
  const float* p = path.xy.data();
  const int decimals = stream().decimals;
  auto pt = [&](int n) {
    for (int i = 0; i < n; ++i) {
      append_coord(out, *p++, decimals);
      out += ' ';
    }
  };
  // Points are consumed in the layout to_pdf_path builds: two values for a move or line, six for a
  // cubic, none for a close.
  for (WriterPath::Op op : path.ops) {
    switch (op) {
      case WriterPath::Op::Move:
        pt(2);
        out += "m\n";
        break;
      case WriterPath::Op::Line:
        pt(2);
        out += "l\n";
        break;
      case WriterPath::Op::Cubic:
        pt(6);
        out += "c\n";
        break;
      case WriterPath::Op::Close:
        out += "h\n";
        break;
    }
  }
}

namespace {

// The painting operator for a fill, a stroke or both.
const char* paint_op(bool fill, bool stroke, WindingRule rule) {
  const bool even_odd = rule == WindingRule::EvenOdd;
  if (fill && stroke) return even_odd ? "B*\n" : "B\n";
  if (fill) return even_odd ? "f*\n" : "f\n";
  // Stroke alone, the only case left: draw_path returns early and form paints nothing when there
  // is neither fill nor stroke.
  return "S\n";
}

}  // namespace

void Writer::draw_path(const WriterPath& path) {
  // fill_ and stroke_ are whatever set_fill and set_stroke last set; the renderer sets both before
  // each path.
  if (!fill_ && !stroke_) return;
  if (fill_) emit_fill_color(fill_->color);
  if (stroke_) emit_stroke(*stroke_);
  emit_path(path);
  // A stroke-only path passes NonZero, which paint_op ignores.
  stream().content +=
      paint_op(fill_.has_value(), stroke_.has_value(), fill_ ? fill_->rule : WindingRule::NonZero);
}

// ----------------------------------------------------------------------------
// Forms
// ----------------------------------------------------------------------------

int Writer::form(const WriterPath& path, std::optional<WriterFill> fill,
                 std::optional<WriterStroke> stroke, bool inherit_fill) {
  // Drawn into a stream of its own, starting from an unknown state, at the precision of the
  // space it is drawn in (by translations only).
  const int decimals = stream().decimals;
  // The form's stream has a default state, so every colour and stroke setting it needs is written
  // into it.
  streams_.emplace_back();
  stream().decimals = decimals;
  const bool has_fill = inherit_fill || fill.has_value();
  // With inherit_fill no colour is written, so the fill the caller sets before each Do paints the
  // shape; has_fill is then true even without a fill.
  if (fill && !inherit_fill) emit_fill_color(fill->color);
  if (stroke) emit_stroke(*stroke);
  if (has_fill || stroke) {
    emit_path(path);
    stream().content +=
        paint_op(has_fill, stroke.has_value(), fill ? fill->rule : WindingRule::NonZero);
  }
  std::string content = std::move(stream().content);
  streams_.pop_back();

  // The box covers the outline and the widest a stroke can reach past it (a miter spike).
  double pad = 1;
  if (stroke) {
    const double half = std::fabs(stroke->width) / 2;
    pad += half * std::max<double>({1.5, stroke->miter_limit});
  }
  const int object = doc_.reserve();
  std::string entries = " /Type /XObject /Subtype /Form /BBox [";
  for (double v : {path.x0 - pad, path.y0 - pad, path.x1 + pad, path.y1 + pad}) {
    // Clamping before the float conversion keeps huge coordinates in range.
    append_coord(entries, static_cast<float>(std::clamp(v, -3.0e38, 3.0e38)), stream().decimals);
    entries += ' ';
  }
  entries += "] /Resources ";
  append_ref(entries, resources_);
  doc_.set_stream(object, entries, content);
  xobjects_.push_back(object);
  form_inherits_.push_back(inherit_fill);
  return static_cast<int>(xobjects_.size()) - 1;
}

void Writer::draw_form(int form) {
  // An inheriting form is drawn only with a current fill, whose colour is set first; with none,
  // nothing is drawn, stroke included.
  if (form_inherits_[form]) {
    if (!fill_) return;
    emit_fill_color(fill_->color);
  }
  std::string& out = stream().content;
  out += "/X";
  append_int(out, form);
  out += " Do\n";
}

// ----------------------------------------------------------------------------
// Images
// ----------------------------------------------------------------------------

int Writer::image(const ImageData& image) {
  // -1 marks an image that cannot be embedded; the renderer skips drawing it.
  const auto needed = ImageData::byte_size(image.width, image.height);
  if (image.width == 0 || image.height == 0 || !image.rgba || !needed ||
      image.rgba->size() < *needed) {
    return -1;
  }
  // The same buffer at the same size reuses its XObject, so a picture drawn many times is embedded
  // once.
  const auto key =
      std::make_tuple(static_cast<const void*>(image.rgba.get()), image.width, image.height);
  auto it = image_index_.find(key);
  if (it != image_index_.end()) return it->second;

  // The pixels are split into the RGB image and an alpha check; an image with every alpha at 255
  // gets no soft mask.
  const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
  const std::uint8_t* src = image.rgba->data();
  std::vector<std::uint8_t> rgb(pixels * 3);
  bool opaque = true;
  for (std::size_t i = 0; i < pixels; ++i) {
    rgb[3 * i] = src[4 * i];
    rgb[3 * i + 1] = src[4 * i + 1];
    rgb[3 * i + 2] = src[4 * i + 2];
    opaque = opaque && src[4 * i + 3] == 255;
  }
  std::string size;
  size += " /Width ";
  append_int(size, image.width);
  size += " /Height ";
  append_int(size, image.height);
  size += " /BitsPerComponent 8";

  int mask = 0;
  if (!opaque) {
    std::vector<std::uint8_t> alpha(pixels);
    for (std::size_t i = 0; i < pixels; ++i) alpha[i] = src[4 * i + 3];
    // The alpha channel becomes a DeviceGray image that the colour image names as its /SMask.
    mask = doc_.reserve();
    doc_.set_stream(mask, " /Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceGray",
                    alpha.data(), alpha.size());
  }
  const int object = doc_.reserve();
  std::string entries = " /Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceRGB";
  if (mask) {
    entries += " /SMask ";
    append_ref(entries, mask);
  }
  doc_.set_stream(object, entries, rgb.data(), rgb.size());
  xobjects_.push_back(object);
  form_inherits_.push_back(false);
  const int index = static_cast<int>(xobjects_.size()) - 1;
  image_index_.emplace(key, index);
  // Keeping a copy of the buffer's handle keeps the buffer, and so the address in the key, taken
  // for the writer's lifetime.
  image_buffers_.push_back(image.rgba);
  return index;
}

void Writer::draw_image(int image, float width, float height) {
  // The image's first row is the top of its unit square; y runs down here.
  std::string& out = stream().content;
  // The matrix [w 0 0 −h 0 h] flips the unit square: at 40 × 30, the first row lands at y = 0 and
  // the last at y = 30.
  out += "q ";
  append_num(out, width);
  out += " 0 0 ";
  append_num(out, -height);
  out += " 0 ";
  append_num(out, height);
  out += " cm /X";
  append_int(out, image);
  out += " Do Q\n";
}

// ----------------------------------------------------------------------------
// Marked content
// ----------------------------------------------------------------------------

void Writer::begin_figure(int mcid) {
  std::string& out = stream().content;
  // The MCID is the number the Figure element's /K and the parent tree's entry 0 refer to in
  // finish; each BDC needs a matching end_marked.
  out += "/Figure << /MCID ";
  append_int(out, mcid);
  out += " >> BDC\n";
}

void Writer::end_marked() {
  stream().content += "EMC\n";
}

// ----------------------------------------------------------------------------
// Page and document
// ----------------------------------------------------------------------------

namespace {

// XML text with the markup characters escaped and characters XML cannot hold replaced.
std::string xml_text(std::string_view text) {
  std::string out;
  append_xml_text(out, text);
  return out;
}

std::string xmp_packet(const TagInfo& tags) {
  std::string x =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n";
  // The title is optional; language and producer are always written.
  if (tags.title) {
    x += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xml_text(*tags.title) +
         "</rdf:li></rdf:Alt></dc:title>\n";
  }
  x += "<dc:language><rdf:Bag><rdf:li>" + xml_text(tags.lang) +
       "</rdf:li></rdf:Bag></dc:language>\n";
  x += "<pdf:Producer>" + xml_text(tags.producer) + "</pdf:Producer>\n";
  x += "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
  return x;
}

}  // namespace

std::vector<std::uint8_t> Writer::finish(const std::optional<TagInfo>& tags) {
  // Every push must be popped, which also leaves only the page's stream.
  if (streams_.size() != 1 || !pushes_.empty()) {
    throw_internal_error("PDF page finished with open groups");
  }
  // The page's stream becomes the page's content object.
  const int contents = doc_.reserve();
  doc_.set_stream(contents, "", stream().content);

  // Fonts.
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    // Fonts are written only now, each into the object paired with it at the same index, named /F
    // plus that index.
    write_font(*fonts_[i], static_cast<int>(i), font_objects_[i]);
  }

  // The one resource dictionary shared by the page and every form.
  std::string res = "<< /ProcSet [/PDF /Text /ImageB /ImageC]";
  // One subdictionary of names /<prefix><index>, each with its value.
  auto named = [&](const char* key, char prefix, std::size_t count, auto&& append_value) {
    // Empty lists are left out; otherwise two graphics states give " /ExtGState << /G0 << … >> /G1
    // << … >> >>", the names the content streams use.
    if (count == 0) return;
    res += key;
    res += " <<";
    for (std::size_t i = 0; i < count; ++i) {
      res += " /";
      res += prefix;
      append_int(res, static_cast<long long>(i));
      res += ' ';
      append_value(i);
    }
    res += " >>";
  };
  named(" /Font", 'F', fonts_.size(), [&](std::size_t i) { append_ref(res, font_objects_[i]); });
  named(" /ExtGState", 'G', gstates_.size(), [&](std::size_t i) { res += gstates_[i]; });
  named(" /XObject", 'X', xobjects_.size(), [&](std::size_t i) { append_ref(res, xobjects_[i]); });
  res += " >>";
  // This fills the object reserved in the constructor, which the page and every form name as their
  // resources.
  doc_.set(resources_, std::move(res));

  const int pages = doc_.reserve();
  const int page = doc_.reserve();
  const int catalog = doc_.reserve();
  std::string p = "<< /Type /Page /Parent ";
  append_ref(p, pages);
  p += " /MediaBox [0 0 ";
  append_num(p, width_);
  p += ' ';
  append_num(p, height_);
  p += "] /Resources ";
  append_ref(p, resources_);
  p += " /Contents ";
  append_ref(p, contents);
  // /StructParents 0 ties the page to entry 0 of the parent tree; /Tabs /S orders tabbing by
  // structure.
  if (tags) p += " /StructParents 0 /Tabs /S";
  p += " >>";
  doc_.set(page, std::move(p));
  std::string kids = "<< /Type /Pages /Kids [";
  append_ref(kids, page);
  kids += "] /Count 1 >>";
  doc_.set(pages, std::move(kids));

  std::string cat = "<< /Type /Catalog /Pages ";
  append_ref(cat, pages);
  int info = 0;
  if (tags) {
    // The structure tree has one Figure whose /K 0 is the marked content that begin_figure opened,
    // and the parent tree maps entry 0 back to that Figure.
    const int root = doc_.reserve();
    const int figure = doc_.reserve();
    const int parents = doc_.reserve();
    const int metadata = doc_.reserve();
    std::string fig = "<< /Type /StructElem /S /Figure /P ";
    append_ref(fig, root);
    fig += " /Pg ";
    append_ref(fig, page);
    fig += " /K 0 /Alt ";
    append_text_string(fig, tags->alt);
    fig += " >>";
    doc_.set(figure, std::move(fig));
    std::string r = "<< /Type /StructTreeRoot /K [";
    append_ref(r, figure);
    r += "] /ParentTree ";
    append_ref(r, parents);
    r += " /ParentTreeNextKey 1 >>";
    doc_.set(root, std::move(r));
    // The next free parent tree key is 1, since only key 0 is used.
    std::string pt = "<< /Nums [0 [";
    append_ref(pt, figure);
    pt += "]] >>";
    doc_.set(parents, std::move(pt));
    doc_.set_stream(metadata, " /Type /Metadata /Subtype /XML", xmp_packet(*tags), false);

    cat += " /StructTreeRoot ";
    append_ref(cat, root);
    cat += " /MarkInfo << /Marked true >> /Lang ";
    append_text_string(cat, tags->lang);
    cat += " /Metadata ";
    append_ref(cat, metadata);
    // Readers are asked to show the title rather than the file name only when there is one.
    if (tags->title) cat += " /ViewerPreferences << /DisplayDocTitle true >>";

    // The Info dictionary repeats the title and producer; without tags info stays 0.
    info = doc_.reserve();
    std::string in = "<<";
    if (tags->title) {
      in += " /Title ";
      append_text_string(in, *tags->title);
    }
    in += " /Producer ";
    append_text_string(in, tags->producer);
    in += " >>";
    doc_.set(info, std::move(in));
  }
  cat += " >>";
  doc_.set(catalog, std::move(cat));
  return doc_.finish(catalog, info);
}

}  // namespace corvane::pdf
