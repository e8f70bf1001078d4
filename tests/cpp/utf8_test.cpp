// UTF-8 reading and XML character data, on bytes Python strings never hold.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/utf8.h"

namespace corvane {
namespace {

std::string xml(std::string_view text) {
  std::string out;
  append_xml_text(out, text);
  return out;
}

TEST(utf8_test, decodes_valid_and_replaces_malformed_sequences) {
  struct Case {
    std::string_view bytes;
    char32_t cp;
    std::size_t length;
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE2\x98\x83", 0x2603, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\x80", 0xFFFD, 1},              // lone continuation byte
      {"\xC3", 0xFFFD, 1},              // truncated
      {"\xC3\x41", 0xFFFD, 1},          // bad continuation
      {"\xC0\xAF", 0xFFFD, 1},          // overlong
      {"\xED\xA0\x80", 0xFFFD, 1},      // surrogate
      {"\xF4\x90\x80\x80", 0xFFFD, 1},  // past U+10FFFF
      {"\xFF", 0xFFFD, 1},
  };
  for (const Case& c : cases) {
    const auto [cp, length] = decode_utf8_at(c.bytes, 0);
    EXPECT_EQ(cp, c.cp) << c.bytes;
    EXPECT_EQ(length, c.length) << c.bytes;
  }
}

TEST(utf8_test, xml_text_escapes_markup_and_replaces_what_xml_cannot_hold) {
  EXPECT_EQ(xml("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
  EXPECT_EQ(xml(std::string_view("\0\x01\t\n\r\x7F", 6)), "\xEF\xBF\xBD\xEF\xBF\xBD\t\n\r\x7F");
  EXPECT_EQ(xml("\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // Each malformed byte is one replacement character; valid characters pass byte for byte.
  EXPECT_EQ(xml("x\xC3\x41\x80y\xF0\x9F\x98\x80"),
            "x\xEF\xBF\xBD"
            "A\xEF\xBF\xBDy\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace corvane
