// Clone layers on lavapipe: New Clone Layer with its refusals, a clone that
// follows its source after paint, an offset change and undo (copied tile by
// tile on the GPU by the refresh pass), Break Link and the link the pass
// drops, the offset's clamp and coalescing, and a link that comes back from
// the stored document and still follows its source.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/clone_layers.h"
#include "app/cmd_undo.h"
#include "app/tool_pixel_changes.h"
#include "document/format/model_decoder.h"
#include "document/format/model_encoder.h"
#include "document/format/record_codec.h"
#include "document/edit_history.h"
#include "document/history_recorders.h"
#include "document/tile_grid.h"
#include "gpu/gpu_test_support.h"

namespace tamsel::app {
namespace {

constexpr std::uint32_t kCloneLayerW = 300, kCloneLayerH = 200;  // 2 x 1 tiles

using CloneLayerBytes = std::vector<std::vector<std::uint8_t>>;

std::uint64_t packed_clone_offset(std::int32_t x, std::int32_t y) {
  return (std::uint64_t(std::uint32_t(y)) << 32) | std::uint32_t(x);
}

class CloneLayerAppTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    make_app();
  }
  // A fresh state on the test's device: a 300 x 200 document with "Sky" above the Paper, active.
  void make_app() {
    app = std::make_unique<AppState>();
    app->gpu.emplace(gpu::GpuContext{instance_, {}, adapter_, device_, queue_, {}});
    app->canvas.tile_store.device = render::GpuTileDevice::create(device_, 4);
    open_test_document(*app, *app->canvas.tile_store.device, kCloneLayerW, kCloneLayerH);
    document::Document& doc = *app->documents.document;
    document::insert_new_raster_layer(doc, 1);
    doc.layers[1].name = "Sky";
    // Pixels (x, y, 100) in tile 0 over the canvas's 200 rows (a clone copies
    // no more); tile 1 left empty.
    std::vector<std::uint8_t> rgba(document::kTileBytes);
    for (std::size_t i = 0; i < std::size_t{256} * kCloneLayerH * 4; i += 4) {
      rgba[i] = std::uint8_t(i / 4 % 256), rgba[i + 1] = std::uint8_t(i / 4 / 256), rgba[i + 2] = 100, rgba[i + 3] = 255;
    }
    document::put_grid_tile(doc.layers[1].pixels, 0, store().new_tile_from_raw(rgba));
    doc.active_layer = 1;
    doc.selected_layers = {1};
    app->documents.history = {};
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }

  render::GpuTileDevice& store() { return *app->canvas.tile_store.device; }
  document::Document& doc() { return *app->documents.document; }

  CloneLayerBytes bytes_of(std::size_t layer) {
    CloneLayerBytes out;
    for (const auto& t : doc().layers.at(layer).pixels.slots) {
      if (!t) {
        out.emplace_back();
        continue;
      }
      std::vector<document::TileRef> one{t};
      auto r = store().read_tiles_rgba(false, one);
      EXPECT_TRUE(r.ok());
      out.push_back(r.ok() ? (*r)[0] : std::vector<std::uint8_t>{});
    }
    return out;
  }
  static std::array<std::uint8_t, 4> pixel(const CloneLayerBytes& tiles, std::size_t x, std::size_t y) {
    const auto& t = tiles.at(x / 256);
    if (t.empty()) return {};
    const std::size_t i = ((y % 256) * 256 + x % 256) * 4;
    return {t[i], t[i + 1], t[i + 2], t[i + 3]};
  }

  // Paints tile 0 of layer `layer` one flat colour as a tool does: history, tiles, notification.
  void paint_tile0(std::size_t layer, std::array<std::uint8_t, 4> colour) {
    document::Layer& l = doc().layers.at(layer);
    const std::uint64_t tile = 0;
    ASSERT_TRUE(document::record_layer_tiles(app->documents.history, store(), l, {&tile, 1}, std::nullopt));
    std::vector<std::uint8_t> rgba(document::kTileBytes);
    for (std::size_t i = 0; i < std::size_t{256} * kCloneLayerH * 4; i += 4) {
      std::copy(colour.begin(), colour.end(), rgba.begin() + std::ptrdiff_t(i));
    }
    document::put_grid_tile(l.pixels, 0, store().new_tile_from_raw(rgba));
    notify_layer_pixels_changed(*app, default_layer_change_services(), l.id, {&tile, 1}, false, kToolPixelChange, 0);
  }

  // Runs the refresh pass and waits for its copies.
  void settle() {
    run_clone_refresh_pass(*app);
    EXPECT_TRUE(app->clone_layers.pending.empty());
  }

  std::unique_ptr<AppState> app;
};

TEST_F(CloneLayerAppTest, NewCloneLayerRefusals) {
  struct Case {
    const char* what;
    std::function<void(AppState&)> set_up;
    const char* title;
    const char* body;
  };
  const char* kRasterize =
      "Only a raster layer with its own pixels can be cloned. Rasterize a text, vector, fill or adjustment layer first.";
  const Case cases[] = {
      {"a clone", [](AppState& a) { a.documents.document->layers[1].clone_link = document::CloneSource{1, 0, 0}; },
       "Clone Layer is not available here", "A clone cannot be cloned again: clone the source layer instead."},
      {"a fill layer",
       [](AppState& a) { a.documents.document->layers[1].fill = std::make_unique<document::FillLayerSettings>(); },
       "Clone Layer is not available here", kRasterize},
      {"vector strokes", [](AppState& a) { a.documents.document->layers[1].vector_strokes.emplace(); },
       "Clone Layer is not available here", kRasterize},
      {"a timeline of two frames", [](AppState& a) { a.documents.timeline.frame_count = 2; },
       "Clone layers are unavailable in Animation",
       "A clone follows one drawing, and Animation cels do not yet carry per-frame clone bindings. Add clone layers "
       "to a document without a frame timeline, in Illustration."},
      {"a live filter preview", [](AppState& a) { a.shell.filter_preview_open = true; }, "Finish the live preview first",
       "Apply or cancel the open filter or layer effects editor before adding a clone layer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_app();
    c.set_up(*app);
    add_clone_layer(*app);
    ASSERT_TRUE(app->notice);
    EXPECT_EQ(app->notice->title, c.title);
    EXPECT_EQ(app->notice->body, c.body);
    EXPECT_EQ(doc().layers.size(), 2u);
    EXPECT_TRUE(app->documents.history.undo.empty());
  }
}

TEST_F(CloneLayerAppTest, NewCloneLayerSitsAboveItsSourceAndUndoesInOneStep) {
  document::Layer& sky = doc().layers[1];
  sky.locked = true;
  sky.mask.emplace();
  sky.mask->slots.resize(sky.pixels.slots.size());
  const std::uint64_t sky_id = sky.id;
  const CloneLayerBytes source = bytes_of(1);
  execute_app_command(*app, {78, {}});
  EXPECT_FALSE(app->notice);
  ASSERT_EQ(doc().layers.size(), 3u);
  const document::Layer& clone = doc().layers[2];
  EXPECT_EQ(clone.name, "Sky clone");
  EXPECT_EQ(clone.clone_link, (document::CloneSource{sky_id, 0, 0}));
  EXPECT_FALSE(clone.locked);
  EXPECT_FALSE(clone.mask) << "a masked source gives a clone without a mask";
  EXPECT_EQ(doc().active_layer, 2u);
  EXPECT_EQ(bytes_of(2), source);
  ASSERT_EQ(app->documents.history.undo.size(), 1u);
  undo_last_edit(*app);
  EXPECT_EQ(doc().layers.size(), 2u);
}

// Must show: the clone follows its source after an offset change, paint and undo.
TEST_F(CloneLayerAppTest, CloneFollowsItsSourceAfterOffsetPaintAndUndo) {
  const CloneLayerBytes original = bytes_of(1);
  add_clone_layer(*app);
  ASSERT_EQ(doc().layers.size(), 3u);
  EXPECT_EQ(bytes_of(2), original);

  // The offset moves what the clone shows: its pixel (x + 100, y) is the source's (x, y).
  for (int step = 1; step <= 4; ++step) set_clone_offset(*app, packed_clone_offset(25 * step, 0));
  EXPECT_EQ(app->documents.history.undo.size(), 2u) << "a run of offset changes is one undo step";
  settle();
  const CloneLayerBytes moved = bytes_of(2);
  EXPECT_EQ(pixel(moved, 150, 40), pixel(original, 50, 40));
  EXPECT_EQ(pixel(moved, 299, 10), pixel(original, 199, 10)) << "across the tile border";
  EXPECT_EQ(pixel(moved, 99, 40), (std::array<std::uint8_t, 4>{})) << "nothing comes from left of the canvas";

  paint_tile0(1, {10, 200, 30, 255});
  EXPECT_EQ(app->clone_layers.pending.size(), 1u) << "painting the source queues its clone";
  settle();
  EXPECT_EQ(pixel(bytes_of(2), 150, 40), (std::array<std::uint8_t, 4>{10, 200, 30, 255}));

  undo_last_edit(*app);  // the paint
  settle();
  EXPECT_EQ(bytes_of(1), original);
  EXPECT_EQ(bytes_of(2), moved) << "undoing the source's paint takes the clone back too";
  undo_last_edit(*app);  // the offset
  EXPECT_EQ(doc().layers[2].clone_link->dx, 0);
  settle();
  EXPECT_EQ(bytes_of(2), original);
}

TEST_F(CloneLayerAppTest, BreakLinkKeepsThePixelsAndUndoRestoresTheLink) {
  add_clone_layer(*app);
  document::Layer* clone = &doc().layers[2];
  const std::uint64_t id = clone->id;
  clone->locked = true;
  execute_app_command(*app, {79, {}});
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->title, "Layer is locked");
  EXPECT_TRUE(doc().layers[2].clone_link);
  doc().layers[2].locked = false;
  paint_tile0(1, {1, 2, 3, 255});  // queued, not yet copied: Break Link copies first
  const std::size_t entries = app->documents.history.undo.size();
  break_clone_link(*app, id);
  EXPECT_EQ(app->notice->title, "Clone link broken");
  EXPECT_EQ(app->notice->body, "'Sky clone' keeps its pixels as an ordinary raster layer. Undo restores the link.");
  EXPECT_FALSE(doc().layers[2].clone_link);
  EXPECT_EQ(bytes_of(2), bytes_of(1)) << "the clone keeps what its source showed";
  EXPECT_EQ(app->documents.history.undo.size(), entries + 1);
  undo_last_edit(*app);
  EXPECT_EQ(doc().layers[2].clone_link, (document::CloneSource{doc().layers[1].id, 0, 0}));

  // A source that stops being a plain pixel layer ends the link on the next pass.
  doc().layers[1].fill = std::make_unique<document::FillLayerSettings>();
  queue_clone_refresh(*app, id, document::CloneDirtyTiles::all());
  EXPECT_FALSE(run_clone_refresh_pass(*app));
  EXPECT_FALSE(doc().layers[2].clone_link);
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->title, "Clone link removed");
}

TEST_F(CloneLayerAppTest, OffsetIsClampedAndSameOffsetRecordsNothing) {
  add_clone_layer(*app);
  const std::size_t entries = app->documents.history.undo.size();
  execute_app_command(*app, {80, std::int64_t(packed_clone_offset(20000, -20000))});
  EXPECT_EQ(doc().layers[2].clone_link, (document::CloneSource{doc().layers[1].id, 16384, -16384}));
  EXPECT_EQ(app->documents.history.undo.size(), entries + 1);
  app->documents.history.merge_layer_settings = false;
  set_clone_offset(*app, packed_clone_offset(16384, -16384));
  EXPECT_EQ(app->documents.history.undo.size(), entries + 1) << "the same offset records nothing";
  settle();
  for (const auto& t : bytes_of(2)) EXPECT_TRUE(t.empty()) << "the source moved wholly off the canvas";
  // In the Animation workspace nothing is queued.
  app->shell.workspace_mode = ui::WorkspaceMode::animation;
  queue_refresh_of_all_clones(*app);
  EXPECT_TRUE(app->clone_layers.pending.empty());
}

// Removing a source inside the caller's group: both clones and the Colorize
// layer over it let go, and one undo brings all of it back.
TEST_F(CloneLayerAppTest, RemovingASourceUnlinksItsDependentsInOneUndoStep) {
  add_clone_layer(*app);
  doc().active_layer = 1;
  add_clone_layer(*app);
  const std::uint64_t sky_id = doc().layers[1].id;
  document::insert_new_raster_layer(doc(), 4);
  document::Layer& colour = doc().layers[4];
  colour.colorize = std::make_unique<document::ColorizeSettings>();
  colour.colorize->source_layer_id = sky_id;
  colour.colorize->hints.emplace_back();
  const std::uint64_t colour_id = colour.id, clone_a = doc().layers[2].id, clone_b = doc().layers[3].id;
  const document::ColorizeSettings settings = *colour.colorize;
  app->colorize.pending.insert(colour_id);
  queue_clone_refresh(*app, clone_a, document::CloneDirtyTiles::all());
  const CloneLayerBytes shown = bytes_of(2);
  const std::size_t entries = app->documents.history.undo.size();

  document::begin_history_group(app->documents.history);
  repair_clone_and_colorize_links(*app, 1);
  document::end_history_group(app->documents.history);

  ASSERT_EQ(doc().layers.size(), 4u);
  EXPECT_FALSE(document::find_layer(doc(), sky_id));
  for (const std::uint64_t id : {clone_a, clone_b}) EXPECT_FALSE(document::find_layer(doc(), id)->clone_link);
  EXPECT_EQ(bytes_of(1), shown) << "a clone keeps the pixels it showed";
  EXPECT_FALSE(document::find_layer(doc(), colour_id)->colorize);
  EXPECT_TRUE(app->clone_layers.pending.empty());
  EXPECT_TRUE(app->colorize.pending.empty());
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->title, "1 color layer unlinked") << "the Colorize notice replaces the clone notice";
  EXPECT_EQ(app->notice->body,
            "'Sky' left the stack, so the Colorize layers over it keep the colors they showed as ordinary raster "
            "layers. Undo restores the layer and the hints.");
  EXPECT_EQ(app->documents.history.undo.size(), entries + 1);

  undo_last_edit(*app);
  ASSERT_EQ(doc().layers.size(), 5u);
  EXPECT_EQ(doc().layers[1].id, sky_id);
  for (const std::uint64_t id : {clone_a, clone_b}) {
    EXPECT_EQ(document::find_layer(doc(), id)->clone_link, (document::CloneSource{sky_id, 0, 0}));
  }
  ASSERT_TRUE(document::find_layer(doc(), colour_id)->colorize);
  EXPECT_EQ(*document::find_layer(doc(), colour_id)->colorize, settings);
}

TEST_F(CloneLayerAppTest, RemovingASourceNamesHowManyClonesLetGo) {
  add_clone_layer(*app);
  const std::uint64_t clone = doc().layers[2].id;
  repair_clone_and_colorize_links(*app, 1);
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->title, "1 clone link broken");
  EXPECT_EQ(app->notice->body,
            "'Sky' left the stack, so its clone layers keep the pixels they showed as ordinary raster layers. Undo "
            "restores the layer and the links.");
  EXPECT_FALSE(document::find_layer(doc(), clone)->clone_link);

  // Two clones give the plural title.
  make_app();
  add_clone_layer(*app);
  doc().active_layer = 1;
  add_clone_layer(*app);
  repair_clone_and_colorize_links(*app, 1);
  ASSERT_TRUE(app->notice);
  EXPECT_EQ(app->notice->title, "2 clone links broken");
}

// Must show: the link stored with the document comes back and the clone follows its source again.
TEST_F(CloneLayerAppTest, RestoredLinkFollowsItsSource) {
  add_clone_layer(*app);
  set_clone_offset(*app, packed_clone_offset(40, 0));
  settle();
  format::ModelEncodeInput input;
  input.width = kCloneLayerW;
  input.height = kCloneLayerH;
  auto encoded = format::encode_document_model(store(), doc(), app->documents.history, input);
  ASSERT_TRUE(encoded.ok()) << encoded.error().message;
  auto loaded = format::decode_document_model(store(), std::move(*encoded), format::kCurrentFormatVersion);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  ASSERT_EQ(loaded->document.layers.size(), 3u);
  EXPECT_EQ(loaded->document.layers[2].clone_link, (document::CloneSource{doc().layers[1].id, 40, 0}));
  const CloneLayerBytes stored_clone = bytes_of(2);
  app->documents.document = std::move(loaded->document);
  app->documents.history = std::move(loaded->history);
  EXPECT_EQ(bytes_of(2), stored_clone) << "the clone opens showing what it showed";

  paint_tile0(1, {90, 90, 250, 255});
  settle();
  const CloneLayerBytes source = bytes_of(1), clone = bytes_of(2);
  EXPECT_EQ(pixel(clone, 140, 20), pixel(source, 100, 20));
  EXPECT_EQ(pixel(clone, 140, 20), (std::array<std::uint8_t, 4>{90, 90, 250, 255}));
}

}  // namespace
}  // namespace tamsel::app
