// Text in PDF: composite fonts keyed by glyph id, subsets with the original glyph ids, widths,
// and the glyph-to-text map that makes the text extractable.
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/errors.h"
#include "core/utf8.h"
#include "pdf_writer_p.h"

namespace corvane::pdf {

namespace {

// Longer texts for one glyph go through /ActualText instead of the map.
constexpr std::size_t MAX_MAPPED_UNITS = 32;

bool has_table(hb_face_t* face, hb_tag_t tag) {
  hb_blob_t* blob = hb_face_reference_table(face, tag);
  const bool present = hb_blob_get_length(blob) > 0;
  hb_blob_destroy(blob);
  return present;
}

// A big-endian signed 16-bit value at `offset` of table `tag`, or 0.
int read_i16(hb_face_t* face, hb_tag_t tag, unsigned offset) {
  hb_blob_t* blob = hb_face_reference_table(face, tag);
  unsigned len = 0;
  const char* data = hb_blob_get_data(blob, &len);
  int v = 0;
  if (data && offset + 2 <= len) {
    v = static_cast<std::int16_t>((static_cast<unsigned char>(data[offset]) << 8) |
                                  static_cast<unsigned char>(data[offset + 1]));
  }
  hb_blob_destroy(blob);
  return v;
}

// The PostScript name with only the characters a font name may hold.
std::string postscript_name(hb_face_t* face) {
  char buf[128];
  unsigned len = sizeof buf;
  len = hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &len, buf);
  std::string name;
  for (unsigned i = 0; i < len && i + 1 < sizeof buf && buf[i]; ++i) {
    const char ch = buf[i];
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
        ch == '-' || ch == '_' || ch == '.') {
      name += ch;
    }
  }
  return name.empty() ? "Font" : name;
}

// Six capital letters from the glyph set, so equal subsets get equal tags.
std::string subset_tag(const std::string& name, const std::vector<bool>& used) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](std::uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  for (char ch : name) mix(static_cast<unsigned char>(ch));
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (used[i]) mix(i);
  }
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    tag += static_cast<char>('A' + h % 26);
    h /= 26;
  }
  return tag;
}

// A glyph's advance in 1/1000 em, rounded as the widths array writes it, so that the pen the
// content stream assumes is the reader's.
float width_of(const FontEntry& f, unsigned id) {
  const double adv = hb_font_get_glyph_h_advance(f.font, id) * 1000.0 / f.upem;
  std::string text;
  append_trimmed(text, adv, 3);
  return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

std::size_t utf16_units(const std::u32string& s) {
  std::size_t n = 0;
  for (char32_t cp : s) n += cp >= 0x10000 ? 2 : 1;
  return n;
}

}  // namespace

// ----------------------------------------------------------------------------
// Faces
// ----------------------------------------------------------------------------

int Writer::font(const FontData& data) {
  const void* key = data.data.get();
  auto it = font_index_.find(key);
  if (it != font_index_.end()) return it->second;

  auto entry = std::make_unique<FontEntry>();
  if (!data.data || data.data->empty() ||
      data.data->size() > std::numeric_limits<unsigned>::max()) {
    throw_internal_error("invalid font data");
  }
  // The blob borrows the scene's buffer, which outlives the render.
  entry->blob = hb_blob_create_or_fail(reinterpret_cast<const char*>(data.data->data()),
                                       static_cast<unsigned>(data.data->size()),
                                       HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  if (!entry->blob) throw_memory_error("cannot allocate a font blob");
  entry->face = hb_face_create(entry->blob, data.index);
  entry->glyph_count = hb_face_get_glyph_count(entry->face);
  entry->upem = hb_face_get_upem(entry->face);
  const bool glyf = has_table(entry->face, HB_TAG('g', 'l', 'y', 'f'));
  entry->cff = !glyf && has_table(entry->face, HB_TAG('C', 'F', 'F', ' '));
  if (entry->glyph_count == 0 || entry->upem == 0 || (!glyf && !entry->cff)) {
    throw_internal_error("invalid font data");
  }
  entry->font = hb_font_create(entry->face);
  hb_font_set_scale(entry->font, static_cast<int>(entry->upem), static_cast<int>(entry->upem));
  const std::size_t n = std::min<unsigned>(entry->glyph_count, 65536);
  entry->widths.assign(n, std::numeric_limits<float>::quiet_NaN());
  entry->unicode.resize(n);
  entry->mapped.assign(n, false);
  entry->used.assign(n, false);
  entry->used[0] = true;

  const int index = static_cast<int>(fonts_.size());
  fonts_.push_back(std::move(entry));
  font_objects_.push_back(doc_.reserve());
  font_index_.emplace(key, index);
  return index;
}

// ----------------------------------------------------------------------------
// Showing glyphs
// ----------------------------------------------------------------------------

void Writer::draw_glyphs(float x, float y, int font_index, float size, std::string_view text,
                         std::span<const WriterGlyph> glyphs) {
  if (glyphs.empty()) return;
  FontEntry& f = *fonts_[font_index];
  if (fill_) emit_fill_color(fill_->color);
  std::string& out = stream().content;
  out += "BT\n/F";
  append_int(out, font_index);
  out += ' ';
  append_num(out, size);
  out += " Tf\n";

  // Positions are tracked in text space units of the run (em); `pen` is where the reader
  // places the next glyph, `line_y` the baseline offset of the current text matrix.
  const int decimals = stream().decimals;
  // One unit of a TJ number moves the pen size/1000 units of user space, each worth about
  // 10^(decimals - 3) points on the page.
  const double page_per_user = std::pow(10.0, decimals - 3);
  const int adjust_decimals = precision_for(size / 1000.0 * page_per_user);
  bool in_array = false;
  bool in_hex = false;
  float pen = 0;
  float line_y = std::numeric_limits<float>::quiet_NaN();
  float cursor = 0;  // the shaper's pen, in em
  auto close_array = [&] {
    if (in_hex) out += '>';
    if (in_array) out += "] TJ\n";
    in_hex = in_array = false;
  };
  auto open_array = [&] {
    if (!in_array) out += '[';
    in_array = true;
  };
  auto show = [&](const WriterGlyph& g) {
    const float gx = cursor + g.x_offset;
    const float gy = g.y_offset;
    if (gy != line_y) {
      close_array();
      // The text matrix flips y back up, so glyphs stand upright in the y-down page.
      out += "1 0 0 -1 ";
      append_coord(out, x + gx * size, decimals);
      out += ' ';
      append_coord(out, y + gy * size, decimals);
      out += " Tm\n";
      line_y = gy;
      pen = gx;
    }
    open_array();
    const float shift = gx - pen;
    if (std::fabs(shift) > 1e-6f) {
      if (in_hex) out += '>';
      in_hex = false;
      // The pen moves by the number as written, so rounding never adds up along the line.
      const std::size_t at = out.size();
      append_trimmed(out, -shift * 1000.0f, adjust_decimals);
      if (out.compare(at, std::string::npos, "0") == 0) {
        out.resize(at);
      } else {
        pen -= static_cast<float>(std::strtod(out.c_str() + at, nullptr) / 1000.0);
      }
    }
    if (!in_hex) out += '<';
    in_hex = true;
    static constexpr char HEX[] = "0123456789ABCDEF";
    const unsigned id = g.id;
    out += HEX[(id >> 12) & 15];
    out += HEX[(id >> 8) & 15];
    out += HEX[(id >> 4) & 15];
    out += HEX[id & 15];
    float w = 0;
    if (id < f.widths.size()) {
      f.used[id] = true;
      if (std::isnan(f.widths[id])) f.widths[id] = width_of(f, id);
      w = f.widths[id];
    }
    pen += w / 1000.0f;
    cursor += g.x_advance;
  };

  // Glyphs go out cluster by cluster: a cluster is a glyph with text and the glyphs without
  // text just before it. A one-glyph cluster whose glyph maps to its text (or can be made to)
  // uses the font's map; anything else is wrapped in a span that carries the text itself.
  std::size_t i = 0;
  while (i < glyphs.size()) {
    std::size_t j = i;
    while (j + 1 < glyphs.size() && glyphs[j].text_end <= glyphs[j].text_start) ++j;
    const WriterGlyph& last = glyphs[j];
    const std::uint32_t start = std::min<std::uint32_t>(last.text_start, text.size());
    const std::uint32_t end = std::clamp<std::uint32_t>(last.text_end, start, text.size());
    const std::u32string cluster = utf32_of(text.substr(start, end - start));
    bool plain = true;
    if (j == i && last.id < f.mapped.size()) {
      const unsigned id = last.id;
      if (id == 0) {
        // Every character drawn as .notdef extracts as the one character first mapped to it.
        if (!f.mapped[0] && !cluster.empty()) {
          f.unicode[0] = cluster.substr(0, 1);
          f.mapped[0] = true;
        }
      } else if (!cluster.empty()) {
        if (!f.mapped[id] && utf16_units(cluster) <= MAX_MAPPED_UNITS) {
          f.unicode[id] = cluster;
          f.mapped[id] = true;
        }
        plain = f.mapped[id] && f.unicode[id] == cluster;
      }
    } else if (!cluster.empty()) {
      plain = false;
    }
    if (plain) {
      for (std::size_t k = i; k <= j; ++k) show(glyphs[k]);
    } else {
      close_array();
      out += "/Span << /ActualText <FEFF";
      for (char32_t cp : cluster) append_utf16_hex(out, cp);
      out += "> >> BDC\n";
      for (std::size_t k = i; k <= j; ++k) show(glyphs[k]);
      close_array();
      out += "EMC\n";
    }
    i = j + 1;
  }
  close_array();
  out += "ET\n";
}

// ----------------------------------------------------------------------------
// Embedding
// ----------------------------------------------------------------------------

void Writer::write_font(FontEntry& f, int index, int type0) {
  (void)index;
  // Subset with the original glyph ids, so the content stream's ids stay valid.
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (!input) throw_memory_error("cannot allocate a font subset");
  hb_set_t* glyphs = hb_subset_input_glyph_set(input);
  for (std::size_t g = 0; g < f.used.size(); ++g) {
    if (f.used[g]) hb_set_add(glyphs, static_cast<hb_codepoint_t>(g));
  }
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
  hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t tag :
       {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
        HB_TAG('M', 'A', 'T', 'H'), HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'),
        HB_TAG('k', 'e', 'r', 'n'), HB_TAG('D', 'S', 'I', 'G'), HB_TAG('G', 'P', 'O', 'S'),
        HB_TAG('h', 'd', 'm', 'x'), HB_TAG('V', 'D', 'M', 'X'), HB_TAG('L', 'T', 'S', 'H')}) {
    hb_set_add(drop, tag);
  }
  hb_face_t* subset = hb_subset_or_fail(f.face, input);
  hb_subset_input_destroy(input);
  if (!subset) throw_internal_error("invalid font data");
  hb_blob_t* blob = hb_face_reference_blob(subset);
  hb_face_destroy(subset);
  unsigned length = 0;
  const char* bytes = hb_blob_get_data(blob, &length);
  const int file = doc_.reserve();
  doc_.set_stream(file, f.cff ? " /Subtype /OpenType" : "",
                  reinterpret_cast<const std::uint8_t*>(bytes), length);
  hb_blob_destroy(blob);

  const std::string name = postscript_name(f.face);
  const std::string base = subset_tag(name, f.used) + "+" + name;
  const double unit = 1000.0 / f.upem;
  auto scaled = [&](double v) { return static_cast<float>(std::round(v * unit)); };

  hb_position_t ascender = 0, descender = 0, cap_height = 0;
  hb_ot_metrics_get_position(f.font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascender);
  hb_ot_metrics_get_position(f.font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descender);
  if (!hb_ot_metrics_get_position(f.font, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap_height)) {
    cap_height = ascender;
  }
  const int descriptor = doc_.reserve();
  std::string d = "<< /Type /FontDescriptor /FontName ";
  append_name(d, base);
  d += " /Flags 4 /FontBBox [";
  for (unsigned offset : {36u, 38u, 40u, 42u}) {  // head: xMin, yMin, xMax, yMax
    append_num(d, scaled(read_i16(f.face, HB_TAG('h', 'e', 'a', 'd'), offset)));
    d += ' ';
  }
  d += "] /ItalicAngle 0 /Ascent ";
  append_num(d, scaled(ascender));
  d += " /Descent ";
  append_num(d, scaled(descender));
  d += " /CapHeight ";
  append_num(d, scaled(cap_height));
  d += " /StemV 80 ";
  d += f.cff ? "/FontFile3 " : "/FontFile2 ";
  append_ref(d, file);
  d += " >>";
  doc_.set(descriptor, std::move(d));

  // Widths of the glyphs used, in runs of consecutive ids.
  std::string w = "[";
  for (std::size_t g = 0; g < f.used.size();) {
    if (!f.used[g]) {
      ++g;
      continue;
    }
    std::size_t e = g;
    while (e < f.used.size() && f.used[e]) ++e;
    append_int(w, static_cast<long long>(g));
    w += " [";
    for (std::size_t k = g; k < e; ++k) {
      if (std::isnan(f.widths[k])) f.widths[k] = width_of(f, static_cast<unsigned>(k));
      append_trimmed(w, f.widths[k], 3);
      w += ' ';
    }
    w += "] ";
    g = e;
  }
  w += "]";

  const int cid_font = doc_.reserve();
  std::string c = "<< /Type /Font /Subtype ";
  c += f.cff ? "/CIDFontType0" : "/CIDFontType2";
  c += " /BaseFont ";
  append_name(c, base);
  c += " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";
  c += " /FontDescriptor ";
  append_ref(c, descriptor);
  c += " /DW 0 /W " + w;
  if (!f.cff) c += " /CIDToGIDMap /Identity";
  c += " >>";
  doc_.set(cid_font, std::move(c));

  // The glyph-to-text map.
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  std::vector<std::size_t> ids;
  for (std::size_t g = 0; g < f.mapped.size(); ++g) {
    if (f.mapped[g] && !f.unicode[g].empty()) ids.push_back(g);
  }
  static constexpr char HEX[] = "0123456789ABCDEF";
  for (std::size_t b = 0; b < ids.size(); b += 100) {
    const std::size_t n = std::min<std::size_t>(100, ids.size() - b);
    append_int(cmap, static_cast<long long>(n));
    cmap += " beginbfchar\n";
    for (std::size_t k = b; k < b + n; ++k) {
      const std::size_t g = ids[k];
      cmap += '<';
      for (int shift = 12; shift >= 0; shift -= 4) cmap += HEX[(g >> shift) & 15];
      cmap += "> <";
      for (char32_t cp : f.unicode[g]) append_utf16_hex(cmap, cp);
      cmap += ">\n";
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  const int to_unicode = doc_.reserve();
  doc_.set_stream(to_unicode, "", cmap);

  std::string t = "<< /Type /Font /Subtype /Type0 /BaseFont ";
  append_name(t, base);
  t += " /Encoding /Identity-H /DescendantFonts [";
  append_ref(t, cid_font);
  t += "] /ToUnicode ";
  append_ref(t, to_unicode);
  t += " >>";
  doc_.set(type0, std::move(t));
}

}  // namespace corvane::pdf
