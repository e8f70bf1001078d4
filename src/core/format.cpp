// Decimal number forms, all from std::to_chars (correctly rounded and round-trip exact).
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

}  // namespace

void append_n3(std::string& out, double v) {
  if (append_non_finite(out, v)) return;
  char buf[FIXED_BUFFER];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  out.append(buf, res.ptr);
}

void append_d64(std::string& out, double v) {
  if (append_non_finite(out, v)) return;
  char buf[FIXED_BUFFER];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  out.append(buf, res.ptr);
}

void append_d32(std::string& out, float v) {
  if (append_non_finite(out, v)) return;
  char buf[FIXED_BUFFER];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  out.append(buf, res.ptr);
}

}  // namespace corvane
