#include "app/playback_step.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;

struct Recorder {
  std::vector<std::uint32_t> frames, synced;
  int invalidated = 0, redraws = 0;
  PlaybackHooks hooks() {
    PlaybackHooks h;
    h.go_to_frame = [this](std::uint32_t f) { frames.push_back(f); };
    h.sync_audio_to_frame = [this](std::uint32_t f) { synced.push_back(f); };
    h.invalidate_canvas_keeping_frames = [this] { ++invalidated; };
    h.request_redraw = [this] { ++redraws; };
    return h;
  }
};

PlaybackState playing(std::uint32_t fps, std::uint32_t frames = 100) {
  PlaybackState p;
  p.timeline.playing = true;
  p.timeline.fps = fps;
  p.timeline.frame_count = frames;
  return p;
}

const Instant kT0 = Instant{} + 100s;

struct ClockCase {
  const char* name;
  animation::PlaybackPolicy policy;
  std::uint32_t fps;
  std::optional<Duration> anchor_age;  // none: no anchor yet
  std::uint32_t stepped;
  std::optional<Duration> anchor_after;  // relative to the old anchor; none: re-anchored at now
};

// The frame clock: what is due, the 8-frame cap and how the anchor moves.
TEST(StepPlayback, FrameClockStepsAndReanchorsAsDue) {
  using P = animation::PlaybackPolicy;
  const ClockCase cases[] = {
      {"12 fps over 1 s: capped at 8, re-anchored", P::real_time, 12, 1s, 8, std::nullopt},
      {"12 fps over 0.5 s: 6 frames, anchor + 0.5 s", P::real_time, 12, 500ms, 6, 500ms},
      {"before one frame duration: nothing", P::real_time, 12, 80ms, 0, 0ms},
      {"no anchor: one frame, anchored at now", P::real_time, 12, std::nullopt, 1, std::nullopt},
      {"0 fps counts as 1: a frame a second", P::real_time, 0, 1s, 1, 1s},
      {"every frame, 3 due: one frame, re-anchored", P::every_frame, 12, 250ms, 1, std::nullopt},
      {"every frame, 1 due: anchor + one frame", P::every_frame, 10, 150ms, 1, 100ms},
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlaybackState p = playing(c.fps);
    p.policy = c.policy;
    const Instant now = kT0 + 10s;
    if (c.anchor_age) p.anchor = now - *c.anchor_age;
    const std::optional<Instant> old_anchor = p.anchor;
    Recorder r;
    EXPECT_EQ(step_playback(p, false, now, r.hooks()), c.stepped);
    EXPECT_EQ(r.frames.size(), c.stepped);
    EXPECT_EQ(p.timeline.current_frame, c.stepped);
    ASSERT_TRUE(p.anchor);
    if (c.anchor_after) {
      EXPECT_EQ(*p.anchor - *old_anchor, *c.anchor_after);
    } else {
      EXPECT_EQ(*p.anchor, now);
    }
    // A step of nothing leaves the meter untouched.
    EXPECT_EQ(p.meter.step_count, c.stepped > 0 ? 1u : 0u);
  }
}

// A Loop range wrapping to its start ends this redraw's stepping and
// re-synchronises the audio there.
TEST(StepPlayback, WrapStopsSteppingAndResyncsAudio) {
  PlaybackState p = playing(12, 10);
  p.timeline.current_frame = 8;
  const Instant now = kT0;
  p.anchor = now - 1s;
  Recorder r;
  EXPECT_EQ(step_playback(p, false, now, r.hooks()), 2u);
  EXPECT_EQ(r.frames, (std::vector<std::uint32_t>{9, 0}));
  EXPECT_EQ(r.synced, (std::vector<std::uint32_t>{0}));
}

// Blocking states stop playback in place; the onion skin is redrawn only
// when it shows over at least two frames.
TEST(StepPlayback, BlockedPlaybackStops) {
  for (const bool onion : {false, true}) {
    PlaybackState p = playing(12, 5);
    p.timeline.onion_skin_enabled = onion;
    p.anchor = kT0;
    p.audio = std::make_shared<animation::AudioClock>();
    p.audio->playing = true;
    Recorder r;
    EXPECT_EQ(step_playback(p, true, kT0 + 1s, r.hooks()), 0u);
    EXPECT_FALSE(p.timeline.playing);
    EXPECT_FALSE(p.anchor);
    EXPECT_FALSE(p.audio->playing);
    EXPECT_EQ(r.invalidated, onion ? 1 : 0);
    EXPECT_EQ(r.redraws, 1);
  }
}

// Continuous audio drives playback by its position; a target behind the
// current frame steps nothing but re-anchors; Ping Pong never follows audio.
TEST(StepPlayback, AudioClockDrivesRealTimePlayback) {
  const auto audio_state = [](double seconds) {
    PlaybackState p = playing(10, 100);
    p.timeline.audio_track = animation::AudioTrackPlacement{2, 0.5f, false};
    p.audio = std::make_shared<animation::AudioClock>();
    p.audio->playing = true;
    p.audio->samples_present = true;
    p.audio->sample_rate = 1000;
    p.audio->position = seconds * 1000;
    return p;
  };
  {
    // target = floor(2 + 10 x (1.0 - 0.5)) = 7
    PlaybackState p = audio_state(1.0);
    p.timeline.current_frame = 4;
    Recorder r;
    EXPECT_EQ(step_playback(p, false, kT0, r.hooks()), 3u);
    EXPECT_EQ(p.timeline.current_frame, 7u);
    EXPECT_EQ(p.anchor, kT0);
  }
  {
    PlaybackState p = audio_state(1.0);
    p.timeline.current_frame = 20;
    Recorder r;
    EXPECT_EQ(step_playback(p, false, kT0, r.hooks()), 0u);
    EXPECT_EQ(p.anchor, kT0);
    EXPECT_EQ(p.meter.step_count, 0u);
  }
  {
    // Far ahead: still at most 8 frames per redraw.
    PlaybackState p = audio_state(30.0);
    Recorder r;
    EXPECT_EQ(step_playback(p, false, kT0, r.hooks()), 8u);
  }
  {
    PlaybackState p = audio_state(1.0);
    p.timeline.loop_mode = animation::LoopMode::ping_pong;
    p.anchor = kT0;
    Recorder r;
    EXPECT_EQ(step_playback(p, false, kT0 + 50ms, r.hooks()), 0u);  // the frame clock: not due yet
  }
}

}  // namespace
}  // namespace tamsel::app
