// Decimal text forms of numbers: fixed, shortest round-trip and whole integers.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

/// Appends `v` in fixed notation with exactly `decimals` decimals (0 to 17), correctly rounded
/// (ties to even) from the exact binary value; NaN, inf and -inf are written as such.
void append_fixed(std::string& out, double v, int decimals);
/// Appends `v` rounded as `append_fixed` rounds it, without trailing zeros or a trailing point,
/// and without the sign of a value that rounds to zero ("2.5", "3", "0"). For finite values.
void append_trimmed(std::string& out, double v, int decimals);
/// `v` in fixed notation with `decimals` decimals, as `append_fixed` writes it.
std::string fixed(double v, int decimals);
/// Appends `v` with exactly three decimals, as `append_fixed(out, v, 3)`.
void append_n3(std::string& out, double v);
/// Appends the shortest decimal text that reads back to the double `v`, never with an exponent;
/// NaN, inf and -inf are written as such.
void append_d64(std::string& out, double v);
/// Appends the shortest decimal text that reads back to the float `v`, never with an exponent;
/// NaN, inf and -inf are written as such.
void append_d32(std::string& out, float v);
/// Appends `v` with a decimal exponent, correctly rounded to `digits` significant digits (1 to
/// 17), without trailing zeros in the mantissa ("5e-301", "-8.44405e-13"); zero (of either
/// sign) as "0"; NaN, inf and -inf as such.
void append_scientific(std::string& out, double v, int digits);

/// The decimal digits of `v`, without sign or separators ("0" for zero). Takes 128 bits, so a
/// size computed wide to detect overflow can still be shown whole.
std::string decimal_digits(unsigned __int128 v);

/// `text` (UTF-8) as a double-quoted literal for an error message: quotes and backslashes are
/// escaped, \n, \r, \t and \0 are written as such, other control characters (C0, DEL and C1)
/// as \u{hex}.
std::string quote_name(std::string_view text);

}  // namespace corvane
