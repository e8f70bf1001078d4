// Decimal text forms of numbers shared by the vector writers.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

/// Appends `v` with exactly three decimals, correctly rounded (ties to even) from the exact
/// binary value; NaN, inf and -inf are written as such.
void append_n3(std::string& out, double v);
/// Appends the shortest decimal text that reads back to the double `v`, never with an exponent.
void append_d64(std::string& out, double v);
/// Appends the shortest decimal text that reads back to the float `v`, never with an exponent.
void append_d32(std::string& out, float v);

/// `text` (UTF-8) as a double-quoted literal for an error message: quotes and backslashes are
/// escaped, \n, \r, \t and \0 are written as such, other control characters (C0, DEL and C1)
/// as \u{hex}.
std::string quote_name(std::string_view text);

}  // namespace corvane
