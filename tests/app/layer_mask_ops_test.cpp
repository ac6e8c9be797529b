// Layer and folder masks on a CPU tile store: the grey image made into a
// mask grid, masks added from nothing or from the selection, removed,
// enabled and disabled, each one undo step that undo takes back.

#include <gtest/gtest.h>

#include <memory>

#include "app/app_state.h"
#include "app/cmd_services.h"
#include "app/command_executor.h"
#include "app/layer_mask_ops.h"
#include "document/mask_grid.h"
#include "document/undo_steps.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {
namespace {

namespace dm = tamsel::document;

constexpr std::uint32_t kMaskW = 300, kMaskH = 200;  // 2 x 1 tiles

TEST(MaskGrid, GreyImageBecomesTilesWithEmptySlotsWhereAllIsShown) {
  dm::CpuTileDevice tiles;
  std::vector<std::uint8_t> grey(std::size_t{kMaskW} * kMaskH, 255);
  grey[std::size_t{10} * kMaskW + 260] = 7;  // in the second tile only
  auto mask = dm::tile_grid_from_grey(tiles, grey, kMaskW, kMaskH, false);
  ASSERT_TRUE(mask);
  EXPECT_FALSE(mask->enabled);
  ASSERT_EQ(mask->slots.size(), 2u);
  EXPECT_FALSE(mask->slots[0]);
  ASSERT_TRUE(mask->slots[1]);
  const auto rgba = mask->slots[1]->rgba();
  const std::size_t at = (std::size_t{10} * dm::kTileSide + 4) * 4;
  EXPECT_EQ((std::array<std::uint8_t, 4>{rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]}),
            (std::array<std::uint8_t, 4>{7, 7, 7, 255}));
  EXPECT_EQ(rgba[at + 4], 255);
  EXPECT_EQ(rgba[(std::size_t{250} * dm::kTileSide + 250) * 4 + 3], 255);  // past the canvas
  EXPECT_FALSE(dm::tile_grid_from_grey(tiles, std::span(grey).first(grey.size() - 1), kMaskW, kMaskH, true));
}

class MaskOps : public ::testing::Test {
 protected:
  void SetUp() override {
    app.autosave.tiles = &tiles;
    auto doc = dm::create_document_with_paper(tiles, kMaskW, kMaskH, dm::LinearRgba{1, 1, 1, 1});
    ASSERT_TRUE(doc.ok());
    ASSERT_TRUE(install_document(app, std::move(doc).value(), {}, kMaskW, kMaskH, 96.0f).ok());
    render::reset_canvas_invalidation(app.canvas.invalidation, kMaskW, kMaskH);
    dm::insert_new_raster_layer(*app.documents.document, 1);
  }
  dm::Document& doc() { return *app.documents.document; }
  dm::Layer& active() { return doc().layers[doc().active_layer]; }
  void select_all(std::uint8_t value) {
    auto& sel = app.documents.selection;
    sel.mask.assign(std::size_t{kMaskW} * kMaskH, value);
    sel.width = kMaskW;
    dm::recompute_selection_bounds(sel);
    sel.has_selection = true;
  }
  bool step(bool undo) {
    dm::SelectionMask selection;
    std::vector<dm::ComicPanel> panels;
    dm::StepServices s{app.documents.timeline, selection, panels, tiles, dm::CanvasRecord{kMaskW, kMaskH, 96}, nullptr};
    return undo ? dm::undo_step(app.documents.history, doc(), s, {}).has_value()
                : dm::redo_step(app.documents.history, doc(), s, {}).has_value();
  }
  std::size_t undo_count() const { return app.documents.history.undo.size(); }

  dm::CpuTileDevice tiles;
  AppState app;
  std::vector<dm::ComicPanel> panels_;
};

TEST_F(MaskOps, AddToggleAndDeleteALayerMaskEachUndoneInOneStep) {
  add_layer_mask(app);
  ASSERT_TRUE(active().mask);
  EXPECT_TRUE(active().mask->enabled);
  EXPECT_EQ(app.cmd.mask_paint_target, 1);
  add_layer_mask(app);  // already masked
  EXPECT_EQ(undo_count(), 1u);

  toggle_layer_mask_enabled(app);
  EXPECT_FALSE(active().mask->enabled);
  ASSERT_TRUE(step(true));
  EXPECT_TRUE(active().mask->enabled);
  ASSERT_TRUE(step(false));

  delete_layer_mask(app);
  EXPECT_FALSE(active().mask);
  EXPECT_EQ(app.cmd.mask_paint_target, 0);
  EXPECT_EQ(undo_count(), 3u);
  ASSERT_TRUE(step(true));
  ASSERT_TRUE(active().mask);
  EXPECT_FALSE(active().mask->enabled);
  ASSERT_TRUE(step(true));
  ASSERT_TRUE(step(true));
  EXPECT_FALSE(active().mask);

  // A locked layer, or one without a mask, is left alone and records nothing.
  const std::size_t before = undo_count();
  delete_layer_mask(app);
  toggle_layer_mask_enabled(app);
  active().locked = true;
  add_layer_mask(app);
  EXPECT_FALSE(active().mask);
  EXPECT_EQ(undo_count(), before);
}

TEST_F(MaskOps, MaskFromSelectionInsideAndOutside) {
  mask_from_selection(app, false);  // no selection
  EXPECT_FALSE(active().mask);

  // Everything selected: inside shows everything (no tile stored); outside
  // hides everything (every tile present and 0).
  select_all(255);
  mask_from_selection(app, false);
  ASSERT_TRUE(active().mask);
  EXPECT_EQ(dm::present_tile_count(active().mask->slots), 0u);
  ASSERT_TRUE(step(true));
  mask_from_selection(app, true);
  ASSERT_TRUE(active().mask);
  ASSERT_EQ(dm::present_tile_count(active().mask->slots), 2u);
  for (const auto& t : active().mask->slots) EXPECT_EQ(t->rgba()[0], 0);
}

TEST_F(MaskOps, FolderMasksAddRefuseToggleAndDelete) {
  const std::uint64_t folder = dm::create_folder(doc());
  add_folder_mask(app, folder);
  ASSERT_TRUE(doc().folder_masks.contains(folder));
  EXPECT_EQ(dm::present_tile_count(doc().folder_masks.at(folder).slots), 0u);
  add_folder_mask(app, folder);
  ASSERT_TRUE(app.shell.canvas_notice);
  EXPECT_EQ(app.shell.canvas_notice->title, "This folder already has a mask");
  EXPECT_EQ(undo_count(), 1u);

  toggle_folder_mask_enabled(app, folder);
  EXPECT_FALSE(doc().folder_masks.at(folder).enabled);
  delete_folder_mask(app, folder);
  EXPECT_FALSE(doc().folder_masks.contains(folder));
  EXPECT_EQ(undo_count(), 3u);
  ASSERT_TRUE(step(true));
  ASSERT_TRUE(doc().folder_masks.contains(folder));
  EXPECT_FALSE(doc().folder_masks.at(folder).enabled);
  ASSERT_TRUE(step(true));
  EXPECT_TRUE(doc().folder_masks.at(folder).enabled);

  // With a selection the new folder mask is made from it.
  ASSERT_TRUE(step(true));
  select_all(0);
  add_folder_mask(app, folder);
  EXPECT_EQ(dm::present_tile_count(doc().folder_masks.at(folder).slots), 2u);
}

// The mask joins the selection by the selection mode; an all-black mask
// empties it with a notice, and the change is still one undo step.
TEST_F(MaskOps, MaskToSelectionCombinesByModeAndRecordsTheChange) {
  select_all(0);
  mask_to_selection(app);  // no mask: nothing
  EXPECT_EQ(undo_count(), 0u);

  std::vector<std::uint8_t> grey(std::size_t{kMaskW} * kMaskH, 255);
  for (std::size_t i = 0; i < grey.size(); i += 2) grey[i] = 0;
  active().mask = dm::tile_grid_from_grey(tiles, grey, kMaskW, kMaskH, true);
  mask_to_selection(app);
  EXPECT_EQ(app.documents.selection.mask, grey);
  EXPECT_EQ(undo_count(), 1u);

  app.cmd.tool_options.selection_combine_mode = 2;  // subtract the mask's shown half
  mask_to_selection(app);
  EXPECT_FALSE(app.documents.selection.has_selection);
  ASSERT_TRUE(app.shell.canvas_notice);
  EXPECT_EQ(app.shell.canvas_notice->title, "Nothing in this mask to select");
  EXPECT_EQ(undo_count(), 2u);
  document::SelectionMask& sel = app.documents.selection;
  dm::StepServices s{app.documents.timeline, sel, panels_, tiles, dm::CanvasRecord{kMaskW, kMaskH, 96}, nullptr};
  ASSERT_TRUE(dm::undo_step(app.documents.history, doc(), s, {}));
  EXPECT_EQ(sel.mask, grey);
}

// Apply multiplies alpha by the mask with rounding (255 x 128 -> 128,
// 1 x 128 -> 1, 1 x 127 -> 0), keeps shown pixels' bytes, and undo brings
// back pixels and mask in one step.
TEST_F(MaskOps, ApplyMultipliesAlphaByTheMaskAsOneUndoStep) {
  std::vector<std::uint8_t> rgba(dm::kTileBytes, 0);
  const std::array<std::array<std::uint8_t, 4>, 4> px = {{{0, 0, 0, 255}, {0, 0, 0, 1}, {0, 0, 0, 1}, {200, 10, 10, 255}}};
  for (std::size_t i = 0; i < px.size(); ++i) std::copy(px[i].begin(), px[i].end(), &rgba[i * 4]);
  dm::put_grid_tile(active().pixels, 0, tiles.new_tile_from_raw(rgba));
  const dm::TileRef before = active().pixels.slots[0];
  std::vector<std::uint8_t> grey(std::size_t{kMaskW} * kMaskH, 255);
  grey[0] = 128, grey[1] = 128, grey[2] = 127;
  active().mask = dm::tile_grid_from_grey(tiles, grey, kMaskW, kMaskH, true);

  apply_layer_mask(app);
  EXPECT_FALSE(active().mask);
  ASSERT_EQ(undo_count(), 1u);
  EXPECT_EQ(app.documents.history.undo.back().kind(), dm::HistoryKind::Group);
  const auto after = active().pixels.slots[0]->rgba();
  EXPECT_EQ(after[3], 128);
  EXPECT_EQ(after[7], 1);
  EXPECT_EQ(after[11], 0);
  EXPECT_EQ((std::array<std::uint8_t, 4>{after[12], after[13], after[14], after[15]}), px[3]);

  ASSERT_TRUE(step(true));
  ASSERT_TRUE(active().mask);
  EXPECT_EQ(active().pixels.slots[0]->rgba(), before->rgba());
}

TEST_F(MaskOps, ApplyOfAShowAllOrDisabledMaskOnlyRemovesIt) {
  dm::put_grid_tile(active().pixels, 0, tiles.solid_color_tile({1, 0, 0, 1}));
  const dm::TileRef before = active().pixels.slots[0];
  for (bool disabled : {false, true}) {
    SCOPED_TRACE(disabled);
    std::vector<std::uint8_t> grey(std::size_t{kMaskW} * kMaskH, disabled ? 0 : 255);
    active().mask = dm::tile_grid_from_grey(tiles, grey, kMaskW, kMaskH, !disabled);
    apply_layer_mask(app);
    EXPECT_FALSE(active().mask);
    EXPECT_EQ(active().pixels.slots[0], before);
    const auto* group = app.documents.history.undo.back().as<dm::entry::Group>();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->members.size(), 1u);
    EXPECT_EQ(group->members[0].kind(), dm::HistoryKind::MaskRemoved);
  }
}

TEST_F(MaskOps, ApplyRefusesGeneratedLayersAndMultiFrameAnimations) {
  active().fill = std::make_unique<dm::FillLayerSettings>();
  add_layer_mask(app);
  const std::size_t before = undo_count();
  apply_layer_mask(app);
  ASSERT_TRUE(app.notice);
  EXPECT_EQ(app.notice->title, "Rasterize the layer first");
  EXPECT_TRUE(active().mask);

  app.notice.reset();
  app.documents.timeline.frame_count = 2;
  apply_layer_mask(app);
  ASSERT_TRUE(app.notice);
  EXPECT_EQ(app.notice->title, "Unavailable with a multi-frame animation");
  EXPECT_EQ(undo_count(), before);

  // A generated layer whose mask is disabled gives it up.
  app.documents.timeline.frame_count = 1;
  active().mask->enabled = false;
  apply_layer_mask(app);
  EXPECT_FALSE(active().mask);
}

}  // namespace
}  // namespace tamsel::app
