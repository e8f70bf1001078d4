// The host font database: fontconfig's font list (or a directory scan) plus in-memory faces,
// answering family queries by CSS Fonts Level 3 matching.
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "fonts_p.h"

namespace corvane::text {

namespace {

// ----------------------------------------------------------------------------
// Face attributes read with HarfBuzz (in-memory fonts and the directory scan)
// ----------------------------------------------------------------------------

std::string name_entry(hb_face_t* face, hb_ot_name_id_t id) {
  // The first call, with no buffer, returns the entry's length; the second fills a buffer one byte
  // longer for the terminator and sets `size` to the bytes it wrote, and the string is trimmed to
  // that. A name the face lacks comes back empty.
  unsigned int length = hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, nullptr, nullptr);
  if (length == 0) return {};
  std::string out(length + 1, '\0');
  unsigned int size = length + 1;
  hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &size, out.data());
  out.resize(size);
  return out;
}

// Fills the family names, PostScript name, weight, width and slant of a parsed face; false
// when HarfBuzz cannot use it.
bool describe_face(hb_face_t* face, DbFace& out) {
  // Bytes HarfBuzz cannot parse give a face with no glyphs; returning false keeps such faces out
  // of the database.
  if (hb_face_get_glyph_count(face) == 0) return false;
  // Typographic family first, then the legacy family, as fontconfig lists them.
  for (hb_ot_name_id_t id : {HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY, HB_OT_NAME_ID_FONT_FAMILY}) {
    std::string family = name_entry(face, id);
    // Skipping empty and repeated names means a face whose typographic and legacy families agree
    // lists that family once.
    if (!family.empty() &&
        std::find(out.families.begin(), out.families.end(), family) == out.families.end()) {
      out.families.push_back(std::move(family));
    }
  }
  out.postscript_name = name_entry(face, HB_OT_NAME_ID_POSTSCRIPT_NAME);
  // The style values are read through a font object made at the face's default settings and freed
  // once they are read.
  hb_font_t* font = hb_font_create(face);
  out.weight = hb_style_get_value(font, HB_STYLE_TAG_WEIGHT);
  out.width = hb_style_get_value(font, HB_STYLE_TAG_WIDTH);
  if (hb_style_get_value(font, HB_STYLE_TAG_ITALIC) != 0) {
    out.slant = FaceSlant::Italic;
  } else if (hb_style_get_value(font, HB_STYLE_TAG_SLANT_ANGLE) != 0) {
    out.slant = FaceSlant::Oblique;
  } else {
    out.slant = FaceSlant::Normal;
  }
  hb_font_destroy(font);
  return true;
}

// The extension is lowercased first, so "Font.TTF" matches as well as "font.ttf".
bool has_font_extension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc";
}

// ----------------------------------------------------------------------------
// CSS Fonts Level 3 matching: each step keeps the faces closest in one property
// ----------------------------------------------------------------------------

// The best width for a desired width of normal (100): narrower widths in
// descending order, then wider in ascending order.
double best_width(const std::vector<const DbFace*>& faces) {
  // Callers pass at least one face. Any face at 100 wins; otherwise the widest narrower width,
  // else the narrowest wider one. For widths {75, 87.5, 125} this returns 87.5; for {112.5, 125},
  // 112.5.
  std::optional<double> narrower, wider;
  for (const DbFace* f : faces) {
    if (f->width == 100) return 100;
    if (f->width < 100) narrower = std::max(narrower.value_or(f->width), f->width);
    if (f->width > 100) wider = std::min(wider.value_or(f->width), f->width);
  }
  return narrower ? *narrower : *wider;
}

FaceSlant best_slant(const std::vector<const DbFace*>& faces, bool italic) {
  const FaceSlant italic_order[] = {FaceSlant::Italic, FaceSlant::Oblique, FaceSlant::Normal};
  const FaceSlant normal_order[] = {FaceSlant::Normal, FaceSlant::Oblique, FaceSlant::Italic};
  // Oblique ranks second in both orders; the first slant in the order that some face has wins.
  for (FaceSlant s : italic ? italic_order : normal_order) {
    for (const DbFace* f : faces) {
      if (f->slant == s) return s;
    }
  }
  return faces.front()->slant;
}

double best_weight(const std::vector<const DbFace*>& faces, double desired) {
  std::vector<double> weights;
  for (const DbFace* f : faces) weights.push_back(f->weight);
  // Sorting lets binary_search find exact weights and lets the two lambdas scan lighter weights
  // downward and heavier weights upward.
  std::sort(weights.begin(), weights.end());
  if (std::binary_search(weights.begin(), weights.end(), desired)) return desired;
  const auto lighter_descending = [&](double limit) -> std::optional<double> {
    for (auto it = weights.rbegin(); it != weights.rend(); ++it) {
      if (*it < limit) return *it;
    }
    return std::nullopt;
  };
  const auto heavier_ascending = [&](double limit) -> std::optional<double> {
    for (double w : weights) {
      if (w > limit) return w;
    }
    return std::nullopt;
  };
  // 400 looks at 500 first and 500 at 400; both then follow the rule for light weights.
  if (desired == 400 && std::binary_search(weights.begin(), weights.end(), 500.0)) return 500;
  if (desired == 500 && std::binary_search(weights.begin(), weights.end(), 400.0)) return 400;
  // For example, with weights {300, 700}, a desired 400 finds neither 400 nor 500 and takes 300; a
  // desired 600 with {400, 800} takes 800. Because `desired` is not in a non-empty list, one of
  // the two directions always finds a weight.
  if (desired <= 500) {
    if (auto w = lighter_descending(desired)) return *w;
    return *heavier_ascending(desired);
  }
  if (auto w = heavier_ascending(desired)) return *w;
  return *lighter_descending(desired);
}

}  // namespace

// ----------------------------------------------------------------------------
// Building the database
// ----------------------------------------------------------------------------

void FontDb::add_parsed_faces(const std::string& path,
                              std::shared_ptr<const std::vector<std::uint8_t>> memory) {
  hb_blob_t* blob = nullptr;
  if (memory) {
    // Read-only mode wraps the bytes without copying; `memory` outlives the blob, which is freed
    // at the end of this call.
    blob = hb_blob_create(reinterpret_cast<const char*>(memory->data()),
                          static_cast<unsigned int>(memory->size()), HB_MEMORY_MODE_READONLY,
                          nullptr, nullptr);
  } else {
    // An unreadable file yields a null blob and adds nothing.
    blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (!blob) return;
  }
  // A collection reports one face per member; each entry records its source and index so that
  // load_face can reopen that face.
  const unsigned int count = hb_face_count(blob);
  for (unsigned int i = 0; i < count; ++i) {
    hb_face_t* face = hb_face_create(blob, i);
    DbFace entry;
    entry.path = path;
    entry.memory = memory;
    entry.index = i;
    if (describe_face(face, entry)) faces_.push_back(std::move(entry));
    hb_face_destroy(face);
  }
  hb_blob_destroy(blob);
}

void FontDb::add_memory_font(std::span<const std::uint8_t> bytes) {
  // Larger spans are ignored rather than cut down by the unsigned int length passed to the blob.
  if (bytes.size() > 0xFFFFFFFFu) return;  // HarfBuzz blobs hold at most 4 GiB
  // The empty path marks a memory source; every face of the file shares the one copied buffer.
  add_parsed_faces({},
                   std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()));
}

void FontDb::scan_directory(const std::string& dir) {
  std::error_code ec;
  std::vector<std::string> files;
  // With the error_code overloads a missing directory or a failed step ends the scan instead of
  // throwing.
  for (std::filesystem::recursive_directory_iterator
           it(dir, std::filesystem::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && has_font_extension(it->path())) {
      files.push_back(it->path().string());
    }
  }
  // Directory order is arbitrary; sort so that a scan gives the same database every time.
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) add_parsed_faces(file, nullptr);
}

void FontDb::load_host_fonts() {
  // A configuration is created here instead of using fontconfig's current one, and it is destroyed
  // on both paths below.
  FcConfig* config = FcConfigCreate();
  if (!config) return;
  // Loading reports success even when no configuration file exists; the list of files it
  // actually read tells whether there was a configuration.
  bool configured = false;
  if (FcConfigParseAndLoad(config, nullptr, FcFalse)) {
    FcStrList* files = FcConfigGetConfigFiles(config);
    configured = files && FcStrListNext(files) != nullptr;
    if (files) FcStrListDone(files);
  }
  if (!configured) {
    FcConfigDestroy(config);
    // These directories are scanned only when no configuration file was read; the two under HOME
    // need HOME to be set.
    scan_directory("/usr/share/fonts/");
    scan_directory("/usr/local/share/fonts/");
    if (const char* home = std::getenv("HOME")) {
      scan_directory(std::string(home) + "/.fonts");
      scan_directory(std::string(home) + "/.local/share/fonts");
    }
    return;
  }
  FcConfigBuildFonts(config);
  // An empty pattern matches every font; the object set names the properties copied into each
  // listed pattern.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_POSTSCRIPT_NAME,
                                          FC_WEIGHT, FC_WIDTH, FC_SLANT, FC_FONTFORMAT, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    int index = 0;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
    // Only faces the shaper can read; bitmap and Type 1 fonts would shape as nothing.
    if (FcPatternGetString(p, FC_FONTFORMAT, 0, &format) != FcResultMatch) continue;
    if (std::strcmp(reinterpret_cast<char*>(format), "TrueType") != 0 &&
        std::strcmp(reinterpret_cast<char*>(format), "CFF") != 0) {
      continue;
    }
    // A missing index leaves 0, the first face of the file.
    FcPatternGetInteger(p, FC_INDEX, 0, &index);
    // Named instances of variable fonts share the file and face of their default instance.
    if (index < 0 || (index >> 16) != 0) continue;
    DbFace face;
    face.path = reinterpret_cast<char*>(file);
    face.index = static_cast<std::uint32_t>(index);
    FcChar8* value = nullptr;
    for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &value) == FcResultMatch; ++k) {
      face.families.emplace_back(reinterpret_cast<char*>(value));
    }
    if (FcPatternGetString(p, FC_POSTSCRIPT_NAME, 0, &value) == FcResultMatch) {
      face.postscript_name = reinterpret_cast<char*>(value);
    }
    double number = 0;
    if (FcPatternGetDouble(p, FC_WEIGHT, 0, &number) == FcResultMatch) {
      // Fontconfig's weight scale is converted to the OpenType 1 to 1000 scale that the HarfBuzz
      // path reads, so best_weight compares faces from both sources on one scale.
      face.weight = FcWeightToOpenTypeDouble(number);
    }
    if (FcPatternGetDouble(p, FC_WIDTH, 0, &number) == FcResultMatch) face.width = number;
    // A face without a slant counts as Normal.
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    face.slant = slant == FC_SLANT_ITALIC    ? FaceSlant::Italic
                 : slant == FC_SLANT_OBLIQUE ? FaceSlant::Oblique
                                             : FaceSlant::Normal;
    faces_.push_back(std::move(face));
  }
  // Every string was copied into a std::string above, as the pointers fontconfig returns belong to
  // the set freed here.
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
}

// ----------------------------------------------------------------------------
// Queries
// ----------------------------------------------------------------------------

const DbFace* FontDb::query(std::string_view family, double weight, bool italic) const {
  // A face is a candidate when any of its family names equals `family` exactly.
  std::vector<const DbFace*> candidates;
  for (const DbFace& face : faces_) {
    for (const std::string& name : face.families) {
      if (name == family) {
        candidates.push_back(&face);
        break;
      }
    }
  }
  if (candidates.empty()) return nullptr;
  // Each step narrows the survivors of the previous step in place, so width, then slant, then
  // weight are chosen among what remains and the list never empties. Ties left after weight go to
  // the face added first.
  const auto keep = [&](auto&& pred) {
    std::erase_if(candidates, [&](const DbFace* f) { return !pred(f); });
  };
  // For example, a family with Regular 400, Bold 700 and Italic 400, queried for weight 600 and
  // italic, keeps all three by width, only Italic by slant, and returns it.
  const double width = best_width(candidates);
  keep([&](const DbFace* f) { return f->width == width; });
  const FaceSlant slant = best_slant(candidates, italic);
  keep([&](const DbFace* f) { return f->slant == slant; });
  const double w = best_weight(candidates, weight);
  keep([&](const DbFace* f) { return f->weight == w; });
  return candidates.front();
}

const FontDb& font_db() {
  // The static local is initialized once, even with concurrent callers. Host fonts go in first so
  // that, on a tie in family and style, query returns a host face before a built-in one.
  static const FontDb db = [] {
    FontDb built;
    built.load_host_fonts();
    for (BuiltinFont f :
         {BuiltinFont::LiberationSansRegular, BuiltinFont::LiberationSansBold,
          BuiltinFont::LiberationSansItalic, BuiltinFont::LiberationSansBoldItalic}) {
      built.add_memory_font(builtin_font_bytes(f));
    }
    return built;
  }();
  return db;
}

std::optional<FontData> load_face(const DbFace& face) {
  if (face.memory) {
    // Each call returns a new buffer, and the buffer's address keys both the SVG writer's font
    // list and the metrics cache, so two loads of one face count as two fonts there.
    return FontData{std::make_shared<const std::vector<std::uint8_t>>(*face.memory), face.index};
  }
  // O_CLOEXEC keeps the descriptor out of any program this process later executes.
  const int fd = ::open(face.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // An empty file is treated as unreadable, like a failed stat.
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
    ::close(fd);
    return std::nullopt;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  // The mapping stays valid after the descriptor is closed; the bytes are copied out and the
  // mapping released.
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return std::nullopt;
  const auto* bytes = static_cast<const std::uint8_t*>(map);
  std::shared_ptr<const std::vector<std::uint8_t>> data;
  try {
    data = std::make_shared<const std::vector<std::uint8_t>>(bytes, bytes + size);
  } catch (...) {
    ::munmap(map, size);
    throw;
  }
  ::munmap(map, size);
  return FontData{std::move(data), face.index};
}

}  // namespace corvane::text
