// The Clone and Heal tools, Fill Selection's refusals and the reference layer
// over a document on the CPU tile store: the press refusals with their
// texts, the offset rules of aiming and "Aligned", dabs copying the layer at
// the offset (loading only the source tiles they read), the heal shift, a
// failing tile store ending the stroke, and the clone source marker.
// Fill Selection's refusals and the reference layer's pixels close the file.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_clone.h"
#include "app/tool_fill_selection.h"
#include "app/tool_press.h"
#include "document/apply_history_entry.h"
#include "render/fake_tile_reader.h"

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;
using platform::PointerPhase;

constexpr std::uint32_t kCloneW = 300, kCloneH = 200;  // 2 x 1 tiles

// Opaque pixels (x mod 256, y, 100) on the layer, or one flat colour.
document::TileRef pattern_tile(document::TileDevice& store, std::uint64_t tile_x,
                               std::optional<std::array<std::uint8_t, 3>> flat = std::nullopt) {
  std::vector<std::uint8_t> rgba(document::kTileBytes);
  for (std::size_t y = 0; y < 256; ++y) {
    for (std::size_t x = 0; x < 256; ++x) {
      std::uint8_t* p = &rgba[(y * 256 + x) * 4];
      if (flat) {
        p[0] = (*flat)[0], p[1] = (*flat)[1], p[2] = (*flat)[2];
      } else {
        p[0] = static_cast<std::uint8_t>(tile_x * 256 + x), p[1] = static_cast<std::uint8_t>(y), p[2] = 100;
      }
      p[3] = 255;
    }
  }
  return store.new_tile_from_raw(rgba);
}

class CloneToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<AppState>();
    app->clock = &clock;
    auto doc = document::create_document_with_paper(tiles, kCloneW, kCloneH, std::nullopt);
    ASSERT_TRUE(doc.ok());
    app->documents.document.emplace(std::move(doc).value());
    app->documents.document_open = true;
    app->documents.canvas_width = kCloneW;
    app->documents.canvas_height = kCloneH;
    app->canvas.canvas_view_rect = {0, 0, float(kCloneW), float(kCloneH)};
    render::reset_canvas_invalidation(app->canvas.invalidation, kCloneW, kCloneH);
    document::Document& d = *app->documents.document;
    document::insert_new_raster_layer(d, 1);
    d.layers[1].pixels.slots = {pattern_tile(tiles, 0), pattern_tile(tiles, 1)};
    app->brush.presets = {paint::default_brush()};
    paint::BrushData& b = app->brush.presets[0];
    b.size = 12;
    b.hardness = 1;
    b.opacity = 1;
    b.flow = 1;
    app->tools.active_tool = kToolCloneTool;
  }

  void send(PointerPhase phase, double x, double y) {
    platform::CanvasPointerSample s;
    s.x = x;
    s.y = y;
    s.pressure = 1.0f;
    s.phase = phase;
    dispatch_tool_press(*app, default_tool_press_services(), PointerDevice::mouse, s);
  }
  void aim(double x, double y) {
    app->input.alt_held = true;
    send(PointerPhase::press, x, y);
    send(PointerPhase::release, x, y);
    app->input.alt_held = false;
  }
  std::array<std::uint8_t, 4> stroke_pixel(std::uint64_t x, std::uint64_t y) const {
    const paint::StrokeBuffers& b = app->cpu_tools.scratch.buffers;
    const std::uint8_t* p = b.color.data() + (y * b.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }

  ManualClock clock{Instant{} + 1000s};
  document::CpuTileDevice tiles;
  render::testing::FakeTileReader reader;
  std::unique_ptr<AppState> app;
};

TEST_F(CloneToolTest, RefusalsStartNoStroke) {
  struct Case {
    const char* what;
    std::function<void(AppState&)> set_up;
    std::optional<std::string> notice_title, notice_body, canvas_title;
  };
  const Case cases[] = {
      {"no source aimed", [](AppState&) {}, kAimCloneSourceTitle, "Hold Alt and click the spot to copy from, then paint.", {}},
      {"mask editing",
       [](AppState& a) {
         a.pointer_tools.clone_source = paint::Vec2{5, 5};
         a.documents.document->layers[1].mask.emplace();
         a.tools.vector_mask.mask_editing = true;
       },
       kCloneMaskTitle, "Cloning inside a layer mask is not supported. Leave mask editing to clone the layer itself.", {}},
      {"locked layer",
       [](AppState& a) {
         a.pointer_tools.clone_source = paint::Vec2{5, 5};
         a.documents.document->layers[1].locked = true;
       },
       {}, {}, {}},
      {"vector strokes",
       [](AppState& a) {
         a.pointer_tools.clone_source = paint::Vec2{5, 5};
         a.documents.document->layers[1].vector_strokes.emplace();
       },
       {}, {}, "Cloning is not available on a vector layer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.set_up(*app);
    platform::CanvasPointerSample press;
    press.x = 100, press.y = 100, press.pressure = 1, press.phase = PointerPhase::press;
    clone_tool_event(*app, press);
    EXPECT_FALSE(app->paint_stroke.cpu_tool_session);
    EXPECT_FALSE(app->clone_tool.stroke);
    EXPECT_EQ(app->notice ? std::optional<std::string>(app->notice->title) : std::nullopt, c.notice_title);
    if (c.notice_body) {
      EXPECT_EQ(app->notice->body, *c.notice_body);
    }
    EXPECT_EQ(app->shell.canvas_notice ? std::optional<std::string>(app->shell.canvas_notice->title) : std::nullopt,
              c.canvas_title);
    EXPECT_EQ(app->documents.document->layers.size(), 2u);
  }
}

TEST_F(CloneToolTest, OffsetFollowsAimingAndAligned) {
  struct Case {
    bool aligned;
    std::array<std::int32_t, 2> second;  // the second stroke's offset
  };
  for (const Case c : {Case{true, {-50, -40}}, Case{false, {-100, 40}}}) {
    SCOPED_TRACE(c.aligned);
    SetUp();
    app->cmd.tool_options.clone_aligned = c.aligned;
    aim(50, 60);
    send(PointerPhase::press, 100, 100);
    ASSERT_TRUE(app->clone_tool.stroke);
    EXPECT_EQ((std::array{app->clone_tool.stroke->dx, app->clone_tool.stroke->dy}), (std::array{-50, -40}));
    EXPECT_EQ(stroke_layer_in_use(*app), app->documents.document->layers[1].id) << "the stroke holds its layer";
    send(PointerPhase::release, 100, 100);
    EXPECT_FALSE(app->paint_stroke.cpu_tool_session);
    send(PointerPhase::press, 150, 20);
    EXPECT_EQ((std::array{app->clone_tool.stroke->dx, app->clone_tool.stroke->dy}), c.second);
    send(PointerPhase::release, 150, 20);
    // Aiming again forgets the remembered offset.
    aim(10.5, 20);
    send(PointerPhase::press, 30, 30);
    EXPECT_EQ((std::array{app->clone_tool.stroke->dx, app->clone_tool.stroke->dy}), (std::array{-20, -10}))
        << "halves round away from zero";
    send(PointerPhase::release, 30, 30);
  }
}

TEST_F(CloneToolTest, DabsCopyTheLayerAtTheOffsetLoadingOnlyTheSourceTiles) {
  aim(40, 30);
  send(PointerPhase::press, 270, 100);  // destination in tile 1, source in tile 0
  ASSERT_TRUE(app->paint_stroke.cpu_tool_session);
  ASSERT_TRUE(process_clone_dabs(*app, reader));
  EXPECT_EQ(app->clone_tool.loaded, (std::vector<std::uint8_t>{1, 0})) << "Clone reads only the source's tiles";
  ASSERT_TRUE(app->cpu_tools.scratch.stroke_rect);
  const paint::DirtyRect r = *app->cpu_tools.scratch.stroke_rect;
  EXPECT_LE(r.x0, 265u);
  EXPECT_GE(r.x1, 275u);
  EXPECT_EQ(app->cpu_tools.scratch.pending_upload, r);
  int copied = 0;
  for (std::uint64_t y = 96; y <= 104; ++y) {
    for (std::uint64_t x = 266; x <= 274; ++x) {
      if (std::hypot(x + 0.5 - 270, y + 0.5 - 100) > 4) continue;
      // Source pixel (x - 230, y - 70): (x - 230, y - 70, 100), opaque.
      EXPECT_EQ(stroke_pixel(x, y), (std::array<std::uint8_t, 4>{std::uint8_t(x - 230), std::uint8_t(y - 70), 100, 255}))
          << x << "," << y;
      ++copied;
    }
  }
  EXPECT_GT(copied, 40);
  EXPECT_EQ(stroke_pixel(290, 100), (std::array<std::uint8_t, 4>{})) << "outside the dab";
}

TEST_F(CloneToolTest, HealShiftsTheCopyToTheColourAroundThePlacePainted) {
  document::Document& d = *app->documents.document;
  d.layers[1].pixels.slots = {pattern_tile(tiles, 0, std::array<std::uint8_t, 3>{200, 40, 40}),
                              pattern_tile(tiles, 1, std::array<std::uint8_t, 3>{60, 120, 220})};
  app->tools.active_tool = kToolHeal;
  aim(100, 100);  // source: the red tile
  send(PointerPhase::press, 280, 100);
  ASSERT_TRUE(process_clone_dabs(*app, reader));
  EXPECT_EQ(app->clone_tool.loaded, (std::vector<std::uint8_t>{1, 1})) << "Heal also reads around the place painted";
  const auto centre = stroke_pixel(280, 100);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], (std::array{60, 120, 220})[c], 1);
  EXPECT_EQ(centre[3], 255);
}

TEST_F(CloneToolTest, FailingTileStoreEndsTheStrokeWithoutATrace) {
  aim(40, 30);
  send(PointerPhase::press, 120, 100);
  reader.fail_at_call = 1;
  EXPECT_FALSE(process_clone_dabs(*app, reader)) << "the stroke is to be abandoned";
  EXPECT_FALSE(app->cpu_tools.scratch.stroke_rect) << "nothing was painted";
  request_stroke_finish(*app);
  EXPECT_FALSE(app->paint_stroke.cpu_tool_session);
  EXPECT_FALSE(app->clone_tool.stroke);
  EXPECT_EQ(app->clone_tool.source.tile_count(), 0u) << "the source copy is given back";
  EXPECT_EQ(app->documents.history.undo.size(), 0u);
}

TEST_F(CloneToolTest, SourceMarkerFollowsThePointerOnceAnOffsetIsKnown) {
  EXPECT_FALSE(clone_source_marker_position(*app)) << "no source aimed";
  aim(50, 60);
  auto at = clone_source_marker_position(*app);
  ASSERT_TRUE(at);
  EXPECT_NEAR((*at)[0], 50, 1e-3);
  EXPECT_NEAR((*at)[1], 60, 1e-3);
  send(PointerPhase::press, 100, 100);
  send(PointerPhase::move, 120, 130);
  at = clone_source_marker_position(*app);
  ASSERT_TRUE(at);
  EXPECT_NEAR((*at)[0], 70, 1e-3);
  EXPECT_NEAR((*at)[1], 90, 1e-3);
  send(PointerPhase::release, 120, 130);
  app->tools.active_tool = 0;
  EXPECT_FALSE(clone_source_marker_position(*app)) << "only with Clone or Heal active";
}

TEST_F(CloneToolTest, ReferenceLayerIsTheLowestVisibleOne) {
  document::Document& d = *app->documents.document;
  EXPECT_FALSE(reference_layer_pixels(*app, reader)) << "no reference layer";
  document::insert_new_raster_layer(d, 2);
  document::insert_new_raster_layer(d, 3);
  d.layers[2].pixels.slots = {pattern_tile(tiles, 0, std::array<std::uint8_t, 3>{1, 2, 3}), nullptr};
  d.layers[3].pixels.slots = {pattern_tile(tiles, 0, std::array<std::uint8_t, 3>{7, 8, 9}), nullptr};
  d.layers[1].reference = true;
  d.layers[1].visible = false;  // hidden: skipped
  d.layers[2].reference = true;
  d.layers[3].reference = true;
  const auto pixels = reference_layer_pixels(*app, reader);
  ASSERT_TRUE(pixels);
  ASSERT_EQ(pixels->size(), std::size_t{kCloneW} * kCloneH * 4);
  EXPECT_EQ((std::array{(*pixels)[0], (*pixels)[1], (*pixels)[2]}), (std::array<std::uint8_t, 3>{1, 2, 3}));
  reader.fail_at_call = reader.calls + 1;
  EXPECT_FALSE(reference_layer_pixels(*app, reader)) << "a failed read gives none";
}

// Services that report the active layer shown through a key transform.
class KeyTransformedServices final : public ToolPressServices {
 public:
  bool active_layer_key_transformed(const AppState&) const override { return true; }
};

TEST_F(CloneToolTest, FillSelectionRefusalsOnTheLayerKind) {
  struct Case {
    const char* what;
    std::function<void(document::Layer&)> set_up;
    std::optional<std::string> canvas_title, canvas_body;
  };
  const Case cases[] = {
      {"locked", [](document::Layer& l) { l.locked = true; }, {}, {}},
      {"fill layer", [](document::Layer& l) { l.fill = std::make_unique<document::FillLayerSettings>(); }, {}, {}},
      {"vector strokes", [](document::Layer& l) { l.vector_strokes.emplace(); },
       "Fill Selection is not available on a vector layer",
       "This layer draws its pixels from its vector objects, so the next redraw would wipe the change. Rasterize the "
       "layer to use it."},
      {"vector objects", [](document::Layer& l) { l.vector_content.emplace(); },
       "Fill Selection is not available on a vector layer",
       "This layer draws its pixels from its vector objects, so the next redraw would wipe the change. Fill on a raster "
       "layer, or edit the objects in the Vector workspace."},
      {"clone layer",
       [](document::Layer& l) { l.clone_link = document::CloneSource{424242, 0, 0}; },
       "Fill Selection is not available on a clone layer",
       "This layer shows 'the source layer'. Paint on the source layer, or break the link (Layer > Break Link) to edit "
       "this copy directly."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    document::SelectionMask& sel = app->documents.selection;
    sel.mask.assign(std::size_t{kCloneW} * kCloneH, 255);
    sel.width = kCloneW;
    document::recompute_selection_bounds(sel);
    c.set_up(app->documents.document->layers[1]);
    fill_selection(*app);
    EXPECT_EQ(app->shell.canvas_notice ? std::optional<std::string>(app->shell.canvas_notice->title) : std::nullopt,
              c.canvas_title);
    if (c.canvas_body) {
      EXPECT_EQ(app->shell.canvas_notice->body, c.canvas_body);
    }
    EXPECT_FALSE(app->notice);
    EXPECT_TRUE(app->documents.history.undo.empty());
  }
  SetUp();
  app->documents.selection.mask.assign(std::size_t{kCloneW} * kCloneH, 255);
  app->documents.selection.width = kCloneW;
  document::recompute_selection_bounds(app->documents.selection);
  KeyTransformedServices keyed;
  fill_selection(*app, keyed);
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->title, "Transform keyframes");
  EXPECT_EQ(app->notice->body,
            "This frame shows the layer through a transform keyframe, so filling the selection here would land in the "
            "wrong place. Fill on a frame where the transform is at its original position.");
}

}  // namespace
}  // namespace tamsel::app
