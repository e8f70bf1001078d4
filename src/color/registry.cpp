// Lookup in the compiled-in colormap and palette registry.
#include <algorithm>

#include "registry_p.h"

namespace corvane::color {

namespace {

// A category's position in this array is the number stored in ColormapEntry::category.
constexpr std::string_view CATEGORY_NAMES[] = {"perceptually_uniform", "sequential", "diverging",
                                               "cyclic", "miscellaneous"};

// Scans the list in order for an exact name and returns the first match, or null if there is none.
const detail::ColormapEntry* find_colormap(std::string_view name) {
  for (const auto& entry : detail::COLORMAPS) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

std::vector<Rgb> table_of(const detail::ColormapEntry& entry) {
  // Entries refer to tables by index, and the 256 colours are copied into a new vector for the
  // caller.
  const Rgb* data = detail::COLORMAP_DATA[entry.table];
  return std::vector<Rgb>(data, data + TABLE_SIZE);
}

}  // namespace

std::optional<std::vector<Rgb>> colormap_table(std::string_view name) {
  // The exact name is tried first, so a registered name ending in _r is returned as itself, not as
  // a reversal.
  if (const auto* entry = find_colormap(name)) return table_of(*entry);
  if (name.size() > 1 && name.ends_with("_r")) {
    // Otherwise the _r is stripped and the base table is returned reversed, from end to start.
    if (const auto* entry = find_colormap(name.substr(0, name.size() - 2))) {
      std::vector<Rgb> table = table_of(*entry);
      std::reverse(table.begin(), table.end());
      return table;
    }
  }
  return std::nullopt;
}

std::vector<std::string> list_colormaps(std::optional<std::string_view> category) {
  int wanted = -1;
  if (category) {
    const auto* it = std::find(std::begin(CATEGORY_NAMES), std::end(CATEGORY_NAMES), *category);
    // An unknown category yields an empty list, not an error.
    if (it == std::end(CATEGORY_NAMES)) return {};
    wanted = static_cast<int>(it - std::begin(CATEGORY_NAMES));
  }
  std::vector<std::string> names;
  for (const auto& entry : detail::COLORMAPS) {
    // Without a category (wanted = −1), every name is listed, in COLORMAPS order.
    if (wanted < 0 || entry.category == wanted) names.emplace_back(entry.name);
  }
  return names;
}

std::optional<std::vector<Rgb>> categorical_palette(std::string_view name) {
  for (const auto& entry : detail::PALETTES) {
    if (name == entry.name) {
      // Each palette is a contiguous slice of PALETTE_DATA, and its colours are copied out.
      const Rgb* first = detail::PALETTE_DATA + entry.start;
      return std::vector<Rgb>(first, first + entry.count);
    }
  }
  return std::nullopt;
}

std::vector<std::string> list_palettes() {
  std::vector<std::string> names;
  for (const auto& entry : detail::PALETTES) names.emplace_back(entry.name);
  return names;
}

}  // namespace corvane::color
