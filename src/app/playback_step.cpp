#include "app/playback_step.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace tamsel::app {

namespace {

void call_frame_hook(const std::function<void(std::uint32_t)>& hook, std::uint32_t frame) {
  if (hook) hook(frame);
}

// floor(x) as a signed 64-bit number, saturating; not-a-number gives 0.
std::int64_t saturating_floor_i64(double x) {
  if (std::isnan(x)) return 0;
  const double f = std::floor(x);
  if (f >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (f <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(f);
}

// The audio clock drives playback only for continuous real-time audio.
bool audio_clock_in_charge(const PlaybackState& p, double& position, std::uint32_t& rate) {
  if (p.policy == animation::PlaybackPolicy::every_frame) return false;
  if (p.timeline.loop_mode == animation::LoopMode::ping_pong) return false;
  if (!p.timeline.audio_track || p.timeline.audio_track->muted || !p.audio) return false;
  std::lock_guard lock(p.audio->mutex);
  if (!p.audio->playing || !p.audio->samples_present) return false;
  position = p.audio->position;
  rate = p.audio->sample_rate;
  return true;
}

// Steps at most `limit` frames while `more` allows; ends at a wrap (audio re-synchronised).
std::uint32_t step_frames(PlaybackState& p, std::uint32_t limit, const std::function<bool()>& more,
                          const PlaybackHooks& hooks) {
  std::uint32_t stepped = 0;
  while (stepped < limit && more()) {
    const std::uint32_t old = p.timeline.current_frame;
    const std::optional<std::uint32_t> next = animation::advance_playback_frame(p.timeline);
    if (!next) {
      halt_playback(p, hooks);
      break;
    }
    p.timeline.current_frame = *next;
    call_frame_hook(hooks.go_to_frame, *next);
    ++stepped;
    if (*next <= old) {
      call_frame_hook(hooks.sync_audio_to_frame, *next);
      break;
    }
  }
  return stepped;
}

}  // namespace

void halt_playback(PlaybackState& p, const PlaybackHooks& hooks) {
  p.timeline.playing = false;
  if (p.timeline.onion_skin_enabled && p.timeline.frame_count >= 2 && hooks.invalidate_canvas_keeping_frames) {
    hooks.invalidate_canvas_keeping_frames();
  }
  p.anchor.reset();
  if (p.audio) {
    std::lock_guard lock(p.audio->mutex);
    p.audio->playing = false;
  }
  if (hooks.request_redraw) hooks.request_redraw();
}

std::uint32_t step_playback(PlaybackState& p, bool blocked, Instant now, const PlaybackHooks& hooks) {
  if (!p.timeline.playing) return 0;
  if (blocked) {
    halt_playback(p, hooks);
    return 0;
  }

  double position = 0.0;
  std::uint32_t rate = 1;
  if (audio_clock_in_charge(p, position, rate)) {
    const auto& track = *p.timeline.audio_track;
    const double fps = std::max<std::uint32_t>(p.timeline.fps, 1);
    const std::int64_t target = saturating_floor_i64(
        static_cast<double>(track.audio_start_frame) +
        fps * (position / std::max<std::uint32_t>(rate, 1) - static_cast<double>(track.audio_offset_seconds)));
    const std::uint32_t stepped = step_frames(
        p, kMaxFramesPerRedraw, [&] { return static_cast<std::int64_t>(p.timeline.current_frame) < target; },
        hooks);
    p.anchor = now;
    if (stepped > 0) animation::push_row_window_entry(p.meter, now, stepped);
    return stepped;
  }

  // The frame clock, in nanoseconds: the anchor moves by whole frame durations.
  const double d = 1.0 / std::max<std::uint32_t>(p.timeline.fps, 1);
  const auto frames_duration = [d](std::uint32_t n) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(d * n));
  };
  double elapsed = d;
  if (p.anchor) elapsed = *p.anchor > now ? 0.0 : std::chrono::duration<double>(now - *p.anchor).count();
  if (elapsed < d) return 0;
  const double due = std::clamp(std::floor(elapsed / d), 1.0, 4294967295.0);

  std::uint32_t steps = 1;
  if (p.policy == animation::PlaybackPolicy::real_time) {
    steps = static_cast<std::uint32_t>(std::min(due, double(kMaxFramesPerRedraw)));
    if (p.anchor && due <= kMaxFramesPerRedraw) {
      *p.anchor += frames_duration(steps);
    } else {
      p.anchor = now;
    }
  } else {
    if (p.anchor && due == 1.0) {
      *p.anchor += frames_duration(1);
    } else {
      p.anchor = now;
    }
  }
  const std::uint32_t stepped = step_frames(p, steps, [] { return true; }, hooks);
  animation::push_row_window_entry(p.meter, now, stepped);
  return stepped;
}

}  // namespace tamsel::app
