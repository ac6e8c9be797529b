#pragma once
// One frame of the main window, run for each of its redraws: playback, then
// the per-frame update in its fixed order (graphics and surface checks, canvas
// interaction, the synchronisation hub, the UI pass, the queued commands, the
// after-UI work, presentation, the deferred save), and the outcome from which
// the event handler schedules the next redraw.
//
// Steps whose subsystems do not exist yet are marked where they stand and do
// nothing. UI thread only; the frame never waits for a worker.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "app/app_state.h"
#include "common/clock.h"
#include "gpu/tile_device_health.h"
#include "ui/frame_snapshot.h"

namespace tamsel::app {

struct FrameOutcome {
  std::optional<Duration> repaint_after;  // the GUI's wanted delay; none when not presented by the UI
  FrameCode code = FrameCode::presented;
  friend bool operator==(const FrameOutcome&, const FrameOutcome&) = default;
};

// The read-only per-frame facts the hub gathers for the rest of the frame.
using FrameSnapshot = ui::FrameSnapshot;

// Folds worker results and one-shot requests into the state once per frame
// and gathers the snapshot; stops at the first unhealthy graphics check.
std::variant<FrameSnapshot, gpu::GpuTileError> sync_app_state_per_frame(AppState& app);

// The body of one frame.
FrameOutcome update_frame(AppState& app);

// Copies the navigation cursors, steps playback, runs `update_frame`.
FrameOutcome step_playback_and_update_frame(AppState& app, bool space_held, bool pan_drag, bool zoom_drag);

// Playback stops while one of these is open or the workspace is not Animation.
bool playback_blocked(const AppState& app);

// The earlier of two optional delays.
std::optional<Duration> earliest_delay(std::optional<Duration> a, std::optional<Duration> b);

// The canvas rectangle moved by more than half a pixel on some side.
bool canvas_rect_moved(const std::array<float, 4>& stored, const std::array<float, 4>& current);

// The shell shows the application's notice as its message dialog and knows
// nothing of the application state: before each UI pass the shown notice is
// handed to it (replacing whatever it showed), and after the pass a notice
// the user closed there is dismissed, so the next queued one follows.
void show_notice_in_shell(AppState& app);
void take_notice_closed_in_shell(AppState& app);

}  // namespace tamsel::app
