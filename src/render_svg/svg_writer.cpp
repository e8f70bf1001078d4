// The SVG writer: document assembly and the markup of paths, text, markers and groups.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/utf8.h"
#include "core/walk.h"
#include "render_svg/svg.h"

#include "svg_writer_p.h"

namespace corvane {

namespace svg {

namespace {

// ----------------------------------------------------------------------------
// Attribute values
// ----------------------------------------------------------------------------

void append_color(std::string& out, Color c) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '#';
  for (std::uint8_t v : {c.r, c.g, c.b}) {
    out += HEX[v >> 4];
    out += HEX[v & 15];
  }
}

void append_alpha(std::string& out, std::uint8_t alpha) {
  append_n3(out, alpha / 255.0);
}

// Fill colour and opacity, or fill="none".
void append_fill(std::string& out, const std::optional<Color>& fill) {
  if (!fill) {
    out += " fill=\"none\"";
    return;
  }
  out += " fill=\"";
  append_color(out, *fill);
  out += '"';
  if (fill->a != 255) {
    out += " fill-opacity=\"";
    append_alpha(out, fill->a);
    out += '"';
  }
}

// Stroke attributes; markers leave the dash list out.
void append_stroke(std::string& out, const std::optional<StrokeStyle>& stroke, bool with_dash) {
  if (!stroke) {
    out += " stroke=\"none\"";
    return;
  }
  out += " stroke=\"";
  append_color(out, stroke->color);
  out += "\" stroke-width=\"";
  append_n3(out, stroke->width);
  out += '"';
  if (stroke->color.a != 255) {
    out += " stroke-opacity=\"";
    append_alpha(out, stroke->color.a);
    out += '"';
  }
  if (stroke->cap == CapStyle::Round) out += " stroke-linecap=\"round\"";
  if (stroke->cap == CapStyle::Square) out += " stroke-linecap=\"square\"";
  if (stroke->join == JoinStyle::Round) out += " stroke-linejoin=\"round\"";
  if (stroke->join == JoinStyle::Bevel) out += " stroke-linejoin=\"bevel\"";
  if (with_dash && stroke->dash) {
    out += " stroke-dasharray=\"";
    bool first = true;
    for (float v : *stroke->dash) {
      if (!first) out += ',';
      first = false;
      append_n3(out, v);
    }
    out += '"';
  }
}

// ----------------------------------------------------------------------------
// Text positions
// ----------------------------------------------------------------------------

// Whether each glyph of `run` stands for exactly one character of its text and each character
// for one glyph: the glyphs' clusters are the character starts, each taken once.
bool glyphs_match_characters(const GlyphRun& run) {
  std::vector<std::size_t> starts;
  starts.reserve(run.text.size());
  for (std::size_t pos = 0; pos < run.text.size();) {
    starts.push_back(pos);
    pos += decode_utf8_at(run.text, pos).second;
  }
  if (starts.size() != run.glyphs.size()) return false;
  std::vector<bool> taken(starts.size(), false);
  for (const PositionedGlyph& g : run.glyphs) {
    const auto it = std::lower_bound(starts.begin(), starts.end(), g.cluster);
    if (it == starts.end() || *it != g.cluster) return false;
    const auto k = static_cast<std::size_t>(it - starts.begin());
    if (taken[k]) return false;
    taken[k] = true;
  }
  return true;
}

// How many glyph positions a run's x and y lists carry. Viewers apply the lists per character,
// while the shaper positions glyphs. Where glyphs and characters correspond one to one, every
// glyph's position goes to its character. Where shaping merged characters into clusters
// (combining marks, ligatures), values per character would either shift later glyphs onto the
// wrong characters or, shared within a cluster, make a viewer place a mark or a ligature's
// second letter on its own and break the cluster apart; there the run gets only its origin
// and the viewer lays it out with the same embedded face.
std::size_t positioned_glyphs(const GlyphRun& run) {
  return glyphs_match_characters(run) ? run.glyphs.size() : 1;
}

// ----------------------------------------------------------------------------
// Nodes
// ----------------------------------------------------------------------------

void write_path(SvgWriter& w, const PathNode& node) {
  std::string& out = w.body;
  out += "<path d=\"";
  out += path_data(node.path);
  out += '"';
  append_fill(out, node.fill);
  if (node.fill_rule == WindingRule::EvenOdd) out += " fill-rule=\"evenodd\"";
  append_stroke(out, node.stroke, true);
  out += "/>\n";
}

void write_text(SvgWriter& w, const TextNode& node) {
  std::string& out = w.body;
  for (const GlyphRun& run : node.runs) {
    if (run.glyphs.empty()) continue;
    const std::string* family = nullptr;
    for (const auto& [id, name] : w.fonts) {
      if (id == run.font.data.get()) family = &name;
    }
    const std::size_t count = positioned_glyphs(run);
    out += "<text x=\"";
    for (std::size_t i = 0; i < count; ++i) {
      if (i) out += ' ';
      append_n3(out, node.x + static_cast<double>(run.glyphs[i].x));
    }
    out += "\" y=\"";
    for (std::size_t i = 0; i < count; ++i) {
      if (i) out += ' ';
      append_n3(out, node.y + static_cast<double>(run.glyphs[i].y));
    }
    out += "\" font-family=\"'";
    out += family ? *family : "sans-serif";
    out += "', sans-serif\" font-size=\"";
    append_d32(out, run.size);
    out += "\" fill=\"";
    append_color(out, node.color);
    out += '"';
    if (node.color.a != 255) {
      out += " opacity=\"";
      append_alpha(out, node.color.a);
      out += '"';
    }
    out += " xml:space=\"preserve\">";
    append_xml_text(out, run.text);
    out += "</text>\n";
  }
}

void write_markers(SvgWriter& w, const MarkersNode& node) {
  if (node.positions.empty()) return;
  const std::string id = "m" + std::to_string(w.marker_counter++);
  w.defs += "<path id=\"" + id + "\" d=\"" + path_data(node.shape) + "\"/>\n";

  std::string& out = w.body;
  out += "<g";
  append_fill(out, node.fill);
  if (node.fill_rule == WindingRule::EvenOdd) out += " fill-rule=\"evenodd\"";
  append_stroke(out, node.stroke, false);
  out += ">\n";
  const auto use = [&](Point p) {
    out += "<use xlink:href=\"#" + id + "\" x=\"";
    append_n3(out, p.x);
    out += "\" y=\"";
    append_n3(out, p.y);
    out += '"';
  };
  if (node.colors) {
    const std::size_t n = std::min(node.positions.size(), node.colors->size());
    for (std::size_t i = 0; i < n; ++i) {
      const Color c = (*node.colors)[i];
      use(node.positions[i]);
      out += " fill=\"";
      append_color(out, c);
      out += '"';
      if (c.a != 255) {
        out += " fill-opacity=\"";
        append_alpha(out, c.a);
        out += '"';
      }
      out += "/>\n";
    }
  } else {
    for (Point p : node.positions) {
      use(p);
      out += "/>\n";
    }
  }
  out += "</g>\n";
}

// The opening tag of a group: its own transform, opacity and clip (defined in <defs>).
void open_group(SvgWriter& w, const Group& group) {
  std::string attrs;
  const AffineMatrix& m = group.transform;
  if (!m.is_identity()) {
    attrs += " transform=\"matrix(";
    const double values[] = {m.a, m.b, m.c, m.d, m.e, m.f};
    for (int i = 0; i < 6; ++i) {
      if (i) attrs += ',';
      append_n3(attrs, values[i]);
    }
    attrs += ")\"";
  }
  if (group.opacity < 1.0f) {
    attrs += " opacity=\"";
    append_n3(attrs, group.opacity);
    attrs += '"';
  }
  if (group.clip) {
    const std::string id = "clip" + std::to_string(w.clip_counter++);
    w.defs += "<clipPath id=\"" + id + "\" clipPathUnits=\"userSpaceOnUse\"><path d=\"" +
              path_data(group.clip->path) + "\"" +
              (group.clip->fill_rule == WindingRule::EvenOdd ? " clip-rule=\"evenodd\"" : "") +
              "/></clipPath>\n";
    attrs += " clip-path=\"url(#" + id + ")\"";
  }
  w.body += "<g" + attrs + ">\n";
}

// The markup of a walk over the scene: a group is a <g> around its children.
struct MarkupWriter {
  SvgWriter& w;

  void leaf(const Node& node, const AffineMatrix& t) {
    if (const auto* path = std::get_if<PathNode>(&node)) {
      write_path(w, *path);
    } else if (const auto* text = std::get_if<TextNode>(&node)) {
      write_text(w, *text);
    } else if (const auto* image = std::get_if<ImageNode>(&node)) {
      write_image(w, *image, t);
    } else {
      write_markers(w, std::get<MarkersNode>(node));
    }
  }
  bool enter(const Group& group, const AffineMatrix&) {
    open_group(w, group);
    return true;
  }
  void leave(const Group&, const AffineMatrix&) { w.body += "</g>\n"; }
};

// Registers the faces of the text runs of a walk, in order of first use.
struct FontCollector {
  SvgWriter& w;
  std::string& style;

  void leaf(const Node& node, const AffineMatrix&) {
    const auto* text = std::get_if<TextNode>(&node);
    if (!text) return;
    for (const GlyphRun& run : text->runs) {
      const void* id = run.font.data.get();
      bool known = false;
      for (const auto& entry : w.fonts) known = known || entry.first == id;
      if (known) continue;
      std::string name = "CorvaneFont" + std::to_string(w.fonts.size());
      style += "@font-face{font-family:'" + name + "';src:url(data:font/ttf;base64,";
      if (run.font.data) style += base64(run.font.data->data(), run.font.data->size());
      style += ") format('truetype');}\n";
      w.fonts.emplace_back(id, std::move(name));
    }
  }
};

}  // namespace

// ----------------------------------------------------------------------------
// Shared pieces
// ----------------------------------------------------------------------------

std::string path_data(const Path& path) {
  std::string out;
  out.reserve(path.points().size() * 18 + path.size() * 2);
  path.for_each([&](const PathCommand& cmd) {
    static constexpr char LETTER[] = {'M', 'L', 'Q', 'C', 'Z'};
    out += LETTER[static_cast<int>(cmd.verb)];
    const int n = PATH_VERB_POINTS[static_cast<int>(cmd.verb)];
    for (int i = 0; i < n; ++i) {
      if (i) out += ' ';
      append_n3(out, cmd.pts[i].x);
      out += ' ';
      append_n3(out, cmd.pts[i].y);
    }
    out += ' ';
  });
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void collect_fonts(const std::vector<Node>& nodes, SvgWriter& writer, std::string& style) {
  FontCollector collector{writer, style};
  walk_nodes(nodes, AffineMatrix{}, collector);
}

void write_nodes(SvgWriter& writer, const std::vector<Node>& nodes) {
  MarkupWriter markup{writer};
  walk_nodes(nodes, AffineMatrix{}, markup);
}

}  // namespace svg

// ----------------------------------------------------------------------------
// Document
// ----------------------------------------------------------------------------

std::string render_svg(const Scene& scene, double dpi) {
  svg::SvgWriter writer;
  writer.dpi = dpi;
  std::string style;
  svg::collect_fonts(scene.nodes, writer, style);
  svg::write_nodes(writer, scene.nodes);

  std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"";
  std::string w, h;
  append_d64(w, scene.width);
  append_d64(h, scene.height);
  doc += w + "pt\" height=\"" + h + "pt\" viewBox=\"0 0 " + w + " " + h + "\">\n";
  if (!style.empty() || !writer.defs.empty()) {
    doc += "<defs>";
    if (!style.empty()) doc += "<style>\n" + style + "</style>";
    doc += writer.defs;
    doc += "</defs>\n";
  }
  doc += writer.body;
  doc += "</svg>\n";
  return doc;
}

}  // namespace corvane
