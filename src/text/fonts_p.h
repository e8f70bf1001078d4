// Internals of font resolution: the built-in font files and the host font database.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/scene.h"

namespace corvane::text {

/// The seven font files compiled into the module.
enum class BuiltinFont {
  LiberationSansRegular,
  LiberationSansBold,
  LiberationSansItalic,
  LiberationSansBoldItalic,
  FiraMath,
  StixTwoMath,
  DejaVuSansSymbols,
};

/// The bytes of a built-in font file (static storage).
std::span<const std::uint8_t> builtin_font_bytes(BuiltinFont face);
/// A fresh shared copy of a built-in font file, face index 0.
FontData copy_builtin_font(BuiltinFont face);

/// Slant of a face, in the order CSS style matching ranks them.
enum class FaceSlant { Normal, Italic, Oblique };

/// One face known to the host font database.
struct DbFace {
  std::string path;                                         ///< file source; empty for memory
  std::shared_ptr<const std::vector<std::uint8_t>> memory;  ///< in-memory source
  std::uint32_t index = 0;
  std::vector<std::string> families;  ///< in the order the face lists them
  std::string postscript_name;
  double weight = 400;  ///< CSS weight, 1 to 1000
  double width = 100;   ///< CSS width percentage (normal 100)
  FaceSlant slant = FaceSlant::Normal;
};

/// The host's installed fonts plus fonts added from memory, queried by family and style.
class FontDb {
 public:
  /// Reads the host's fontconfig configuration and its fonts; without a loadable
  /// configuration, scans the usual font directories instead.
  void load_host_fonts();
  /// Adds every face of a font file held in memory (copied).
  void add_memory_font(std::span<const std::uint8_t> bytes);
  /// The closest face of `family` (exact, case-sensitive name) to normal width, the style and
  /// the weight, by CSS Fonts Level 3 matching; null when the family is unknown.
  const DbFace* query(std::string_view family, double weight, bool italic) const;
  /// Every face, in the order they were added.
  const std::vector<DbFace>& faces() const { return faces_; }

 private:
  void scan_directory(const std::string& dir);
  void add_parsed_faces(const std::string& path,
                        std::shared_ptr<const std::vector<std::uint8_t>> memory);

  std::vector<DbFace> faces_;
};

/// The process's host font database: host fonts, then the four built-in Liberation Sans
/// faces. Built on first call.
const FontDb& font_db();
/// The face's bytes in a new shared buffer; nothing when the source cannot be read.
std::optional<FontData> load_face(const DbFace& face);

}  // namespace corvane::text
