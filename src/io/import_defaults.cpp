#include "io/import_defaults.h"

#include <algorithm>
#include <vector>

namespace tamsel::io {

std::string gif_extension_text() { return "GIF"; }

std::string sequence_default_name() { return "Sequence"; }

Result<animation::AnimationTiming> sequence_default_timing(std::size_t image_count) {
  // Past the drawing limit the holds are not built: the count alone is refused.
  const std::size_t built = std::min<std::size_t>(image_count, animation::kMaxTimingFrames + 1);
  return animation::validate_animation_timing(12, std::vector<std::uint32_t>(built, 1));
}

}  // namespace tamsel::io
