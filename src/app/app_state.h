#pragma once
// The application state, built on the first window and owned by the event
// handler (UI thread only). Areas keep their own sub-records here as they land.

#include <memory>
#include <optional>

#include "app/notice.h"
#include "document/geometry_ops.h"
#include "gpu/graphics_context.h"
#include "gpu/graphics_errors.h"
#include "render/gpu_tile_device.h"
#include "render/startup_resources.h"

namespace tamsel::app {

struct AppState {
  std::optional<Notice> notice;
  // The main window's graphics device and surface, and where GPU failures are recorded.
  std::shared_ptr<gpu::GraphicsErrorState> graphics_errors;
  std::optional<gpu::GpuContext> gpu;

  // What the canvas renderer needs before the first frame: pipelines,
  // samplers, the canvas image with its mip chain, work textures, the canvas
  // mask (selections), the colour lookup and the canvas quad.
  std::optional<render::StartupResources> render;
  // The GPU tile store; every document's tiles belong to its device.
  render::TileStoreHandle tile_store;
  // Where the canvas sits in the window: the viewport (origin and size of the
  // area left by the panels) and the square's size relative to the window.
  render::InitialCanvasView canvas_placement;
  // The canvas view transform in viewport units; unrotated and unmirrored at start.
  document::CanvasView canvas_view;
};

}  // namespace tamsel::app
