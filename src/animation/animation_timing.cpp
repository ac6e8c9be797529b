#include "animation/animation_timing.h"

namespace tamsel::animation {

Result<AnimationTiming> validate_animation_timing(std::uint32_t frames_per_second, std::vector<std::uint32_t> holds) {
  if (frames_per_second < 1 || frames_per_second > kMaxTimingFramesPerSecond || holds.empty() ||
      holds.size() > kMaxTimingFrames) {
    return make_error(ErrorCode::invalid, "Animation timing has an unsupported frame rate or drawing count.");
  }
  std::uint64_t total = 0;
  for (const std::uint32_t hold : holds) {
    total += hold;  // at most 10,000 holds of 32 bits: no 64-bit overflow
    if (hold == 0 || total > kMaxTimingFrames) {
      return make_error(ErrorCode::limit,
                        "Animation timing needs more than 10,000 timeline frames or contains an empty hold. "
                        "Split the source into shorter clips before importing.");
    }
  }
  return AnimationTiming{std::move(holds), frames_per_second, static_cast<std::uint32_t>(total), 0, 0};
}

}  // namespace tamsel::animation
