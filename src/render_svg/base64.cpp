// Standard base64 (A-Z, a-z, 0-9, +, /) with "=" padding.
#include <array>

#include "svg_writer_p.h"

namespace corvane::svg {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit value, so that three bytes take two lookups.
constexpr std::array<char, 8192> PAIRS = [] {
  std::array<char, 8192> pairs{};
  for (int v = 0; v < 4096; ++v) {
    pairs[2 * v] = ALPHABET[v >> 6];
    pairs[2 * v + 1] = ALPHABET[v & 63];
  }
  return pairs;
}();

}  // namespace

void append_base64(std::string& out, const std::uint8_t* data, std::size_t size) {
  const std::size_t start = out.size();
  // Output grows by four characters per started group of three bytes, so 4 bytes reserve (4+2)/3*4
  // = 8; the loops below fill exactly that space.
  out.resize(start + (size + 2) / 3 * 4);
  char* o = out.data() + start;
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3, o += 4) {
    // The three bytes form one 24-bit value; its top and bottom 12 bits each pick a two-character
    // entry of PAIRS.
    const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    const char* hi = &PAIRS[2 * (v >> 12)];
    const char* lo = &PAIRS[2 * (v & 4095)];
    o[0] = hi[0];
    o[1] = hi[1];
    o[2] = lo[0];
    o[3] = lo[1];
  }
  // A leftover of one byte yields two characters and "==", two bytes yield three characters and
  // "=".
  if (const std::size_t rest = size - i; rest > 0) {
    std::uint32_t v = data[i] << 16;
    if (rest == 2) v |= data[i + 1] << 8;
    o[0] = ALPHABET[v >> 18];
    o[1] = ALPHABET[(v >> 12) & 63];
    o[2] = rest == 2 ? ALPHABET[(v >> 6) & 63] : '=';
    o[3] = '=';
  }
}

std::string base64(const std::uint8_t* data, std::size_t size) {
  std::string out;
  append_base64(out, data, size);
  return out;
}

}  // namespace corvane::svg
