#pragma once
// The renderer's start-up state of the first window, made once its device
// exists: the GPU tile store (page budget from KELVARIN_CACHE_PAGES, read
// here once, before the store is made), every start-up GPU resource and
// pipeline, and the first placement of the canvas.
//
// Compiling the pipelines takes seconds on a software device, so the first
// window builds the resources on a worker thread (`build_startup_resources`)
// while the loop keeps answering the system; everything else runs on the UI
// thread.

#include <atomic>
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

// Any thread (the device is not used elsewhere meanwhile). `cancelled`, when
// raised, cuts the build short; its result is then to be dropped.
render::StartupResources build_startup_resources(const StartupGraphicsInputs& inputs,
                                                 const std::atomic<bool>* cancelled = nullptr);

// UI thread: the tile store on the device, and the built resources with the
// canvas placement they carry, into `state.canvas`.
void install_startup_graphics(AppState& state, const gpu::Device& device, render::StartupResources resources);

// Both at once. Resource creation is not checked here: a refused object
// reaches the device's error callback like any other.
void create_startup_graphics(AppState& state, const StartupGraphicsInputs& inputs);

// The canvas view of a placement: no pan, rotation or mirroring; the canvas
// spans `side` pixels, i.e. side / area of the viewport's half-extent.
document::CanvasView initial_view_transform(const render::InitialCanvasView& placement);

}  // namespace tamsel::app
