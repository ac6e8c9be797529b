#pragma once
// Animation playback, advanced once per redraw of the main window before the
// rest of the frame: by the audio clock while continuous audio plays, else by
// the frame clock; at most 8 frames per redraw, and in real-time playback a
// backlog beyond 8 frames re-anchors the clock instead of bursting.
//
// UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "animation/playback.h"
#include "common/clock.h"

namespace tamsel::app {

inline constexpr std::uint32_t kMaxFramesPerRedraw = 8;

// What playback changes besides the timeline; each may be empty.
struct PlaybackHooks {
  std::function<void(std::uint32_t frame)> go_to_frame;          // makes a frame current
  std::function<void(std::uint32_t frame)> sync_audio_to_frame;
  std::function<void()> invalidate_canvas_keeping_frames;        // redraw, playback frame cache kept
  std::function<void()> request_redraw;
};

struct PlaybackState {
  animation::TimelinePlayback timeline;
  animation::PlaybackPolicy policy = animation::PlaybackPolicy::real_time;
  std::optional<Instant> anchor;  // the instant from which the next frame is due
  animation::PlaybackRateMeter meter;
  // Present while an audio output exists.
  std::shared_ptr<animation::AudioClock> audio;
};

// Stops playback in place: clears `playing`, redraws the onion skin when it
// shows (2 frames or more), drops the anchor, pauses the audio, asks for a redraw.
void halt_playback(PlaybackState& playback, const PlaybackHooks& hooks);

// One redraw's playback step at `now`. `blocked` is true while a filter
// dialog or preview, the layer-effects editor, the home screen is open or the
// workspace is not Animation: playback then stops. Gives the number of frames
// stepped.
std::uint32_t step_playback(PlaybackState& playback, bool blocked, Instant now, const PlaybackHooks& hooks);

}  // namespace tamsel::app
