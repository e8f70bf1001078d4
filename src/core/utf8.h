// UTF-8 text: encoding and reading code points, and character data for XML documents.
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

/// The UTF-8 sequence at `text[pos]`: the code point (U+FFFD for a malformed sequence, an
/// overlong form, a surrogate or a value past U+10FFFF) and its length in bytes (at least 1;
/// a malformed sequence counts one byte).
std::pair<char32_t, std::size_t> decode_utf8_at(std::string_view text, std::size_t pos);

/// Whether an XML 1.0 document may hold `cp`: tab, line feed, carriage return, and everything
/// from U+0020 on except the surrogates, U+FFFE and U+FFFF.
bool xml_char(char32_t cp);

/// Appends `text` (UTF-8) as XML character data: &, <, > and " escaped as entities, every
/// character XML cannot hold (and every malformed byte) replaced by U+FFFD, one for one, so the
/// text keeps its number of characters.
void append_xml_text(std::string& out, std::string_view text);

/// Every code point of `text`, malformed sequences as U+FFFD (as `decode_utf8_at` reads them).
std::u32string utf32_of(std::string_view text);

}  // namespace corvane
