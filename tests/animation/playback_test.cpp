#include "animation/playback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace tamsel::animation {
namespace {

struct AdvanceCase {
  const char* name;
  LoopMode mode;
  std::uint32_t frames, current;
  bool range;
  std::uint32_t start, end;
  std::int32_t direction;
  std::optional<std::uint32_t> next;
  std::int32_t direction_after;
  bool playing_after;
};

// The next-frame rule the frame step relies on, by loop mode and range.
TEST(AdvancePlaybackFrame, FollowsTheModeAndTheRange) {
  const AdvanceCase cases[] = {
      {"loop steps", LoopMode::loop, 10, 3, false, 0, 0, 1, 4, 1, true},
      {"loop wraps to the start", LoopMode::loop, 10, 9, false, 0, 0, 1, 0, 1, true},
      {"loop wraps inside the range", LoopMode::loop, 10, 6, true, 2, 6, 1, 2, 1, true},
      {"a frame outside the range is clamped first", LoopMode::loop, 10, 8, true, 2, 6, 1, 2, 1, true},
      {"range past the end is cut to the last frame", LoopMode::loop, 5, 4, true, 1, 90, 1, 1, 1, true},
      {"ping pong turns at the end", LoopMode::ping_pong, 10, 9, false, 0, 0, 1, 8, -1, true},
      {"ping pong goes back", LoopMode::ping_pong, 10, 5, false, 0, 0, -1, 4, -1, true},
      {"ping pong turns at the start", LoopMode::ping_pong, 10, 0, false, 0, 0, -1, 1, 1, true},
      {"once stops at the end", LoopMode::once, 10, 9, false, 0, 0, 1, std::nullopt, 1, false},
      {"once steps before the end", LoopMode::once, 10, 8, false, 0, 0, 1, 9, 1, true},
      {"one frame ends playback", LoopMode::loop, 1, 0, false, 0, 0, 1, std::nullopt, 1, false},
  };
  for (const AdvanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TimelinePlayback t;
    t.playing = true;
    t.loop_mode = c.mode;
    t.frame_count = c.frames;
    t.current_frame = c.current;
    t.play_range_enabled = c.range;
    t.play_range_start = c.start;
    t.play_range_end = c.end;
    t.ping_pong_direction = c.direction;
    EXPECT_EQ(advance_playback_frame(t), c.next);
    EXPECT_EQ(t.ping_pong_direction, c.direction_after);
    EXPECT_EQ(t.playing, c.playing_after);
  }
}

// The meter keeps one second of step instants and counts skipped frames.
TEST(PlaybackRateMeter, KeepsTheLastSecondAndCountsSkips) {
  PlaybackRateMeter m;
  const Instant t0{};
  push_row_window_entry(m, t0, 0);
  EXPECT_FALSE(m.first);
  push_row_window_entry(m, t0, 3);
  push_row_window_entry(m, t0 + std::chrono::milliseconds(500), 1);
  push_row_window_entry(m, t0 + std::chrono::seconds(1), 2);
  EXPECT_EQ(m.first, t0);
  EXPECT_EQ(m.skipped_frames, 3u);
  EXPECT_EQ(m.step_count, 3u);
  EXPECT_EQ(m.steps.size(), 2u);  // the step exactly one second old is dropped
}

}  // namespace
}  // namespace tamsel::animation
