#pragma once
// The canvas as the application state keeps it: the GPU tile store, the
// renderer's start-up resources, where the canvas sits in the window and the
// view transform, and what the frame must render next.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "document/geometry_ops.h"
#include "render/canvas_invalidation.h"
#include "render/canvas_render.h"
#include "render/gpu_tile_device.h"
#include "render/startup_resources.h"

namespace tamsel::render {

struct CanvasState {
  // The GPU tile store; every document's tiles belong to its device.
  TileStoreHandle tile_store;
  // What the canvas renderer needs before the first frame: pipelines,
  // samplers, the canvas image with its mip chain, work textures, the canvas
  // mask (selections), the colour lookup and the canvas quad.
  std::optional<StartupResources> resources;
  // Where the canvas sits in the window: the viewport (origin and size of the
  // area left by the panels) and the square's size relative to the window.
  InitialCanvasView placement;
  // The canvas view transform in viewport units; unrotated and unmirrored at start.
  document::CanvasView view;
  // The canvas rectangle last written to the view uniform (x, y, width, height).
  std::array<float, 4> canvas_view_rect{};
  // The canvas image must be composed again before it is shown (every tile).
  bool render_needed = true;
  // The render marks per canvas tile and the renders' bind caches.
  CanvasRenderState render;
  // The document revision the canvas image shows.
  std::optional<std::uint64_t> rendered_revision;
  // Which canvas tiles edits left stale, the damage of live previews and the
  // caches an edit drops.
  CanvasInvalidation invalidation;
};

}  // namespace tamsel::render
