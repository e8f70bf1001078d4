// The SVG writer's state and its per-node writers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/scene.h"

namespace corvane::svg {

/// The state of one export.
struct SvgWriter {
  std::string body;
  std::string defs;
  /// Embedded faces in order of first use: buffer identity and family name.
  std::vector<std::pair<const void*, std::string>> fonts;
  std::uint64_t clip_counter = 0;
  std::uint64_t marker_counter = 0;
  double dpi = 200.0;
  AffineMatrix transform;  ///< product of the enclosing groups' transforms
};

/// Registers every face used by a text run under `nodes`, appending its @font-face rule.
void collect_fonts(const std::vector<Node>& nodes, SvgWriter& writer, std::string& style);
/// Appends the markup of one node (and a group's subtree).
void render_node(SvgWriter& writer, const Node& node);
/// The path data of `path`, every coordinate with three decimals.
std::string path_data(const Path& path);
/// Appends the image element of `node` (resampled and PNG-encoded).
void write_image(SvgWriter& writer, const ImageNode& node);
/// Standard base64 with padding.
std::string base64(const std::uint8_t* data, std::size_t size);

}  // namespace corvane::svg
