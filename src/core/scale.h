// Axis scale functions and the value-to-colour lookup that uses them as norms.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace corvane {

/// log10(v) for v > 0 (accurate to within one unit in the last place, exact at powers of ten),
/// +infinity for +infinity, NaN otherwise. Shared by every scale so a value maps the same way
/// whether it is mapped alone or in bulk.
double scale_log10(double v);

/// A parsed axis scale or colour norm.
class ScaleFn {
 public:
  enum class Kind : std::uint8_t { Linear, Log, Symlog, Logit };

  /// Parses a scale name ("linear", "log", "symlog", "symlog:<c>", "logit"); never fails:
  /// unknown names are linear, an unusable threshold is 1.
  static ScaleFn parse(std::string_view name);

  /// The linear scale.
  ScaleFn() = default;

  Kind kind() const { return kind_; }
  /// Symlog threshold c (1 for the other kinds).
  double threshold() const { return threshold_; }

  /// Applies the scale to `n` values at once, with the same results as one at a time.
  void apply(const double* in, double* out, std::size_t n) const;

  /// Applies the scale; values outside its domain give NaN.
  double operator()(double v) const {
    switch (kind_) {
      case Kind::Linear:
        return v;
      case Kind::Log:
        return scale_log10(v);
      case Kind::Symlog:
        return symlog(v);
      case Kind::Logit:
        return (v > 0 && v < 1) ? scale_log10(v / (1 - v)) : NAN;
    }
    return v;
  }

 private:
  double symlog(double v) const {
    constexpr double K = 1.1111111111111112;
    constexpr double LN10 = 2.302585092994046;
    if (std::isnan(v)) return v;
    const double c = threshold_;
    if (std::fabs(v) <= c) return v * K;
    const double sign = std::signbit(v) ? -1.0 : 1.0;
    return sign * c * (K + std::log(std::fabs(v) / c) / LN10);
  }

  Kind kind_ = Kind::Linear;
  double threshold_ = 1.0;
};

/// Maps values to one of 256 table colours through a norm.
class ColorMapper {
 public:
  /// `lut` is the caller's RGBA table (normally 1024 bytes); never fails.
  ColorMapper(std::span<const std::uint8_t> lut, ScaleFn norm, double vmin, double vmax);

  /// One mapped value: `masked` when the norm gave a non-finite value; otherwise the
  /// normalised value t in [0, 1] and the table index it selects.
  struct Mapped {
    bool masked;
    float t;
    std::uint32_t index;
  };

  /// Maps one value without reading the table.
  Mapped map(double v) const {
    const double s = norm_(v);
    if (!std::isfinite(s)) return {true, NAN, 0};
    double t = (s - lo_) / span_;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);  // NaN passes through
    const float tf = static_cast<float>(t);
    return {false, tf, table_index(tf)};
  }

  /// The table index of a normalised value t: min(255, round(t × 255)) with t × 255 in 32-bit
  /// floats rounded half away from zero; 0 for NaN. t below 0 counts as 0 and above 1 as 1.
  static std::uint32_t table_index(float t) {
    const float scaled = t * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    // Below 255, the scaled value minus its truncation is exact: no library call is needed.
    const auto whole = static_cast<std::uint32_t>(scaled);
    return whole + (scaled - static_cast<float>(whole) >= 0.5f ? 1u : 0u);
  }

  /// The table entry `index` as four bytes; an index past the table's end is an internal error.
  std::array<std::uint8_t, 4> entry(std::uint32_t index) const;

  /// The table as given.
  std::span<const std::uint8_t> lut() const { return lut_; }
  /// norm(vmin), the normalised value that maps to t = 0.
  double lo() const { return lo_; }
  /// The normalised length from `lo` to t = 1.
  double span() const { return span_; }

 private:
  std::span<const std::uint8_t> lut_;
  ScaleFn norm_;
  double lo_;
  double span_;
};

}  // namespace corvane
