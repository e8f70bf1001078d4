// The nice tick locator: a 1-2-2.5-5 step, the multiples of it inside the interval, and labels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "core/errors.h"
#include "core/format.h"
#include "layout/layout.h"

namespace corvane::layout {

namespace {

// 10^k by repeated multiplication (the reciprocal for k < 0), stopping once it saturates so
// a wild exponent costs a few hundred steps at most.
double pow10_int(std::int64_t k) {
  double r = 1.0;
  const std::int64_t steps = k < 0 ? -k : k;
  for (std::int64_t i = 0; i < steps; ++i) {
    r *= 10.0;
    if (std::isinf(r)) break;
  }
  return k < 0 ? 1.0 / r : r;
}

// Truncation to i64 that saturates instead of being undefined; NaN counts as 0.
std::int64_t saturating_i64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

std::int32_t saturating_i32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Rounds to 12 significant digits, which removes the binary noise of s * k (0.6, not
// 0.6000000000000001) while keeping every nice multiple distinct.
double round_12_digits(double v) {
  if (v != 0.0 && std::isfinite(v)) {
    const std::int32_t e = saturating_i32(std::floor(std::log10(std::fabs(v))));
    const double p = pow10_int(11 - static_cast<std::int64_t>(e));
    if (std::isfinite(p) && p != 0.0) v = std::round(v * p) / p;
  }
  return v == 0.0 ? 0.0 : v;
}

double effective_ticks(std::uint64_t max_ticks) {
  return static_cast<double>(max_ticks < 2 ? 2 : max_ticks);
}

// A float counter stops counting at 2^53 (k + 1.0 == k); below it every step is exact.
constexpr double EXACT_COUNTER = 9007199254740992.0;

}  // namespace

double nice_step(double length, double n) {
  const double k = std::pow(10.0, std::floor(std::log10(length / n)));
  const double limit = (n - 1.0) + 1e-9;
  for (const double c : {k, k + k, 2.5 * k, 5.0 * k}) {
    if (length / c <= limit) return c;
  }
  return 10.0 * k;
}

std::vector<double> tick_values(double vmin, double vmax, std::uint64_t max_ticks) {
  const double n = effective_ticks(max_ticks);
  const double lo = vmin <= vmax ? vmin : vmax;
  const double hi = vmax >= vmin ? vmax : vmin;
  if (!std::isfinite(lo) || !std::isfinite(hi) || vmin == vmax) return {lo};

  const double span = hi - lo;
  const double s = (span == 0.0 || std::isinf(span)) ? 1.0 : nice_step(std::fabs(span), n);
  const double eps = 1e-9 * s;
  const double k0 = std::ceil((lo - eps) / s);
  const double k1 = std::floor((hi + eps) / s);
  const std::int64_t gaps = saturating_i64(k1 - k0);
  if (gaps < 0) return {lo, hi};

  // A nice step leaves at most n multiples in the interval. More only happens when the span
  // overflowed (step 1 across ~1e308) or the step underflowed; a counter beyond 2^53 never
  // advances. Neither has ticks worth showing, so both give the interval's two ends.
  if (static_cast<double>(gaps) > n || !(std::fabs(k0) < EXACT_COUNTER) ||
      !(std::fabs(k1) < EXACT_COUNTER)) {
    return {lo, hi};
  }

  // The values, the (label, value) pairs and the result's (value, label) tuples. A label has a
  // sign, the integer digits, a point and at most 17 decimals.
  const double count = static_cast<double>(gaps) + 1.0;
  const double label_chars =
      20.0 + std::floor(std::log10(std::fmax(std::fmax(std::fabs(lo), std::fabs(hi)), 1.0)));
  check_alloc("nice_ticks", std::to_string(gaps + 1) + " ticks",
              AllocCount()
                  .buffer(count, sizeof(double) + sizeof(std::pair<std::string, double>) +
                                     label_chars + 1.0)
                  .tuples(count, 1.0)
                  .strings(count, label_chars),
              "reduce max_ticks");
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(gaps) + 1);
  for (double k = k0; k <= k1 + 0.5 && values.size() <= static_cast<std::size_t>(gaps); k += 1.0) {
    // Far from zero (1e15 to 1e15 + 1) twelve digits cannot tell the multiples apart; there
    // the rounding would move a tick by a good part of the step, and the product stays as it
    // is. Where the step is below the doubles' resolution, equal products are kept once.
    const double exact = s * k;
    const double rounded = round_12_digits(exact);
    const double v = std::fabs(rounded - exact) <= 1e-3 * s ? rounded : exact;
    if (values.empty() || v != values.back()) values.push_back(v);
  }
  if (values.empty()) return {lo, hi};
  return values;
}

int label_decimals(double vmin, double vmax, std::uint64_t max_ticks) {
  const double d = std::fmax(vmin, vmax) - std::fmin(vmin, vmax);
  const double step =
      (d == 0.0 || !std::isfinite(d)) ? 1.0 : nice_step(std::fabs(d), effective_ticks(max_ticks));
  if (step == 0.0 || !std::isfinite(step)) return 0;
  for (int x = 0; x <= 17; ++x) {
    const double t = pow10_int(x) * std::fabs(step);
    if (t >= 0.999999999 && std::fabs(t - std::round(t)) < 1e-6 * t) return x;
  }
  return 17;
}

std::string tick_label(double v, int decimals) {
  if (v == 0.0) v = 0.0;
  std::string text = fixed(v, decimals);
  // A value that rounds to zero at the shown decimals never reads as a negative zero.
  if (text.size() >= 2 && text[0] == '-' && text[1] == '0' &&
      text.find_first_not_of("0.", 1) == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

std::vector<std::pair<std::string, double>> nice_ticks(double vmin, double vmax,
                                                       std::uint64_t max_ticks) {
  const std::vector<double> values = tick_values(vmin, vmax, max_ticks);
  const int decimals = label_decimals(vmin, vmax, max_ticks);
  std::vector<std::pair<std::string, double>> out;
  out.reserve(values.size());
  for (const double v : values) out.emplace_back(tick_label(v, decimals), v);
  // A step far below 17 decimals (ticks around 1e-300) labels every tick alike; such labels
  // say nothing, and the ticks are written with an exponent instead, to the twelve significant
  // digits their values were rounded to.
  if (out.size() >= 2 && std::all_of(out.begin(), out.end(), [&](const auto& tick) {
        return tick.first == out.front().first;
      })) {
    for (auto& [label, v] : out) {
      label.clear();
      append_scientific(label, v, 12);
    }
  }
  return out;
}

}  // namespace corvane::layout
