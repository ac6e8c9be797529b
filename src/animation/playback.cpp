#include "animation/playback.h"

#include <algorithm>
#include <chrono>

namespace tamsel::animation {

std::optional<std::uint32_t> advance_playback_frame(TimelinePlayback& t) {
  if (t.frame_count < 2) {
    t.playing = false;
    return std::nullopt;
  }
  const std::uint32_t last = t.frame_count - 1;
  const std::uint32_t lo = t.play_range_enabled ? std::min(t.play_range_start, last) : 0;
  const std::uint32_t hi = t.play_range_enabled ? std::min(t.play_range_end, last) : last;
  const std::uint32_t m = std::clamp(t.current_frame, lo, std::max(lo, hi));
  switch (t.loop_mode) {
    case LoopMode::loop:
      return m < hi ? m + 1 : lo;
    case LoopMode::ping_pong:
      if (t.ping_pong_direction < 0) {
        if (m > lo) return m - 1;
        t.ping_pong_direction = 1;
        return std::min(lo + 1, hi);
      }
      if (m < hi) return m + 1;
      t.ping_pong_direction = -1;
      return std::max(lo, hi == 0 ? 0 : hi - 1);
    case LoopMode::once:
      if (m < hi) return m + 1;
      t.playing = false;
      return std::nullopt;
  }
  return std::nullopt;
}

void push_row_window_entry(PlaybackRateMeter& meter, Instant at, std::uint32_t frames) {
  if (frames == 0) return;
  if (!meter.first) meter.first = at;
  const auto saturating_add = [](std::uint64_t& v, std::uint64_t add) {
    v = v > std::numeric_limits<std::uint64_t>::max() - add ? std::numeric_limits<std::uint64_t>::max() : v + add;
  };
  saturating_add(meter.skipped_frames, frames - 1);
  saturating_add(meter.step_count, 1);
  meter.steps.push_back(at);
  while (!meter.steps.empty() && at - meter.steps.front() >= std::chrono::seconds(1)) meter.steps.pop_front();
}

}  // namespace tamsel::animation
