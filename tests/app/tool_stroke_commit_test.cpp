// A pen stroke end to end on lavapipe: samples from the fake pen source go
// through the pen routing, the tool press dispatcher and the brush tool to
// the worker; the worker's tiles equal the brush engine stamping the same
// samples directly; the commit writes them into a new layer above the Paper as
// one history entry (the stroke composited over the blank layer), undo
// restores the layer's bytes and redo brings the stroke back. An eraser
// stroke removes its coverage from the layer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/app_pen_host.h"
#include "app/app_state.h"
#include "app/hub_steps.h"
#include "gpu_canvas_support.h"
#include "app/program_services.h"
#include "app/stroke_lifecycle.h"
#include "document/undo_steps.h"
#include "gpu/gpu_test_support.h"
#include "paint/brush_worker.h"
#include "render/blend.h"
#include "support/fake_pen_input.h"

namespace tamsel::app {
namespace {

using platform::PointerPhase;

constexpr std::uint32_t kStrokeW = 300, kStrokeH = 200;  // 2 x 1 tiles, the second past the edge

class StrokeCommitAppTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    app = std::make_unique<AppState>();
    AppState& a = *app;
    gpu_canvas::attach_gpu_canvas(a, instance_, adapter_, device_, queue_, kStrokeW, kStrokeH);
    auto worker = paint::spawn_brush_worker(kStrokeW, kStrokeH);
    ASSERT_TRUE(worker.ok());
    a.brush.worker = std::move(worker).value();
    a.brush.presets = {paint::default_brush()};
    a.brush.presets[0].size = 18;
    a.brush.presets[0].opacity = 0.8f;
    a.brush.main_color = {200, 40, 90};
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }

  // A pen drag with rising pressure, through the pen routing of the program.
  std::vector<platform::PenSample> pen_drag() {
    std::vector<platform::PenSample> out;
    for (int i = 0; i <= 20; ++i) {
      platform::PenSample s;
      s.x = 30 + i * 12.0;
      s.y = 60 + 40 * std::sin(i * 0.3);
      s.pressure = 0.2f + 0.035f * float(i);
      s.tilt_x = 10;
      s.time = 5.0 + i * 0.008;
      s.device = 1;
      s.phase = i == 0 ? PointerPhase::press : i == 20 ? PointerPhase::release : PointerPhase::move;
      out.push_back(s);
    }
    return out;
  }

  void feed(const std::vector<platform::PenSample>& samples) {
    testing::FakePenInputSource source;
    for (const auto& s : samples) source.push(s);
    ProgramServices services;
    AppPenInputHost host(*app, services, [] {});
    for (const auto& s : source.take_pen_samples()) handle_pointer_input(app->input.pen, host, s);
  }

  // The worker's replies until the stroke's end.
  paint::StrokeEnd take_stroke_end() {
    for (;;) {
      auto r = app->brush.worker.recv_until(MonotonicClock::now() + gpu::testing::kTestPollTimeout);
      EXPECT_TRUE(r.has_value());
      if (!r.has_value()) return {};
      if (auto* end = std::get_if<paint::StrokeEnd>(&*r.value)) return std::move(*end);
    }
  }

  // The same samples stamped by the brush engine directly, on this thread.
  paint::StrokeEnd stamp_directly(const std::vector<platform::PenSample>& pen) {
    auto [in_tx, in_rx] = make_channel<paint::BrushWorkerMessage>();
    auto [out_tx, out_rx] = make_channel<paint::BrushWorkerOutput>();
    for (const auto& p : pen) {
      paint::StrokeSample s{p.tilt_x, p.tilt_y, p.time, float(p.x), float(p.y),
                            apply_pen_pressure_curve(app->input.default_pressure_curve, p.pressure)};
      if (p.phase == PointerPhase::press) {
        paint::BeginStroke b;
        b.first = s;
        b.brush = std::make_unique<paint::BrushData>(app->brush.presets[0]);
        b.view_scale = 1.0f;
        b.r = 200, b.g = 40, b.b = 90;
        in_tx.send(std::move(b));
      } else if (p.phase == PointerPhase::move) {
        in_tx.send(paint::SampleMsg{s});
      } else {
        in_tx.send(paint::EndStroke{s});
      }
    }
    { auto drop = std::move(in_tx); }
    paint::brush_worker_main(std::move(in_rx), std::move(out_tx), kStrokeW, kStrokeH, std::make_shared<std::atomic<bool>>(false));
    for (;;) {
      auto r = out_rx.try_recv();
      if (!r.has_value()) return {};
      if (auto* end = std::get_if<paint::StrokeEnd>(&*r.value)) return std::move(*end);
    }
  }

  std::vector<std::vector<std::uint8_t>> layer_bytes(std::size_t layer) {
    const auto& slots = app->documents.document->layers.at(layer).pixels.slots;
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& t : slots) {
      if (!t) {
        out.emplace_back();
        continue;
      }
      std::vector<document::TileRef> one{t};
      auto r = app->canvas.tile_store.device->read_tiles_rgba(false, one);
      EXPECT_TRUE(r.ok());
      out.push_back(r.ok() ? (*r)[0] : std::vector<std::uint8_t>{});
    }
    return out;
  }

  void step(bool undo) { gpu_canvas::step_canvas_history(*app, undo); }

  std::unique_ptr<AppState> app;
};

// The expected layer bytes: each stroke tile composited over transparency.
std::vector<std::uint8_t> stroke_over_blank(const std::vector<std::uint8_t>& stroke, float opacity) {
  std::vector<std::uint8_t> out(stroke.size());
  for (std::size_t i = 0; i + 3 < stroke.size(); i += 4) {
    const float a = stroke[i + 3] / 255.0f;
    const render::Rgba src{render::srgb_byte_to_linear(stroke[i]) * a, render::srgb_byte_to_linear(stroke[i + 1]) * a,
                           render::srgb_byte_to_linear(stroke[i + 2]) * a, a};
    const auto px = std::uint32_t(i / 4);
    render::encode_page_texel(render::compose_pixel({}, src, 1.0f, opacity, render::BlendMode::normal, px % 256, px / 256),
                              &out[i]);
  }
  return out;
}

int worst_byte_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int worst = a.size() == b.size() ? 0 : 256;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

TEST_F(StrokeCommitAppTest, PenStrokeCommitsTheEngineTilesAsOneUndoableEntry) {
  const auto pen = pen_drag();
  feed(pen);
  ASSERT_TRUE(app->hub.live_stroke.pending_commit) << "the pen-up waits for its commit";
  paint::StrokeEnd end = take_stroke_end();
  const paint::StrokeEnd direct = stamp_directly(pen);
  ASSERT_TRUE(end.rect && direct.rect);
  EXPECT_EQ(*end.rect, *direct.rect);
  ASSERT_EQ(end.tiles.size(), direct.tiles.size());
  ASSERT_EQ(end.tiles.size(), 2u) << "the drag crosses both tiles";
  std::vector<std::vector<std::uint8_t>> stroke_tiles;
  for (std::size_t i = 0; i < end.tiles.size(); ++i) {
    stroke_tiles.push_back(document::unpack_tile_or_zero_fill(*end.tiles[i].packed));
    EXPECT_EQ(stroke_tiles.back(), document::unpack_tile_or_zero_fill(*direct.tiles[i].packed)) << "tile " << i;
  }

  const std::size_t entries_before = app->documents.history.undo.size();
  ASSERT_EQ(entries_before, 1u) << "the layer inserted above the Paper";
  const auto before = layer_bytes(1);
  const render::PendingStrokeCommit pending = *std::exchange(app->hub.live_stroke.pending_commit, std::nullopt);
  commit_finished_stroke(*app, pending, std::move(end));
  EXPECT_FALSE(app->notice);
  EXPECT_EQ(app->documents.history.undo.size(), entries_before + 1) << "one entry for the stroke";
  EXPECT_EQ(app->paint_stroke.canvas_content_counter, 1u);
  const auto after = layer_bytes(1);
  for (std::size_t t = 0; t < 2; ++t) {
    EXPECT_LE(worst_byte_difference(after[t], stroke_over_blank(stroke_tiles[t], 0.8f)), 1) << "tile " << t;
  }

  step(true);
  EXPECT_EQ(layer_bytes(1), before) << "undo restores the layer";
  step(false);
  EXPECT_EQ(layer_bytes(1), after) << "redo brings the stroke back byte for byte";
}

// The Eraser removes its coverage from the layer: a full-pressure stroke over
// an opaque layer leaves the centre of its path transparent, and undo
// restores the layer.
TEST_F(StrokeCommitAppTest, EraserStrokeRemovesPixels) {
  AppState& a = *app;
  document::Document& doc = *a.documents.document;
  a.tools.active_tool = 4;
  a.brush.eraser_brush = paint::default_eraser_brush();
  a.brush.eraser_brush->opacity = 1.0f;
  a.brush.eraser_brush->hardness = 1.0f;
  // The Paper layer is opaque white; erase on a copy of it above.
  document::insert_new_raster_layer(doc, 1);
  doc.layers[1].pixels = doc.layers[0].pixels;
  std::vector<platform::PenSample> pen = pen_drag();
  for (auto& s : pen) s.pressure = 1.0f, s.y = 100;
  feed(pen);
  finish_pending_stroke(a);
  EXPECT_FALSE(a.notice);
  ASSERT_EQ(a.documents.history.undo.size(), 1u);
  const auto erased = layer_bytes(1);
  EXPECT_EQ(erased[0][(100 * 256 + 100) * 4 + 3], 0) << "the path's centre is cleared";
  EXPECT_EQ(erased[0][(10 * 256 + 100) * 4 + 3], 255) << "far from the path nothing changes";
  step(true);
  EXPECT_EQ(layer_bytes(1), layer_bytes(0));
}

}  // namespace
}  // namespace tamsel::app
