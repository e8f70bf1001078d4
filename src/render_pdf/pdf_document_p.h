// The PDF file itself: numbered objects, compressed streams, cross-reference table, trailer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/format.h"

namespace corvane::pdf {

/// Appends the shortest decimal text that reads back to `v`; callers pass finite values only.
void append_num(std::string& out, float v);
/// Appends `v` with at most `decimals` decimals (see `precision_for`); finite values only.
inline void append_coord(std::string& out, float v, int decimals) {
  append_trimmed(out, v, decimals);
}
/// Decimals that keep a coordinate within 1/1000 pt on the page where one unit of it spans
/// `scale` points: 3 at scale 1, more under a magnifying transform, fewer under a shrinking
/// one (0 to 9).
int precision_for(double scale);
/// Appends `v` as an integer.
void append_int(std::string& out, long long v);
/// Appends an indirect reference "n 0 R".
void append_ref(std::string& out, int object);
/// Appends `text` (UTF-8, invalid sequences read as U+FFFD) as a hex text string in UTF-16BE
/// with a byte-order mark, so that any character survives.
void append_text_string(std::string& out, std::string_view text);
/// Appends a name object ("/" and the name), escaping bytes a name cannot hold as #xx.
void append_name(std::string& out, std::string_view name);

/// Appends `cp` as UTF-16BE hex digits (four, or eight for a surrogate pair).
void append_utf16_hex(std::string& out, char32_t cp);

/// A document under construction. Objects are numbered from 1 in the order they are reserved
/// and may be filled in any order; `finish` lays them out in number order.
class Document {
 public:
  /// A new object number; its body must be set before `finish`.
  int reserve();
  /// Sets the body of `object` (a dictionary, array or other direct object, without
  /// "obj"/"endobj").
  void set(int object, std::string body);
  /// Sets `object` to a stream with the dictionary entries `entries` (without "<<" ">>" and
  /// without /Length or /Filter) and `data`, deflated when `compress` is set.
  void set_stream(int object, std::string_view entries, const std::uint8_t* data, std::size_t size,
                  bool compress = true);
  /// The same for text data.
  void set_stream(int object, std::string_view entries, std::string_view data,
                  bool compress = true) {
    set_stream(object, entries, reinterpret_cast<const std::uint8_t*>(data.data()), data.size(),
               compress);
  }
  /// The file: header, objects, cross-reference table and a trailer naming `catalog` and,
  /// when not 0, `info`. Fails with an internal error when an object was reserved but never
  /// set.
  std::vector<std::uint8_t> finish(int catalog, int info) const;

 private:
  std::vector<std::string> objects_;
  std::vector<bool> filled_;
};

}  // namespace corvane::pdf
