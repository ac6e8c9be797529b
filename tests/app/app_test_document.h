#pragma once
// A new document in a test's application state, installed as the New
// command installs one (`install_new_document`: Paper, brush worker, live
// overlay with a device, empty history) on the tile device the test has,
// with the canvas shown 1:1 in a viewport of its own size, so window pixels
// are canvas pixels. And the references the painting tests compare a
// layer with: the brush engine stamping samples on the test's thread, and
// straight paint composed over a layer's stored texels.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "app/app_pen_host.h"
#include "app/app_state.h"
#include "app/cmd_undo.h"
#include "app/ruler_state.h"
#include "app/command_executor.h"
#include "app/pen_pointer_input.h"
#include "app/program_services.h"
#include "app/tool_cpu_stroke.h"
#include "app/tool_press.h"
#include "document/undo_steps.h"
#include "paint/brush_worker.h"
#include "render/blend.h"
#include "render/canvas_invalidation.h"
#include "render/gpu_tile_device.h"
#include "render/layer_readback.h"
#include "support/fake_pen_input.h"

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

// Both of the above: a document with a white Paper on the test's device,
// the default brush selected.
inline void open_test_gpu_document(AppState& app, gpu::Instance instance, gpu::Adapter adapter, gpu::Device device,
                                   gpu::Queue queue, std::uint32_t width, std::uint32_t height) {
  attach_test_gpu_canvas(app, instance, adapter, device, queue, width, height);
  open_test_document(app, *app.canvas.tile_store.device, width, height, document::LinearRgba{1, 1, 1, 1});
  app.brush.presets = {paint::default_brush()};
}

// Fill tool options under which a fill matches the active layer's pixels
// exactly and paints plain edges.
inline void use_exact_fill_options(AppState& app) {
  settings::FillToolOptions& f = app.tools.fill;
  f.sample_all_layers = false;
  f.expand = 0;
  f.close_gap = 0;
  f.tolerance_percent = 0;
  f.aa = 0;
}

// One undo (or redo) step of the open document's history, as the Undo
// command takes it, without the refreshes around it.
inline void step_test_history(AppState& app, bool undo) {
  ASSERT_TRUE(step_document_history(app, !undo, {}));
}

// A document of a white Paper alone on `tiles`, without the brush worker or
// the live overlay, shown 1:1.
inline void install_bare_test_document(AppState& app, document::TileDevice& tiles, std::uint32_t width,
                                      std::uint32_t height) {
  auto doc = document::create_document_with_paper(tiles, width, height, document::LinearRgba{1, 1, 1, 1});
  ASSERT_TRUE(doc.ok());
  app.documents.document.emplace(std::move(doc).value());
  app.documents.document_open = true;
  app.documents.canvas_width = width;
  app.documents.canvas_height = height;
  app.canvas.canvas_view_rect = {0, 0, float(width), float(height)};
  render::reset_canvas_invalidation(app.canvas.invalidation, width, height);
}
// The same on a tile store over `device` (page budget 4).
inline void open_bare_test_document(AppState& app, gpu::Device device, std::uint32_t width, std::uint32_t height) {
  app.canvas.tile_store.device = render::GpuTileDevice::create(std::move(device), 4);
  install_bare_test_document(app, *app.canvas.tile_store.device, width, height);
}

// The pixels of the open document's layer at `index`, as the layer reads give them.
inline std::vector<std::uint8_t> test_layer_bytes(AppState& app, std::size_t index) {
  render::StoreTileReader reader(app.canvas.tile_store);
  auto bytes = render::read_layer_rgba(reader, app.documents.document->layers,
                                       {app.documents.canvas_width, app.documents.canvas_height}, index);
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? *bytes : std::vector<std::uint8_t>{};
}

// The stored bytes of each tile of a layer (an empty list for an empty slot).
inline std::vector<std::vector<std::uint8_t>> test_layer_tiles(AppState& app, std::size_t layer) {
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto& t : app.documents.document->layers.at(layer).pixels.slots) {
    if (!t) {
      out.emplace_back();
      continue;
    }
    std::vector<document::TileRef> one{t};
    auto r = app.canvas.tile_store.device->read_tiles_rgba(false, one);
    EXPECT_TRUE(r.ok());
    out.push_back(r.ok() ? (*r)[0] : std::vector<std::uint8_t>{});
  }
  return out;
}

// A mouse drag of a CPU tool along y = 100 from x0 to x1, one frame step between samples.
inline void cpu_tool_test_drag(AppState& app, commands::ToolId tool, double x0, double x1) {
  app.tools.active_tool = tool;
  constexpr int kSteps = 12;
  for (int i = 0; i <= kSteps; ++i) {
    platform::CanvasPointerSample s;
    s.x = x0 + (x1 - x0) * i / kSteps;
    s.y = 100;
    s.pressure = 1.0f;
    s.time = 3.0 + i * 0.016;
    s.phase = i == 0       ? platform::PointerPhase::press
              : i == kSteps ? platform::PointerPhase::release
                            : platform::PointerPhase::move;
    dispatch_tool_press(app, default_tool_press_services(), PointerDevice::mouse, s);
    if (i < kSteps) run_cpu_tool_steps(app);
  }
}

// Pen samples through the program's pen routing, as a tablet delivers them.
inline void feed_test_pen(AppState& app, const std::vector<platform::PenSample>& samples) {
  tamsel::testing::FakePenInputSource source;
  for (const auto& s : samples) source.push(s);
  ProgramServices services;
  AppPenInputHost host(app, services, [] {});
  for (const auto& s : source.take_pen_samples()) handle_pointer_input(app.input.pen, host, s);
}

// The pen samples as the pen routing hands them to the brush engine.
inline std::vector<paint::StrokeSample> pen_stroke_samples(const AppState& app,
                                                           const std::vector<platform::PenSample>& pen) {
  std::vector<paint::StrokeSample> out;
  for (const auto& p : pen) {
    out.push_back({p.tilt_x, p.tilt_y, p.time, float(p.x), float(p.y),
                   apply_pen_pressure_curve(app.pen_pressure.curve, p.pressure)});
  }
  return out;
}

// The brush engine stamping the samples (the first begins the stroke, the
// last ends it) on its worker loop, on this thread, over a canvas of
// width x height: the stroke's end with its tiles.
inline paint::StrokeEnd stamp_on_test_worker(const paint::BrushData& brush,
                                             const std::vector<paint::StrokeSample>& samples, paint::MainColor color,
                                             std::uint32_t width, std::uint32_t height,
                                             const paint::SymmetrySettings& symmetry = {}) {
  auto [in_tx, in_rx] = make_channel<paint::BrushWorkerMessage>();
  auto [out_tx, out_rx] = make_channel<paint::BrushWorkerOutput>();
  paint::BeginStroke b;
  b.first = samples.front();
  b.brush = std::make_unique<paint::BrushData>(brush);
  b.view_scale = 1.0f;
  b.symmetry = symmetry;
  b.r = color.r, b.g = color.g, b.b = color.b;
  in_tx.send(std::move(b));
  for (std::size_t i = 1; i + 1 < samples.size(); ++i) in_tx.send(paint::SampleMsg{samples[i]});
  in_tx.send(paint::EndStroke{samples.back()});
  { auto drop = std::move(in_tx); }
  paint::brush_worker_main(std::move(in_rx), std::move(out_tx), width, height,
                           std::make_shared<std::atomic<bool>>(false));
  for (;;) {
    auto r = out_rx.try_recv();
    if (!r.has_value()) return {};
    if (auto* end = std::get_if<paint::StrokeEnd>(&*r.value)) return std::move(*end);
  }
}

// The stored texel of straight sRGB paint `rgba` composed at `opacity` over
// the stored texel `backdrop` (premultiplied, sRGB-encoded colour).
inline std::array<std::uint8_t, 4> texel_over(const std::uint8_t* backdrop, const std::uint8_t* rgba,
                                              float opacity = 1.0f) {
  const float a = rgba[3] / 255.0f;
  const render::Rgba src{render::srgb_byte_to_linear(rgba[0]) * a, render::srgb_byte_to_linear(rgba[1]) * a,
                         render::srgb_byte_to_linear(rgba[2]) * a, a};
  std::array<std::uint8_t, 4> out{};
  render::encode_page_texel(render::compose_pixel(render::decode_page_texel(backdrop), src, 1.0f, opacity,
                                                  render::BlendMode::normal, 0, 0),
                            out.data());
  return out;
}

// The worst difference between two byte images (256 when their sizes differ).
inline int worst_byte_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int worst = a.size() == b.size() ? 0 : 256;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

}  // namespace tamsel::app
