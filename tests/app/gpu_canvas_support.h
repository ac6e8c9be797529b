#pragma once
// An application state painting on a bare test device: the tile store, the
// canvas resources a commit needs, a document with a white Paper layer, the
// view showing the canvas at 1:1 and the live overlay. Shared by the tests
// that drive tools through their commits on lavapipe.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/app_state.h"
#include "app/hub_steps.h"
#include "document/undo_steps.h"
#include "gpu/gpu_test_support.h"

namespace tamsel::app::gpu_canvas {

inline void attach_gpu_canvas(AppState& a, gpu::Instance instance, gpu::Adapter adapter, gpu::Device device,
                              gpu::Queue queue, std::uint32_t width, std::uint32_t height) {
  a.gpu.emplace(gpu::GpuContext{instance, {}, adapter, device, queue, {}});
  a.canvas.tile_store.device = render::GpuTileDevice::create(device, 4);
  a.canvas.resources.emplace();
  a.canvas.resources->pipelines.layouts = render::create_startup_layouts(device);
  a.canvas.resources->canvas_mask = device.create_texture(
      {"mask", {width, height, 1}, 1, gpu::TextureDimension::d2, gpu::TextureFormat::r8_unorm,
       gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst, {}});
  a.canvas.resources->canvas_mask_view = a.canvas.resources->canvas_mask.create_view();
  auto doc = document::create_document_with_paper(*a.canvas.tile_store.device, width, height,
                                                  document::LinearRgba{1, 1, 1, 1});
  ASSERT_TRUE(doc.ok());
  a.documents.document.emplace(std::move(doc).value());
  a.documents.document_open = true;
  a.documents.canvas_width = width;
  a.documents.canvas_height = height;
  a.canvas.canvas_view_rect = {0, 0, float(width), float(height)};
  render::reset_canvas_invalidation(a.canvas.invalidation, width, height);
  a.hub.stroke_overlay = make_stroke_overlay(device, width, height);
}

// One undo (or redo) step of the open document's history.
inline void step_canvas_history(AppState& a, bool undo) {
  document::AnimationTimeline timeline;
  document::PixelSelection selection;
  std::vector<document::ComicPanel> panels;
  document::StepServices services{timeline, selection, panels, *a.canvas.tile_store.device,
                                  document::CanvasRecord{a.documents.canvas_width, a.documents.canvas_height, 96},
                                  nullptr};
  auto& doc = *a.documents.document;
  const auto done = undo ? document::undo_step(a.documents.history, doc, services, {})
                         : document::redo_step(a.documents.history, doc, services, {});
  ASSERT_TRUE(done);
}

}  // namespace tamsel::app::gpu_canvas
