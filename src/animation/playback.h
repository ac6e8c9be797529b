#pragma once
// What frame playback needs of the animation model: the timeline's playback
// fields, the next-frame rule, the audio output's clock and the measured
// playback rate. The full timeline (cels, keys, audio decoding) extends
// `TimelinePlayback` when it lands; the frame step only relies on what is here.
//
// UI thread, except `AudioClock`, which the audio stream writes under its lock.

#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>

#include "common/clock.h"

namespace tamsel::animation {

enum class LoopMode : std::uint8_t { loop = 0, ping_pong = 1, once = 2 };

enum class PlaybackPolicy : std::uint8_t {
  real_time,    // hold the frame rate; frames that cannot be drawn in time are dropped
  every_frame,  // show every frame; heavy scenes play slower
};

// Where the audio track sits on the timeline.
struct AudioTrackPlacement {
  std::int64_t audio_start_frame = 0;
  float audio_offset_seconds = 0.0f;  // seconds cut from the start of the file
  bool muted = false;
};

struct TimelinePlayback {
  bool playing = false;
  std::uint32_t frame_count = 1;
  std::uint32_t current_frame = 0;
  std::uint32_t fps = 12;  // 0 counts as 1 wherever it divides
  bool play_range_enabled = false;
  std::uint32_t play_range_start = 0;
  std::uint32_t play_range_end = 0;
  LoopMode loop_mode = LoopMode::loop;
  std::int32_t ping_pong_direction = 1;  // negative while Ping Pong plays backwards
  bool onion_skin_enabled = false;
  std::optional<AudioTrackPlacement> audio_track;
};

// The next frame of playback, or nothing at the end (which also clears
// `playing`). A timeline of fewer than 2 frames always ends.
std::optional<std::uint32_t> advance_playback_frame(TimelinePlayback& timeline);

// The audio output's position, shared with the audio stream.
struct AudioClock {
  mutable std::mutex mutex;
  bool playing = false;
  double position = 0.0;  // sample frames
  double end = std::numeric_limits<double>::infinity();
  bool samples_present = false;
  std::uint32_t sample_rate = 48000;  // 0 counts as 1
};

// The measured playback rate: the step instants of the last second.
struct PlaybackRateMeter {
  std::optional<Instant> first;
  std::deque<Instant> steps;
  std::uint64_t skipped_frames = 0;
  std::uint64_t step_count = 0;
};

// Records one playback step of `frames` frames at `at` (0 frames: nothing).
void push_row_window_entry(PlaybackRateMeter& meter, Instant at, std::uint32_t frames);

}  // namespace tamsel::animation
