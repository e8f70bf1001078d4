// Scale-name parsing and the colour lookup table reader.
#include "core/scale.h"

#include <charconv>
#include <string>

#include "core/errors.h"

namespace corvane {

namespace {

// Reads a whole string as a decimal floating-point number; false if any of it is left over.
bool parse_double(std::string_view text, double& out) {
  // from_chars refuses a leading '+', which the number grammar allows once.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return false;
  }
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto res = std::from_chars(text.data(), end, out, std::chars_format::general);
  return res.ec == std::errc() && res.ptr == end;
}

}  // namespace

ScaleFn ScaleFn::parse(std::string_view name) {
  ScaleFn fn;
  if (name == "symlog") {
    fn.kind_ = Kind::Symlog;
  } else if (name == "logit") {
    fn.kind_ = Kind::Logit;
  } else if (name == "log") {
    fn.kind_ = Kind::Log;
  } else if (auto colon = name.find(':');
             colon != std::string_view::npos && name.substr(0, colon) == "symlog") {
    fn.kind_ = Kind::Symlog;
    double c = 0;
    if (parse_double(name.substr(colon + 1), c) && std::isfinite(c) && c > 0) fn.threshold_ = c;
  }
  return fn;
}

ColorMapper::ColorMapper(std::span<const std::uint8_t> lut, ScaleFn norm, double vmin, double vmax)
    : lut_(lut), norm_(norm), lo_(norm(vmin)) {
  const double hi = norm(vmax);
  span_ = lo_ < hi ? hi - lo_ : 1.0;
}

std::array<std::uint8_t, 4> ColorMapper::entry(std::uint32_t index) const {
  const std::size_t at = static_cast<std::size_t>(index) * 4;
  if (at + 4 > lut_.size()) {
    throw_internal_error("colour table of " + std::to_string(lut_.size()) + " bytes has no entry " +
                         std::to_string(index));
  }
  return {lut_[at], lut_[at + 1], lut_[at + 2], lut_[at + 3]};
}

}  // namespace corvane
