// UTF-8 encoding and decoding of code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

/// Appends `ch` encoded as UTF-8 (one to four bytes); a surrogate or a value above U+10FFFF is
/// written as U+FFFD.
void append_utf8(std::string& out, char32_t ch);

/// `ch` encoded as UTF-8, as `append_utf8` writes it.
std::string utf8_of(char32_t ch);

/// The UTF-8 sequence at `text[pos]`: the code point (U+FFFD for a malformed sequence) and its
/// length in bytes (at least 1).
std::pair<char32_t, std::size_t> decode_utf8(std::string_view text, std::size_t pos);

/// Every code point of `text`, malformed sequences as U+FFFD.
std::u32string utf32_of(std::string_view text);

}  // namespace corvane
