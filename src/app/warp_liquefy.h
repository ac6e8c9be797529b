#pragma once
// The Liquefy tool: the start checks, the stroke (press, drag, release), the
// per-frame dab pass, the held-pointer repeat and the write-back of the
// touched tiles as one undo step (warp_state.h describes the session).
//
// UI thread only.

#include <cstdint>
#include <vector>

#include "common/clock.h"

namespace tamsel::app {

struct AppState;

// The ids of the selected layers Liquefy would deform, in selection order.
std::vector<std::uint64_t> liquefy_target_layers(const AppState& app);
// False after showing the refusal's notice.
bool check_liquefy_start(AppState& app);

// A pointer sample of the Liquefy tool: kind 0 press, 1 drag, other values release.
void liquefy_pointer_event(AppState& app, std::uint8_t kind, double window_x, double window_y, float pressure);
// The last partial step becomes a sample; the repeat stops.
void flush_liquefy_pending_sample(AppState& app);
// Draws the samples not drawn yet into every target's copy.
void apply_liquefy_samples(AppState& app);
// Writes the stroke into the layers (one undo step), or cancels a stroke
// that drew nothing. A failure keeps the session.
void commit_liquefy_session(AppState& app);
// Drops the stroke; the layers were never changed.
void cancel_liquefy_session(AppState& app);
// The held pointer's samples once their time has come (Pinch, Expand, Twirl).
void liquefy_repeat_step(AppState& app, Instant now);

// The per-frame step of the canvas sessions: when pointer input asked for it,
// the Liquefy dabs, else the Mesh Warp preview.
void rerender_pending_canvas_session(AppState& app);

}  // namespace tamsel::app
