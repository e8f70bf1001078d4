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
};

/// Registers every face used by a text run under `nodes`, appending its @font-face rule.
void collect_fonts(const std::vector<Node>& nodes, SvgWriter& writer, std::string& style);
/// Appends the markup of `nodes` and their groups' children.
void write_nodes(SvgWriter& writer, const std::vector<Node>& nodes);
/// The path data of `path`, every coordinate with three decimals.
std::string path_data(const Path& path);
/// Appends the image element of `node`, drawn under `transform` (the product of the enclosing
/// groups' transforms), resampled and PNG-encoded.
void write_image(SvgWriter& writer, const ImageNode& node, const AffineMatrix& transform);
/// Standard base64 with padding.
std::string base64(const std::uint8_t* data, std::size_t size);
/// Appends the standard padded base64 of `size` bytes to `out`.
void append_base64(std::string& out, const std::uint8_t* data, std::size_t size);

}  // namespace corvane::svg
