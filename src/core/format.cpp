// Decimal number forms: fixed and shortest from std::to_chars (correctly rounded and round-trip
// exact), 128-bit integers by one digit loop.
#include "core/format.h"

#include <charconv>
#include <cmath>

namespace corvane {

namespace {

// Returns true after writing NaN or an infinity.
bool append_non_finite(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-inf" : "inf";
    return true;
  }
  return false;
}

// Large enough for any double in fixed notation: 309 integer digits, sign, point, 17 digits.
constexpr int FIXED_BUFFER = 352;

// Shortest round-trip text of a double or a float: the type picks the digits.
template <class T>
void append_shortest(std::string& out, T v) {
  if (append_non_finite(out, v)) return;
  char buf[FIXED_BUFFER];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  out.append(buf, res.ptr);
}

}  // namespace

void append_fixed(std::string& out, double v, int decimals) {
  if (append_non_finite(out, v)) return;
  char buf[FIXED_BUFFER];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  out.append(buf, res.ptr);
}

void append_trimmed(std::string& out, double v, int decimals) {
  const std::size_t start = out.size();
  append_fixed(out, v, decimals);
  if (out.find('.', start) != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  // A value that rounds to zero is written without its sign.
  if (out.compare(start, std::string::npos, "-0") == 0) out.erase(start, 1);
}

std::string fixed(double v, int decimals) {
  std::string out;
  append_fixed(out, v, decimals);
  return out;
}

void append_n3(std::string& out, double v) {
  append_fixed(out, v, 3);
}

void append_d64(std::string& out, double v) {
  append_shortest(out, v);
}

void append_d32(std::string& out, float v) {
  append_shortest(out, v);
}

void append_scientific(std::string& out, double v, int digits) {
  if (append_non_finite(out, v)) return;
  if (v == 0.0) {
    out += '0';
    return;
  }
  char buf[32];  // sign, 17 digits, point, "e-324"
  const auto res =
      std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits - 1);
  const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  if (mantissa.find('.') != std::string_view::npos) {
    while (mantissa.back() == '0') mantissa.remove_suffix(1);
    if (mantissa.back() == '.') mantissa.remove_suffix(1);
  }
  out += mantissa;
  out += text.substr(e);
}

std::string decimal_digits(unsigned __int128 v) {
  // std::to_chars has no 128-bit overload. 2^128 has 39 digits; they are produced from the
  // right.
  char buf[40];
  char* begin = buf + sizeof buf;
  do {
    *--begin = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  return std::string(begin, buf + sizeof buf);
}

std::string quote_name(std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    unsigned control = 0x100;  // not a control character
    if (u < 0x20 || u == 0x7F) {
      control = u;
    } else if (u == 0xC2 && i + 1 < text.size()) {
      // C1 controls U+0080..U+009F are the two-byte sequences C2 80 .. C2 9F.
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next < 0xA0) {
        control = next;
        ++i;
      }
    }
    switch (control) {
      case 0x100:
        if (u == '"' || u == '\\') out += '\\';
        out += text[i];
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        out += "\\u{";
        if (control >= 0x10) out += HEX[control >> 4];
        out += HEX[control & 15];
        out += '}';
    }
  }
  out += '"';
  return out;
}

}  // namespace corvane
