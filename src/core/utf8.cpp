// UTF-8 text: encoding and reading code points, and character data for XML documents.
#include "core/utf8.h"

namespace corvane {

void append_utf8(std::string& out, char32_t ch) {
  // Surrogates and values past U+10FFFF have no valid UTF-8 form, so they are replaced before a
  // length is chosen.
  if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) ch = 0xFFFD;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    // Two bytes carry 11 bits: for U+00E9, 0xC0 | 0x03 gives 0xC3 and 0x80 | 0x29 gives 0xA9.
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string utf8_of(char32_t ch) {
  std::string out;
  append_utf8(out, ch);
  return out;
}

std::pair<char32_t, std::size_t> decode_utf8_at(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The lead byte is read without a bounds check, so the caller must pass pos below text.size().
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return {0xFFFD, 1};
  }
  // A sequence cut off by the end of text yields U+FFFD with length 1, so the next call resumes at
  // the following byte.
  if (pos + length > text.size()) return {0xFFFD, 1};
  for (std::size_t i = 1; i < length; ++i) {
    // A missing continuation byte also reports length 1, so that byte is read again as a possible
    // lead instead of being swallowed.
    if ((byte(pos + i) & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  // The min test rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, 1};
  return {cp, length};
}

bool xml_char(char32_t cp) {
  if (cp < 0x20) return cp == 0x9 || cp == 0xA || cp == 0xD;
  return !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0xFFFE && cp != 0xFFFF && cp <= 0x10FFFF;
}

void append_xml_text(std::string& out, std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto [cp, length] = decode_utf8_at(text, pos);
    switch (cp) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (!xml_char(cp)) {
          append_utf8(out, 0xFFFD);
        } else if (cp == 0xFFFD) {
          append_utf8(out, cp);  // a malformed byte, or the character itself
        } else {
          out.append(text, pos, length);
        }
    }
    pos += length;
  }
}

std::u32string utf32_of(std::string_view text) {
  std::u32string out;
  // text.size() bounds the result, since each code point uses at least one byte.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const auto [ch, length] = decode_utf8_at(text, pos);
    out.push_back(ch);
    pos += length;
  }
  return out;
}

}  // namespace corvane
