#pragma once
// The working memory an SVG import may spend on the raster images it holds:
// one budget per import, checked before each image is decoded and scaled.
//
// Pure; any thread.

#include <cstdint>

#include "common/result.h"

namespace tamsel::io {

inline constexpr std::uint32_t kSvgImageMaxEdge = 16384;

struct SvgImageBudget {
  std::uint64_t limit = 0;   // bytes
  std::uint64_t in_use = 0;  // bytes already taken by earlier images
};

// Whether one more image fits: both source edges in 1..16384, and the larger
// of its decoded bytes plus `extra` and its scaling working set (decoded
// bytes plus the resampler's rows when the target size differs), added to
// what is in use, within the limit. Nothing is reserved.
Status check_svg_image_budget(const SvgImageBudget& budget, std::uint32_t source_width,
                              std::uint32_t source_height, std::uint64_t extra_bytes, std::uint32_t target_width,
                              std::uint32_t target_height);

}  // namespace tamsel::io
