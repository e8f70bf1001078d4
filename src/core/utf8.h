// UTF-8 encoding of code points.
#pragma once

#include <string>

namespace corvane {

/// Appends `ch` encoded as UTF-8 (one to four bytes); a surrogate or a value above U+10FFFF is
/// written as U+FFFD.
void append_utf8(std::string& out, char32_t ch);

/// `ch` encoded as UTF-8, as `append_utf8` writes it.
std::string utf8_of(char32_t ch);

}  // namespace corvane
