#pragma once
// A new document in a test's application state, installed as the New
// command installs one (`install_new_document`: Paper, brush worker, live
// overlay with a device, empty history) on the tile device the test has,
// with the canvas shown 1:1 in a viewport of its own size, so window pixels
// are canvas pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/app_state.h"
#include "app/command_executor.h"
#include "document/undo_steps.h"
#include "render/canvas_invalidation.h"
#include "render/gpu_tile_device.h"
#include "render/layer_readback.h"

namespace tamsel::app {

inline void open_test_document(AppState& app, document::TileDevice& tiles, std::uint32_t width, std::uint32_t height,
                               std::optional<document::LinearRgba> paper = std::nullopt) {
  ASSERT_TRUE(install_new_document(app, tiles, width, height, paper, 96.0f).ok());
  app.canvas.canvas_view_rect = {0, 0, float(width), float(height)};
  render::reset_canvas_invalidation(app.canvas.invalidation, width, height);
}

// The GPU side a pixel commit needs on a bare test device: the context, the
// tile store and the canvas resources (layouts and an empty selection mask
// of the canvas's size). No document yet: `open_test_document` follows.
inline void attach_test_gpu_canvas(AppState& app, gpu::Instance instance, gpu::Adapter adapter, gpu::Device device,
                                   gpu::Queue queue, std::uint32_t width, std::uint32_t height) {
  app.gpu.emplace(gpu::GpuContext{instance, {}, adapter, device, queue, {}});
  app.canvas.tile_store.device = render::GpuTileDevice::create(device, 4);
  app.canvas.resources.emplace();
  app.canvas.resources->pipelines.layouts = render::create_startup_layouts(device);
  app.canvas.resources->canvas_mask = device.create_texture(
      {"mask", {width, height, 1}, 1, gpu::TextureDimension::d2, gpu::TextureFormat::r8_unorm,
       gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst, {}});
  app.canvas.resources->canvas_mask_view = app.canvas.resources->canvas_mask.create_view();
}

// One undo (or redo) step of the open document's history.
inline void step_test_history(AppState& app, bool undo) {
  document::AnimationTimeline timeline;
  document::PixelSelection selection;
  std::vector<document::ComicPanel> panels;
  document::StepServices services{timeline, selection, panels, *app.canvas.tile_store.device,
                                  document::CanvasRecord{app.documents.canvas_width, app.documents.canvas_height, 96},
                                  nullptr};
  auto& doc = *app.documents.document;
  const auto done = undo ? document::undo_step(app.documents.history, doc, services, {})
                         : document::redo_step(app.documents.history, doc, services, {});
  ASSERT_TRUE(done);
}

// A document of a white Paper alone on a tile store over `device` (page
// budget 4), without the brush worker or the live overlay, shown 1:1.
inline void open_bare_test_document(AppState& app, gpu::Device device, std::uint32_t width, std::uint32_t height) {
  app.canvas.tile_store.device = render::GpuTileDevice::create(std::move(device), 4);
  auto doc = document::create_document_with_paper(*app.canvas.tile_store.device, width, height,
                                                  document::LinearRgba{1, 1, 1, 1});
  ASSERT_TRUE(doc.ok());
  app.documents.document.emplace(std::move(doc).value());
  app.documents.document_open = true;
  app.documents.canvas_width = width;
  app.documents.canvas_height = height;
  app.canvas.canvas_view_rect = {0, 0, float(width), float(height)};
  render::reset_canvas_invalidation(app.canvas.invalidation, width, height);
}

// The pixels of the open document's layer at `index`, as the layer reads give them.
inline std::vector<std::uint8_t> test_layer_bytes(AppState& app, std::size_t index) {
  render::StoreTileReader reader(app.canvas.tile_store);
  auto bytes = render::read_layer_rgba(reader, app.documents.document->layers,
                                       {app.documents.canvas_width, app.documents.canvas_height}, index);
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? *bytes : std::vector<std::uint8_t>{};
}

}  // namespace tamsel::app
