// Delete, Delete Outside and Cut on a lavapipe tile store (300 x 200, two
// tiles): partly selected pixels keep their share, bit for bit undo, the
// one-step rules (one entry for one target, a group for several, the quiet
// form's open group), the refusals and their texts, and the mask variant.

#include "app/selection_delete.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/pixel_edit_state.h"
#include "document/edit_history.h"
#include "gpu/gpu_test_support.h"
#include "render/blend.h"
#include "render/layer_readback.h"

namespace tamsel::app {
namespace {

constexpr std::uint32_t kW = 300, kH = 200;  // tiles 0 and 1; tile 1 is 44 pixels wide

// Records what Delete and Cut ask of other areas; Copy always succeeds.
struct RecordingDeleteServices : SelectionDeleteServices {
  std::vector<std::string> status;
  std::vector<std::uint64_t> key_transformed;
  int copies = 0;
  bool is_layer_key_transformed(const AppState&, std::uint64_t id) const override {
    return std::find(key_transformed.begin(), key_transformed.end(), id) != key_transformed.end();
  }
  void set_status_message(AppState&, std::string text) override { status.push_back(std::move(text)); }
  bool copy_layer_pixels_to_clipboard(AppState&) override { return ++copies > 0; }
  bool copy_mask_to_clipboard(AppState&) override { return ++copies > 0; }
};

class SelectionDeleteTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    app = std::make_unique<AppState>();
    open_test_gpu_document(*app, instance_, adapter_, device_, queue_, kW, kH);
    services = std::make_shared<RecordingDeleteServices>();
    app->pixel_edits.selection_delete.services = services;
    // Layer 1 above the paper, filled in both tiles with premultiplied colour.
    layer = document::insert_new_raster_layer(doc(), 1);
    fill_layer(layer, 9);
    doc().active_layer = layer;
    doc().selected_layers = {layer};
    app->documents.history = {};
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }
  document::Document& doc() { return *app->documents.document; }
  document::EditHistory& history() { return app->documents.history; }

  void fill_layer(std::size_t index, std::uint32_t seed) {
    for (std::uint64_t t = 0; t < 2; ++t) {
      std::vector<std::uint8_t> px(document::kTileBytes);
      for (std::size_t i = 0; i < px.size(); i += 4) {
        const float a = 0.25f + 0.75f * ((i / 4 * 7 + seed) % 256) / 255;
        const render::Rgba c{0.2f + 0.3f * ((i / 4 + seed) % 3) / 2, 0.4f, 0.1f, a};
        render::encode_page_texel({c.r * c.a, c.g * c.a, c.b * c.a, c.a}, &px[i]);
      }
      (void)document::put_grid_tile(doc().layers[index].pixels, t,
                                    app->canvas.tile_store.device->tile_from_rgba_bytes(px));
    }
  }

  // A selection whose bytes rise along x inside x < 200 and are 0 elsewhere:
  // fully, partly and not selected pixels, all in tile 0.
  std::vector<std::uint8_t> ramp_selection() const {
    std::vector<std::uint8_t> s(std::size_t{kW} * kH, 0);
    for (std::uint32_t y = 20; y < 180; ++y)
      for (std::uint32_t x = 0; x < 200; ++x)
        s[std::size_t{y} * kW + x] = static_cast<std::uint8_t>(std::min(255u, x * 2));
    return s;
  }

  std::vector<std::uint8_t> layer_tiles_bytes(std::size_t index) {
    std::vector<std::uint8_t> out;
    for (const auto& t : test_layer_tiles(*app, index)) out.insert(out.end(), t.begin(), t.end());
    return out;
  }

  void select(const std::vector<std::uint8_t>& bytes) {
    app->documents.selection = document::create_canvas_byte_texture(kW, kH);
    (void)document::replace_selection_mask(app->documents.selection, bytes);
  }

  // The history's newest step: its kind and, for a group, how many entries it holds.
  std::pair<document::HistoryKind, std::size_t> newest_step() {
    const document::HistoryPayload& p = history().undo.back().payload;
    const auto* group = std::get_if<document::entry::Group>(&p);
    return {static_cast<document::HistoryKind>(p.index()), group ? group->members.size() : 1};
  }

  std::unique_ptr<AppState> app;
  std::shared_ptr<RecordingDeleteServices> services;
  std::size_t layer = 0;
};

// Delete and Delete Outside against the CPU erase (each stored channel
// scaled in linear premultiplied colour by the share the selection leaves),
// then one undo brings every stored byte back.
TEST_F(SelectionDeleteTest, PartlySelectedPixelsKeepTheirShareAndUndoIsExact) {
  const std::vector<std::uint8_t> sel = ramp_selection();
  for (const DeleteMode mode : {DeleteMode::inside, DeleteMode::outside}) {
    SCOPED_TRACE(mode == DeleteMode::inside ? "inside" : "outside");
    app->documents.history = {};
    const std::vector<std::vector<std::uint8_t>> old = test_layer_tiles(*app, layer);
    const document::TileRef old_tile1 = doc().layers[layer].pixels.slots[1];
    select(sel);
    auto done = delete_inside_selection(*app, mode, false);
    ASSERT_TRUE(done.ok()) << done.error().message;
    EXPECT_TRUE(*done);
    ASSERT_EQ(history().undo.size(), 1u);
    EXPECT_EQ(newest_step(), std::make_pair(document::HistoryKind::LayerTiles, std::size_t{1}));
    // Delete visits only the selected tile; Delete Outside every tile.
    EXPECT_EQ(doc().layers[layer].pixels.slots[1] == old_tile1, mode == DeleteMode::inside);

    const std::vector<std::vector<std::uint8_t>> now = test_layer_tiles(*app, layer);
    int worst = 0;
    for (std::uint32_t t = 0; t < 2; ++t) {
      for (std::uint32_t y = 0; y < 256; ++y) {
        for (std::uint32_t x = 0; x < 256; ++x) {
          const std::uint32_t cx = t * 256 + x;
          const float s = cx < kW && y < kH ? sel[std::size_t{y} * kW + cx] / 255.0f : 0.0f;
          const float keep = mode == DeleteMode::inside ? 1.0f - s : s;
          const std::size_t at = (std::size_t{y} * 256 + x) * 4;
          const render::Rgba c = render::decode_page_texel(&old[t][at]);
          std::uint8_t want[4];
          render::encode_page_texel({c.r * keep, c.g * keep, c.b * keep, c.a * keep}, want);
          for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(int(now[t][at + k]) - int(want[k])));
        }
      }
    }
    EXPECT_LE(worst, 1);

    step_test_history(*app, true);
    EXPECT_EQ(test_layer_tiles(*app, layer), old);
  }
}

// One undo step whatever the targets: the paper is never one, several
// targets make one group, and the quiet form leaves its group open.
TEST_F(SelectionDeleteTest, EachDeleteIsOneStep) {
  // Nothing selected: nothing happens.
  auto done = delete_inside_selection(*app, DeleteMode::inside, false);
  ASSERT_TRUE(done.ok());
  EXPECT_FALSE(*done);
  EXPECT_TRUE(history().undo.empty());

  select(ramp_selection());
  doc().selected_layers = {0, layer};
  ASSERT_TRUE(delete_inside_selection(*app, DeleteMode::inside, false).ok());
  ASSERT_EQ(history().undo.size(), 1u);
  EXPECT_EQ(newest_step(), std::make_pair(document::HistoryKind::LayerTiles, std::size_t{1}));

  const std::size_t second = document::insert_new_raster_layer(doc(), doc().layers.size());
  fill_layer(second, 4);
  doc().selected_layers = {layer, second};
  ASSERT_TRUE(delete_inside_selection(*app, DeleteMode::outside, false).ok());
  ASSERT_EQ(history().undo.size(), 2u);
  EXPECT_EQ(newest_step(), std::make_pair(document::HistoryKind::Group, std::size_t{2}));
  EXPECT_EQ(history().group_depth, 0u);

  // The quiet form (Transform's lift) leaves its group open for the caller.
  doc().selected_layers = {second};
  fill_layer(second, 5);
  done = delete_inside_selection(*app, DeleteMode::inside, true);
  ASSERT_TRUE(done.ok());
  EXPECT_TRUE(*done);
  EXPECT_EQ(history().group_depth, 1u);
  document::end_history_group(history());
  EXPECT_EQ(history().undo.size(), 3u);
}

// Refusals: nothing changes and nothing is recorded; the texts as shown.
TEST_F(SelectionDeleteTest, RefusalsChangeNothing) {
  select(ramp_selection());
  const std::size_t text = document::insert_new_raster_layer(doc(), doc().layers.size());
  doc().layers[text].text.emplace();
  const std::size_t vector = document::insert_new_raster_layer(doc(), doc().layers.size());
  doc().layers[vector].vector_content.emplace();
  const std::size_t owner_a = document::insert_new_raster_layer(doc(), doc().layers.size());
  const std::size_t owner_b = document::insert_new_raster_layer(doc(), doc().layers.size());
  for (const std::size_t o : {owner_a, owner_b}) {
    doc().layers[o].effects = std::make_unique<document::LayerEffectState>();
    doc().layers[o].effects->outputs = {doc().layers[layer].id};
  }
  const std::uint64_t layer_id = doc().layers[layer].id;

  const struct {
    const char* name;
    std::vector<std::size_t> selected;
    bool locked;
    bool key_transformed;
    const char* notice;
    const char* status;
  } cases[] = {
      {"text only", {text}, false, false, "Delete inside a selection", nullptr},
      {"vector and text", {text, vector}, false, false, nullptr,
       "Delete inside a selection is not available on a vector layer. Rasterize the layer to use it."},
      {"locked target", {layer}, true, false, nullptr, nullptr},
      {"key transformed", {layer}, false, true, nullptr, nullptr},
      {"two owners", {layer}, false, false, "Selection could not be deleted", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app->notice.reset();
    services->status.clear();
    doc().selected_layers = c.selected;
    doc().layers[layer].locked = c.locked;
    services->key_transformed = c.key_transformed ? std::vector<std::uint64_t>{layer_id} : std::vector<std::uint64_t>{};
    // Only the ambiguous case keeps the owners' claims.
    const bool owned = std::string(c.name) == "two owners";
    for (const std::size_t o : {owner_a, owner_b}) doc().layers[o].effects->outputs = {owned ? layer_id : 0};
    const std::uint64_t revision = doc().revision;
    auto done = delete_inside_selection(*app, DeleteMode::inside, false);
    ASSERT_TRUE(done.ok());
    EXPECT_FALSE(*done);
    EXPECT_TRUE(history().undo.empty());
    EXPECT_EQ(doc().revision, revision);
    EXPECT_EQ(app->notice ? app->notice->title : "", c.notice ? c.notice : "");
    EXPECT_EQ(services->status, c.status ? std::vector<std::string>{c.status} : std::vector<std::string>{});
  }
  EXPECT_NE(app->notice->body.find("shared by ambiguous owners"), std::string::npos);
}

// Cut copies first: on the paper it keeps the copy and erases nothing; with
// three selected layers it erases all three as one step.
TEST_F(SelectionDeleteTest, CutOnThePaperAndOnSeveralLayers) {
  select(ramp_selection());
  doc().active_layer = 0;
  doc().selected_layers = {0};
  cut_to_clipboard(*app);
  EXPECT_EQ(services->copies, 1);
  ASSERT_TRUE(app->timed_notice.has_value());
  EXPECT_EQ(app->timed_notice->title, "Copied; the paper layer keeps its pixels");
  EXPECT_TRUE(history().undo.empty());

  const std::size_t b = document::insert_new_raster_layer(doc(), doc().layers.size());
  const std::size_t c = document::insert_new_raster_layer(doc(), doc().layers.size());
  fill_layer(b, 2);
  fill_layer(c, 3);
  doc().active_layer = c;
  doc().selected_layers = {layer, b, c};
  cut_to_clipboard(*app);
  EXPECT_EQ(services->copies, 2);
  ASSERT_EQ(history().undo.size(), 1u);
  EXPECT_EQ(newest_step(), std::make_pair(document::HistoryKind::Group, std::size_t{3}));

  // A single layer: the erase of the active layer alone.
  doc().selected_layers = {layer};
  doc().active_layer = layer;
  fill_layer(layer, 6);
  cut_to_clipboard(*app);
  ASSERT_EQ(history().undo.size(), 2u);
  EXPECT_EQ(newest_step(), std::make_pair(document::HistoryKind::LayerTiles, std::size_t{1}));
}

// The mask variant: a selection byte of 128 leaves 255 as 127 (Delete) or
// 128 (Delete Outside, which clears the unselected part to 0); undo brings
// the untouched mask back.
TEST_F(SelectionDeleteTest, MaskDeleteScalesByTheSelection) {
  doc().layers[layer].mask = document::LayerMask{document::TileSlots(2), true};
  app->tools.vector_mask.mask_editing = true;
  std::vector<std::uint8_t> sel(std::size_t{kW} * kH, 0);
  for (std::uint32_t y = 50; y < 60; ++y)
    for (std::uint32_t x = 250; x < 270; ++x) sel[std::size_t{y} * kW + x] = 128;
  for (const auto& [mode, inside_value, outside_value] :
       {std::tuple{DeleteMode::inside, 127, 255}, std::tuple{DeleteMode::outside, 128, 0}}) {
    select(sel);
    delete_selection_command(*app, mode);
    ASSERT_EQ(history().undo.size(), 1u);
    EXPECT_EQ(newest_step().first, document::HistoryKind::MaskTiles);
    render::StoreTileReader reader(app->canvas.tile_store);
    auto plane = render::read_tile_grid_rgba(reader, *doc().layers[layer].mask, {kW, kH});
    ASSERT_TRUE(plane.ok());
    EXPECT_EQ(plane->values[std::size_t{55} * kW + 260], inside_value);
    EXPECT_EQ(plane->values[std::size_t{5} * kW + 5], outside_value);
    step_test_history(*app, true);
    EXPECT_FALSE(doc().layers[layer].mask->slots[0] || doc().layers[layer].mask->slots[1]);
    app->documents.history = {};
  }
  // Nothing selected there: nothing changes, nothing is recorded.
  select(std::vector<std::uint8_t>(std::size_t{kW} * kH, 0));
  auto done = clear_mask_in_selection(*app, DeleteMode::inside);
  ASSERT_TRUE(done.ok());
  EXPECT_FALSE(*done);
  EXPECT_TRUE(history().undo.empty());
}

}  // namespace
}  // namespace tamsel::app
