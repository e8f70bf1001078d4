// Font resolution: the body face cache and preferences, the math font set and the fallback chain.
#include <mutex>
#include <unordered_map>

#include "core/errors.h"
#include "core/format.h"
#include "text/text.h"

#include "fonts_p.h"

namespace corvane::text {

namespace {

// ----------------------------------------------------------------------------
// Process-wide state. Lock order: BODY_CACHE before SANS_SERIF.
// ----------------------------------------------------------------------------

template <class T>
struct Guarded {
  std::mutex lock;
  T value;
};

// Empty until the first lookup, and empty again after set_sans_serif; cached_body then fills one
// entry per style on demand.
Guarded<std::optional<std::unordered_map<FaceStyle, ResolvedFace>>> BODY_CACHE;
// No value means default_sans_serif applies; set_sans_serif with an empty list returns to that
// state.
Guarded<std::optional<std::vector<std::string>>> SANS_SERIF;
Guarded<bool> MATH_FONTSET;  // false: "sans", true: "stix"

// Returns a copy, so callers keep using the list after the lock is released.
std::vector<std::string> current_preferences() {
  std::lock_guard guard(SANS_SERIF.lock);
  return SANS_SERIF.value ? *SANS_SERIF.value : default_sans_serif();
}

bool stix_fontset() {
  std::lock_guard guard(MATH_FONTSET.lock);
  return MATH_FONTSET.value;
}

struct BuiltinBody {
  BuiltinFont file;
  const char* postscript_name;
};

// Bold with italic is checked first and picks BoldItalic; neither flag picks Regular.
BuiltinBody builtin_body(bool bold, bool italic) {
  if (bold && italic) return {BuiltinFont::LiberationSansBoldItalic, "LiberationSans-BoldItalic"};
  if (bold) return {BuiltinFont::LiberationSansBold, "LiberationSans-Bold"};
  if (italic) return {BuiltinFont::LiberationSansItalic, "LiberationSans-Italic"};
  return {BuiltinFont::LiberationSansRegular, "LiberationSans-Regular"};
}

// Resolves and inserts `style` unless the map has it; the caller holds BODY_CACHE.
const ResolvedFace& cached_body(std::unordered_map<FaceStyle, ResolvedFace>& map, FaceStyle style,
                                std::optional<std::vector<std::string>>& preferences) {
  auto it = map.find(style);
  if (it != map.end()) return it->second;
  // Preferences are read at most once per caller: body_faces passes one optional to four calls, so
  // four misses take SANS_SERIF once. Taking it here while BODY_CACHE is held follows the lock
  // order.
  if (!preferences) preferences = current_preferences();
  // The emplace cannot collide because find missed, and the returned reference stays valid because
  // unordered_map rehashing does not move elements.
  return map.emplace(style, resolve_from_host(*preferences, style.bold, style.italic))
      .first->second;
}

// The style a face kind names by the substrings "bold", "italic" and "oblique".
FaceStyle style_of_kind(std::string_view kind) {
  // Case-sensitive: "bold-oblique" gives bold italic, while "Bold" gives neither.
  return {kind.find("bold") != std::string_view::npos,
          kind.find("italic") != std::string_view::npos ||
              kind.find("oblique") != std::string_view::npos};
}

}  // namespace

// ----------------------------------------------------------------------------
// Built-in faces
// ----------------------------------------------------------------------------

FontData copy_builtin_font(BuiltinFont face) {
  // Copies the built-in bytes into a new shared buffer at face index 0; each call makes a fresh
  // buffer, and therefore a separate face cache entry.
  const auto bytes = builtin_font_bytes(face);
  return {std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()), 0};
}

FontData fira_math_font() {
  // The static makes every caller get the same buffer, which the face cache keys by address, so
  // this face is parsed once.
  static const FontData face = copy_builtin_font(BuiltinFont::FiraMath);
  return face;
}

FontData stix_math_font() {
  static const FontData face = copy_builtin_font(BuiltinFont::StixTwoMath);
  return face;
}

FontData math_symbol_font() {
  static const FontData face = copy_builtin_font(BuiltinFont::DejaVuSansSymbols);
  return face;
}

// ----------------------------------------------------------------------------
// Body faces
// ----------------------------------------------------------------------------

std::vector<std::string> default_sans_serif() {
  return {"Arial", "Helvetica", "Liberation Sans"};
}

ResolvedFace resolve_from_host(const std::vector<std::string>& preferences, bool bold,
                               bool italic) {
  const FontDb& db = font_db();
  for (const std::string& name : preferences) {
    // Weight 700 for bold and 400 otherwise. A name the host lacks, or one whose file fails to
    // load, is skipped for the next name.
    const DbFace* face = db.query(name, bold ? 700 : 400, italic);
    if (!face) continue;
    std::optional<FontData> font = load_face(*face);
    if (!font) continue;
    // The family comes from the database face, falling back to the queried name when the face
    // lists none.
    return {face->families.empty() ? name : face->families.front(), face->postscript_name,
            std::move(*font)};
  }
  // Reached when no preference matched, including when the list is empty.
  const BuiltinBody builtin = builtin_body(bold, italic);
  return {"Liberation Sans", builtin.postscript_name, copy_builtin_font(builtin.file)};
}

ResolvedFace resolve_body(bool bold, bool italic) {
  // Held from reading the preferences to inserting the result, so that a concurrent
  // set_sans_serif clears after the insert and no face of a discarded list survives.
  std::lock_guard guard(BODY_CACHE.lock);
  if (!BODY_CACHE.value) BODY_CACHE.value.emplace();
  std::optional<std::vector<std::string>> preferences;
  return cached_body(*BODY_CACHE.value, {bold, italic}, preferences);
}

std::vector<std::tuple<std::string, std::string>> resolved_variants() {
  std::vector<std::tuple<std::string, std::string>> variants;
  // Each variant takes the cache lock separately through resolve_body.
  variants.emplace_back("body", resolve_body(false, false).postscript_name);
  variants.emplace_back("body-bold", resolve_body(true, false).postscript_name);
  variants.emplace_back("body-italic", resolve_body(false, true).postscript_name);
  variants.emplace_back("body-bolditalic", resolve_body(true, true).postscript_name);
  return variants;
}

std::array<FontData, 4> body_faces() {
  // One hold of the lock covers all four lookups, so all four faces come from the same preference
  // list.
  std::lock_guard guard(BODY_CACHE.lock);
  if (!BODY_CACHE.value) BODY_CACHE.value.emplace();
  auto& map = *BODY_CACHE.value;
  std::optional<std::vector<std::string>> preferences;
  // The order is regular, bold, italic, bold italic; math_fonts reads the array by these indices.
  return {cached_body(map, {false, false}, preferences).font,
          cached_body(map, {true, false}, preferences).font,
          cached_body(map, {false, true}, preferences).font,
          cached_body(map, {true, true}, preferences).font};
}

void set_sans_serif(std::vector<std::string> families) {
  {
    std::lock_guard guard(SANS_SERIF.lock);
    // An empty list clears the stored one, so current_preferences falls back to
    // default_sans_serif.
    if (families.empty()) {
      SANS_SERIF.value.reset();
    } else {
      SANS_SERIF.value = std::move(families);
    }
  }
  // SANS_SERIF is released before BODY_CACHE is taken, so this function never holds both; the
  // cleared cache makes the next lookup resolve from the new list.
  std::lock_guard guard(BODY_CACHE.lock);
  BODY_CACHE.value.reset();
}

std::vector<std::string> get_sans_serif() {
  return current_preferences();
}

// ----------------------------------------------------------------------------
// Math faces and the fallback chain
// ----------------------------------------------------------------------------

void set_mathtext_fontset(std::string_view name) {
  // Checked before locking, so an unknown name throws and leaves the current set unchanged.
  if (name != "sans" && name != "stix") {
    throw_value_error("unknown mathtext fontset " + quote_name(name) +
                      "; expected 'sans' or 'stix'");
  }
  std::lock_guard guard(MATH_FONTSET.lock);
  MATH_FONTSET.value = name == "stix";
}

std::string get_mathtext_fontset() {
  return stix_fontset() ? "stix" : "sans";
}

FontData math_font() {
  return stix_fontset() ? stix_math_font() : fira_math_font();
}

FontData font_for_kind(std::string_view kind) {
  // Only the exact kind "math" selects the math set; "math-bold" goes to the body faces by
  // substring.
  if (kind == "math") return math_font();
  const FaceStyle style = style_of_kind(kind);
  return resolve_body(style.bold, style.italic).font;
}

const std::vector<FontData>& fallback_faces() {
  static const std::vector<FontData> FALLBACK_FACES = [] {
    // Built once, so the chain starts with the math face active at the first call. Later entries
    // follow the listed order, which decides precedence in shape_with_fallback.
    std::vector<FontData> chain{math_font()};
    const FontDb& db = font_db();
    for (const char* family : {"DejaVu Sans", "Noto Sans Symbols 2", "Noto Sans Symbols",
                               "Noto Sans Math", "Segoe UI Symbol", "Symbola", "FreeSerif",
                               "Noto Sans CJK JP", "Noto Sans", "Arial Unicode MS"}) {
      // Families the host lacks, or whose files fail to load, are skipped, so the chain's length
      // depends on the host.
      if (const DbFace* face = db.query(family, 400, false)) {
        if (std::optional<FontData> font = load_face(*face)) chain.push_back(std::move(*font));
      }
    }
    return chain;
  }();
  return FALLBACK_FACES;
}

MathFaces math_fonts(const FontData& math_face, const std::array<FontData, 4>& body,
                     std::string_view kind) {
  // The set is read once, so stix_set and the stix field agree with each other.
  const bool stix = stix_fontset();
  MathFaces faces;
  faces.upright = body[0];
  // Indices follow body_faces: 1 is bold, 2 is italic, 3 is bold italic.
  faces.italic_face = body[2];
  faces.bold_face = body[1];
  faces.bold_italic_face = body[3];
  faces.fallbacks = &fallback_faces();
  faces.symbol = math_symbol_font();
  // Left empty under the stix set.
  if (!stix) faces.stix = stix_math_font();
  faces.math = math_face;
  const FaceStyle style = style_of_kind(kind);
  faces.bold = style.bold;
  faces.italic = style.italic;
  faces.stix_set = stix;
  return faces;
}

}  // namespace corvane::text
