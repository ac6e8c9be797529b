#pragma once
// The canvas image of the open document: its visible layers composed tile by
// tile over transparency (each layer's opacity and blend mode) into the canvas
// texture, whose mip chain is then rebuilt. This is the least renderer that
// shows a document; the full canvas renderer (masks, folders, effects, dirty
// tiles) takes its place.
//
// UI thread.

#include <cstdint>
#include <optional>
#include <vector>

#include "common/result.h"
#include "document/document.h"
#include "gpu/device.h"
#include "render/bind_cache.h"
#include "render/gpu_tile_device.h"
#include "render/startup_resources.h"

namespace tamsel::render {

class CanvasComposer {
 public:
  // Composes `document` (a canvas of width x height pixels) into the canvas
  // image of `resources` and submits the work. A tile the store cannot make
  // resident fails the render with the store's error.
  Status render_canvas(gpu::Device& device, gpu::Queue& queue, GpuTileDevice& tiles,
                       const StartupResources& resources, const document::Document& document, std::uint32_t width,
                       std::uint32_t height);

 private:
  void ensure_targets(gpu::Device& device, const StartupResources& resources, std::size_t tile_count);

  std::optional<DestinationPair> targets_;
  std::vector<gpu::BindGroup> placement_groups_;  // reads targets_ view 0, 1
  gpu::Texture blank_;
  gpu::TextureView blank_view_;
  std::vector<gpu::Buffer> tile_uniforms_;  // one per canvas tile: its canvas origin
  BindCache cache_;
};

}  // namespace tamsel::render
