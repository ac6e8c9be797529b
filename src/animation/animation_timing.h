#pragma once
// The timing of an imported animation (a GIF, an image sequence with or
// without its timing sidecar): how long each drawing is held on the timeline.
//
// Pure; any thread.

#include <cstdint>
#include <vector>

#include "common/result.h"

namespace tamsel::animation {

inline constexpr std::uint32_t kMaxTimingFramesPerSecond = 60;
inline constexpr std::uint32_t kMaxTimingFrames = 10'000;

struct AnimationTiming {
  std::vector<std::uint32_t> holds;  // timeline frames each drawing is held, in drawing order
  std::uint32_t frames_per_second = 12;
  std::uint32_t total_frames = 0;    // the sum of the holds
  std::uint8_t holds_rounded = 0;    // set by the GIF import
  std::uint8_t zero_delays_replaced = 0;
  friend bool operator==(const AnimationTiming&, const AnimationTiming&) = default;
};

// Accepts 1..60 frames per second and 1..10,000 drawings whose holds are all
// above 0 and sum to at most 10,000 frames; refuses anything else with one of
// two texts for the importing code to show.
Result<AnimationTiming> validate_animation_timing(std::uint32_t frames_per_second, std::vector<std::uint32_t> holds);

}  // namespace tamsel::animation
