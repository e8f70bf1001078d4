// Area-averaging weights for resampling images along one axis.
#pragma once

#include <cstdint>
#include <vector>

namespace corvane {

/// One source sample and its normalised weight.
struct AxisTap {
  std::uint32_t index;
  float weight;
};

/// The weights of one axis, from a source length to a destination length, in compressed-row
/// form: destination i uses `taps[offsets[i]]` up to (excluding) `taps[offsets[i + 1]]`.
struct AxisTaps {
  std::vector<std::uint32_t> offsets;  ///< dst_len + 1 entries, offsets[0] = 0
  std::vector<AxisTap> taps;           ///< per destination, increasing source order

  /// Box filter: each destination index averages the source interval it covers, weighted by
  /// overlap; equal lengths give the identity.
  static AxisTaps box_filter(std::uint32_t src_len, std::uint32_t dst_len);
};

}  // namespace corvane
