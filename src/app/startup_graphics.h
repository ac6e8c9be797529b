#pragma once
// The renderer's start-up state of the first window, made once its device
// exists: the GPU tile store (page budget from KELVARIN_CACHE_PAGES, read
// here once, before the store is made), every start-up GPU resource and
// pipeline, and the first placement of the canvas.
//
// UI thread, once.

#include <cstdint>

#include "app/app_state.h"
#include "gpu/device.h"
#include "render/startup_resources.h"

namespace tamsel::app {

struct StartupGraphicsInputs {
  gpu::Device device;
  gpu::Queue queue;
  gpu::TextureFormat surface_format = gpu::TextureFormat::bgra8_unorm_srgb;
  // Canvas size of the first document and the window's inner size and scale.
  render::StartupResourceOptions resources;
};

// Fills `state.tile_store`, `state.render`, `state.canvas_placement` and
// `state.canvas_view`. Resource creation is not checked here: a refused
// object reaches the device's error callback like any other.
void create_startup_graphics(AppState& state, const StartupGraphicsInputs& inputs);

// The canvas view of a placement: no pan, rotation or mirroring; the canvas
// spans `side` pixels, i.e. side / area of the viewport's half-extent.
document::CanvasView initial_view_transform(const render::InitialCanvasView& placement);

}  // namespace tamsel::app
