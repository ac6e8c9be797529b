#pragma once
// The synchronisation hub's steps that the application provides over its
// state: the brush worker's replies written into the live stroke overlay
// (with the worker restarted after it stopped), and the layer and mask
// thumbnails loaded into the GUI's texture store. The frame reaches them
// through `FrameServices`; each answers how soon it wants another frame for
// work it left.
//
// UI thread only.

#include <cstdint>
#include <optional>

#include "common/clock.h"
#include "gpu/device.h"
#include "render/brush_replies.h"

namespace tamsel::app {

struct AppState;

// The notice bodies of a restarted brush worker.
inline constexpr const char* kBrushStrokeDiscardedBody =
    "The brush worker stopped before the current stroke could be committed. Tamsel discarded that incomplete "
    "preview, kept the document open, and restarted brush processing. Please draw the stroke again.";
inline constexpr const char* kBrushWorkerRestartedBody =
    "The brush worker stopped unexpectedly. Tamsel restarted brush processing; please draw the stroke again.";

// The stroke preview targets of a canvas of this size: the live overlay
// (straight RGBA8 colour) with a cleared CPU buffer, and the coverage target,
// both cleared.
render::StrokeOverlay make_stroke_overlay(gpu::Device& device, std::uint32_t width, std::uint32_t height);

// Clears both preview targets to transparent in one submission of two empty
// render passes (before every gesture that draws into them).
void clear_stroke_preview_targets(gpu::Device& device, render::StrokeOverlay& overlay);

std::optional<Duration> drain_brush_replies_step(AppState& app);
std::optional<Duration> refresh_layer_thumbnails_step(AppState& app);

// Drops the stroke in progress and its pending commit, starts a new brush
// worker for the canvas and says so in the notice (whether a stroke was lost).
void restart_brush_worker_after_stop(AppState& app, bool stroke_lost);

}  // namespace tamsel::app
