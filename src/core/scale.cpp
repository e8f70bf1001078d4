// Scale-name parsing and the colour lookup table reader.
#include "core/scale.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/simd.h"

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

// ----------------------------------------------------------------------------
// log10
// ----------------------------------------------------------------------------

namespace {

// The same arithmetic runs on one double or on a vector of four (GCC vector extensions, which
// compile to AVX2 or to pairs of baseline SIMD instructions), so bulk and single results agree
// bit for bit. Every step is an exactly rounded IEEE operation; no multiply and add may be fused
// (the file is built with -ffp-contract=off), whatever instructions the target offers.
// Method: v = 2^k · m with m in [√2/2, √2); log(m) from the series in s = f / (2 + f) with
// f = m − 1; the sum k·log10(2) + log(m)/ln(10) is formed with split constants so that the
// products of the high parts are exact.
using Lanes = double __attribute__((vector_size(32)));
using LaneBits = std::uint64_t __attribute__((vector_size(32)));

template <class D, class U>
D as_double(U bits) {
  D d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
template <class U, class D>
U as_bits(D d) {
  U bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

constexpr double LG1 = 6.666666666666735130e-01, LG2 = 3.999999999940941908e-01,
                 LG3 = 2.857142874366239149e-01, LG4 = 2.222219843214978396e-01,
                 LG5 = 1.818357216161805012e-01, LG6 = 1.531383769920937332e-01,
                 LG7 = 1.479819860511658591e-01;
constexpr std::uint64_t INV_LN10_HI_BITS = 0x3fdbcb7b00000000ull;  // 1/ln 10, 21 bits
constexpr double INV_LN10_LO = 1.9699272335463627e-08;
constexpr std::uint64_t LOG10_2_HI_BITS = 0x3fd34413509f7000ull;  // log10 2, 41 bits
constexpr double LOG10_2_LO = 1.42050232272661e-13;
constexpr std::uint64_t SQRT2_FRACTION = 0x6a09e667f3bcdull;

// log10 of a positive normal v, minus `k_bias`; other inputs give garbage.
template <class D, class U>
[[gnu::always_inline]] inline D log10_normal(D v, double k_bias) {
  const double inv_ln10_hi = std::bit_cast<double>(INV_LN10_HI_BITS);
  const double log10_2_hi = std::bit_cast<double>(LOG10_2_HI_BITS);
  const U bits = as_bits<U>(v);
  const U one_bits = bits - bits + 0x3ff0000000000000ull;
  const U fraction = bits & 0x000fffffffffffffull;
  // Mantissas above √2 are halved (one exponent step down) and counted in k. All-ones when
  // the fraction exceeds √2's, found by its carry into bit 52: an integer test, since
  // comparisons of four doubles would be split into scalar ones without AVX.
  const U big = 0 - ((fraction + (0x000fffffffffffffull - SQRT2_FRACTION)) >> 52);
  const D k = as_double<D>((bits >> 52) | 0x4330000000000000ull) - (4503599627371519.0 + k_bias) +
              as_double<D>(big & one_bits);
  const D m = as_double<D>((fraction | one_bits) - (big & 0x0010000000000000ull));
  const D f = m - 1.0;
  const D hfsq = 0.5 * f * f;
  const D s = f / (2.0 + f);
  const D z = s * s;
  const D w = z * z;
  const D r =
      s * (hfsq + w * (LG2 + w * (LG4 + w * LG6)) + z * (LG1 + w * (LG3 + w * (LG5 + w * LG7))));
  const D hi = as_double<D>(as_bits<U>(f - hfsq) & 0xffffffff00000000ull);
  const D lo = (f - hi) - hfsq + r;
  const D val_hi = hi * inv_ln10_hi;
  const D y_hi = k * log10_2_hi;
  const D sum = y_hi + val_hi;
  const D val_lo =
      k * LOG10_2_LO + (lo + hi) * INV_LN10_LO + lo * inv_ln10_hi + ((y_hi - sum) + val_hi);
  return val_lo + sum;
}

bool is_positive_normal(double v) {
  return v >= DBL_MIN && v <= DBL_MAX;
}

// Inputs the kernel does not take: subnormals are scaled into the normal range first. Inlined
// so that the AVX2 copy of the bulk loop does not call baseline code with its vector
// registers' upper halves in use.
[[gnu::always_inline]] inline double log10_special(double v) {
  if (v > 0 && v < DBL_MIN) return log10_normal<double, std::uint64_t>(v * 0x1p54, 54.0);
  if (v == HUGE_VAL) return v;
  return NAN;
}

}  // namespace

double scale_log10(double v) {
  if (is_positive_normal(v)) return log10_normal<double, std::uint64_t>(v, 0.0);
  return log10_special(v);
}

// Mapping large arrays through a log scale spends nearly all its time in the bulk loop below.
// With AVX2 each step is a single four-lane vector, which nearly halves its time; a second copy
// for such processors is chosen when the module loads. AVX2 alone brings no fused
// multiply-add, and contraction is off for this file, so both copies give the same bits as
// the single-value path.

namespace {

VECTOR_CLONES void log10_bulk(const double* in, double* out, std::size_t n) {
  std::size_t i = 0;
  // Bit 63 of a lane is set once it held anything but a positive normal number (NaN
  // included), so the fix-up pass runs only over blocks that need it. With t = bits − bits of
  // DBL_MIN (modulo 2^64), a value is a positive normal exactly when t and t + 2^53 both have
  // bit 63 clear; integer operations keep the test in vector registers without AVX too.
  LaneBits outside = {};
  for (; i + 4 <= n; i += 4) {
    Lanes v;
    std::memcpy(&v, in + i, sizeof v);
    const Lanes r = log10_normal<Lanes, LaneBits>(v, 0.0);
    std::memcpy(out + i, &r, sizeof r);
    const LaneBits t = as_bits<LaneBits>(v) - 0x0010000000000000ull;
    outside |= t | (t + 0x0020000000000000ull);
  }
  bool special = ((outside[0] | outside[1] | outside[2] | outside[3]) >> 63) != 0;
  for (; i < n; ++i) {
    out[i] = log10_normal<double, std::uint64_t>(in[i], 0.0);
    special |= !is_positive_normal(in[i]);
  }
  if (special) {
    for (i = 0; i < n; ++i) {
      if (!is_positive_normal(in[i])) out[i] = log10_special(in[i]);
    }
  }
}

}  // namespace

void ScaleFn::apply(const double* in, double* out, std::size_t n) const {
  if (kind_ == Kind::Log) {
    log10_bulk(in, out, n);
    return;
  }
  if (kind_ == Kind::Linear) {
    if (out != in) std::memcpy(out, in, n * sizeof(double));
    return;
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = (*this)(in[i]);
}

// ----------------------------------------------------------------------------
// Colour lookup
// ----------------------------------------------------------------------------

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
