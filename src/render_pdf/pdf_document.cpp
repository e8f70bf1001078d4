// The PDF file itself: numbered objects, compressed streams, cross-reference table, trailer.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "codec/deflate.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/utf8.h"
#include "pdf_document_p.h"

namespace corvane::pdf {

namespace {

// Level 4 compresses content streams (mostly numbers) within about 6% of level 6 in a fifth
// of the time (measured on a simplified 10^6-point line and a 10^5-marker scatter). Pieces of
// 64 KiB keep both cores busy on a stream of a few hundred kilobytes, and each starts from the
// window before it, so the cuts cost next to nothing.
constexpr codec::ZlibOptions PDF_DEFLATE{4, 65536, true};

}  // namespace

// ----------------------------------------------------------------------------
// Tokens
// ----------------------------------------------------------------------------

void append_num(std::string& out, float v) {
  // Readers parse reals without exponents; the shortest fixed form never writes one.
  append_d32(out, v == 0 ? 0.0f : v);
}

int precision_for(double scale) {
  if (!(std::isfinite(scale) && scale > 0)) return 3;
  return static_cast<int>(std::clamp(std::ceil(3.0 + std::log10(scale) - 1e-9), 0.0, 9.0));
}

void append_int(std::string& out, long long v) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

void append_ref(std::string& out, int object) {
  append_int(out, object);
  out += " 0 R";
}

void append_utf16_hex(std::string& out, char32_t cp) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  auto unit = [&](unsigned u) {
    for (int shift = 12; shift >= 0; shift -= 4) out += HEX[(u >> shift) & 15];
  };
  if (cp >= 0x10000) {
    cp -= 0x10000;
    unit(0xD800 + (cp >> 10));
    unit(0xDC00 + (cp & 0x3FF));
  } else {
    unit(cp);
  }
}

void append_text_string(std::string& out, std::string_view text) {
  out += "<FEFF";
  for (char32_t cp : utf32_of(text)) append_utf16_hex(out, cp);
  out += '>';
}

void append_name(std::string& out, std::string_view name) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  out += '/';
  for (char ch : name) {
    const auto u = static_cast<unsigned char>(ch);
    const bool plain =
        u > 0x20 && u < 0x7F && std::string_view("()<>[]{}/%#").find(ch) == std::string_view::npos;
    if (plain) {
      out += ch;
    } else {
      out += '#';
      out += HEX[u >> 4];
      out += HEX[u & 15];
    }
  }
}

// ----------------------------------------------------------------------------
// Document
// ----------------------------------------------------------------------------

int Document::reserve() {
  objects_.emplace_back();
  filled_.push_back(false);
  return static_cast<int>(objects_.size());
}

void Document::set(int object, std::string body) {
  objects_[object - 1] = std::move(body);
  filled_[object - 1] = true;
}

void Document::set_stream(int object, std::string_view entries, const std::uint8_t* data,
                          std::size_t size, bool compress) {
  std::vector<std::uint8_t> packed;
  std::string_view payload(reinterpret_cast<const char*>(data), size);
  if (compress) {
    packed = codec::zlib_compress(data, size, PDF_DEFLATE);
    payload = std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size());
  }
  std::string body = "<<";
  body += entries;
  if (compress) body += " /Filter /FlateDecode";
  body += " /Length ";
  append_int(body, static_cast<long long>(payload.size()));
  body += ">>\nstream\n";
  body.reserve(body.size() + payload.size() + 12);
  body += payload;
  body += "\nendstream";
  set(object, std::move(body));
}

std::vector<std::uint8_t> Document::finish(int catalog, int info) const {
  for (bool filled : filled_) {
    if (!filled) throw_internal_error("PDF object reserved but never written");
  }
  std::size_t total = 64;
  for (const std::string& body : objects_) total += body.size() + 32;
  total += objects_.size() * 20 + 128;
  std::string out;
  out.reserve(total);
  // The second line's high bytes mark the file as binary for transfer tools.
  out += "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets(objects_.size());
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    offsets[i] = out.size();
    append_int(out, static_cast<long long>(i + 1));
    out += " 0 obj\n";
    out += objects_[i];
    out += "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 ";
  append_int(out, static_cast<long long>(objects_.size() + 1));
  out += "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size ";
  append_int(out, static_cast<long long>(objects_.size() + 1));
  out += " /Root ";
  append_ref(out, catalog);
  if (info) {
    out += " /Info ";
    append_ref(out, info);
  }
  out += " >>\nstartxref\n";
  append_int(out, static_cast<long long>(xref));
  out += "\n%%EOF\n";
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

}  // namespace corvane::pdf
