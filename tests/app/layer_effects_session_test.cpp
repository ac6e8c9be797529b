// The layer effects editor and refresh pass on a CPU tile device: outputs are
// created, reused, placed and named as the stack asks; Apply is one undo
// group and Cancel leaves no trace; the refresh pass re-renders only the
// owners queued with new pixels and keeps every output's attributes in line
// with its owner.
#include "app/layer_effects_session.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/cmd_undo.h"
#include "document/edit_history.h"
#include "document/tile_snapshots.h"
#include "document/undo_steps.h"
#include "paint/effects_raster.h"

namespace tamsel::app {
namespace {

namespace dm = tamsel::document;

constexpr std::uint32_t kFxSide = 64;

class LayerEffectsSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tiles_ = std::make_shared<dm::CpuTileDevice>();
    open_test_document(app_, *tiles_, kFxSide, kFxSide);
    app_.layer_effects.tile_device = tiles_;
    owner_id_ = add_square_layer("Ink", 20, 40);
  }

  // A layer above the others with an opaque square [lo, hi) in both axes.
  std::uint64_t add_square_layer(const std::string& name, std::uint32_t lo, std::uint32_t hi) {
    dm::Document& doc = *app_.documents.document;
    dm::Layer l = dm::new_raster_layer(doc.next_layer_id++, name, doc.grid_tile_count, doc.grid_columns);
    std::vector<std::uint8_t> rgba(dm::kTileBytes, 0);
    for (std::uint32_t y = lo; y < hi; ++y) {
      for (std::uint32_t x = lo; x < hi; ++x) {
        std::fill_n(rgba.begin() + (y * 256 + x) * 4, 4, std::uint8_t{255});
      }
    }
    (void)dm::put_grid_tile(l.pixels, 0, tiles_->new_tile_from_raw(rgba));
    const std::uint64_t id = l.id;
    doc.layers.push_back(std::move(l));
    doc.active_layer = doc.layers.size() - 1;
    return id;
  }

  dm::Document& doc() { return *app_.documents.document; }
  const dm::Layer& layer_at(std::size_t i) { return doc().layers.at(i); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& l : doc().layers) out.push_back(l.name);
    return out;
  }
  std::uint8_t alpha_at(const dm::Layer& l, std::uint32_t x, std::uint32_t y) {
    const dm::TileRef& t = l.pixels.slots[0];
    if (!t) return 0;
    const auto rgba = dm::unpack_tile_or_zero_fill(*t->packed());
    return rgba[(y * 256 + x) * 4 + 3];
  }
  static dm::LayerEffects shadows(std::size_t n) {
    dm::LayerEffects fx;
    for (std::size_t i = 0; i < n; ++i) {
      dm::ShadowEffect s;
      s.angle = 90;
      s.distance = 4 + 4 * static_cast<float>(i);
      s.size = 1;
      fx.drop_shadows.push_back(s);
    }
    return fx;
  }

  AppState app_;
  std::shared_ptr<dm::CpuTileDevice> tiles_;
  std::uint64_t owner_id_ = 0;
};

TEST_F(LayerEffectsSessionTest, PreviewCreatesReusesAndPlacesOutputs) {
  open_layer_effects_editor(app_, owner_id_);
  ASSERT_TRUE(app_.layer_effects.session);
  EXPECT_TRUE(app_.shell.layer_effects_editor_open);

  preview_layer_effects(app_, owner_id_, shadows(1), initial_effect_entry_map(shadows(1)));
  EXPECT_EQ(names(), (std::vector<std::string>{"Paper", "Ink's Drop Shadow", "Ink"}));
  const std::uint64_t first = layer_at(1).id;
  ASSERT_TRUE(layer_at(2).effects);
  EXPECT_EQ(layer_at(2).effects->outputs, (std::vector<std::uint64_t>{first}));
  EXPECT_EQ(alpha_at(layer_at(1), 30, 42), 255) << "the square shifted down by 4, outside the layer";
  EXPECT_EQ(alpha_at(layer_at(1), 30, 30), 0) << "knocked out under the layer";
  EXPECT_FLOAT_EQ(layer_at(1).opacity, 0.75f);
  EXPECT_EQ(layer_at(1).blend_mode, dm::BlendMode::multiply);
  EXPECT_EQ(doc().active_layer, 2u) << "the owner stays active";

  // A second shadow: the first keeps its layer, the new one goes directly
  // under the owner, above the first one's layer.
  EffectEntryMap map = initial_effect_entry_map(shadows(1));
  entry_map_push_new(map, "drop_shadow");
  preview_layer_effects(app_, owner_id_, shadows(2), map);
  EXPECT_EQ(names(), (std::vector<std::string>{"Paper", "Ink's Drop Shadow", "Ink's Drop Shadow", "Ink"}));
  EXPECT_EQ(layer_at(1).id, first);
  EXPECT_EQ(layer_at(3).effects->outputs, (std::vector<std::uint64_t>{first, layer_at(2).id}));

  // Back to one: the layer this session created for the second is deleted now.
  preview_layer_effects(app_, owner_id_, shadows(1), initial_effect_entry_map(shadows(1)));
  EXPECT_EQ(names(), (std::vector<std::string>{"Paper", "Ink's Drop Shadow", "Ink"}));
}

TEST_F(LayerEffectsSessionTest, CancelLeavesNoTraceAndApplyIsOneUndoStep) {
  open_layer_effects_editor(app_, owner_id_);
  preview_layer_effects(app_, owner_id_, shadows(2), initial_effect_entry_map(shadows(2)));
  ASSERT_EQ(doc().layers.size(), 4u);
  cancel_layer_effects_editor(app_, owner_id_);
  EXPECT_EQ(names(), (std::vector<std::string>{"Paper", "Ink"}));
  EXPECT_FALSE(layer_at(1).effects);
  EXPECT_FALSE(app_.layer_effects.session);
  EXPECT_FALSE(app_.shell.layer_effects_editor_open);
  EXPECT_TRUE(app_.documents.history.undo.empty());

  // Apply with no change records nothing.
  open_layer_effects_editor(app_, owner_id_);
  apply_layer_effects(app_, owner_id_, dm::LayerEffects{}, initial_effect_entry_map({}));
  EXPECT_TRUE(app_.documents.history.undo.empty());
  EXPECT_EQ(doc().layers.size(), 2u);

  open_layer_effects_editor(app_, owner_id_);
  apply_layer_effects(app_, owner_id_, shadows(1), initial_effect_entry_map(shadows(1)));
  ASSERT_EQ(app_.documents.history.undo.size(), 1u);
  EXPECT_EQ(app_.documents.history.undo[0].kind(), dm::HistoryKind::Group);
  EXPECT_EQ(doc().layers.size(), 3u);
  EXPECT_FALSE(app_.layer_effects.session);
}

TEST_F(LayerEffectsSessionTest, ApplyOfARemovedEffectDeletesItsLayerWithUndo) {
  open_layer_effects_editor(app_, owner_id_);
  apply_layer_effects(app_, owner_id_, shadows(1), initial_effect_entry_map(shadows(1)));
  const std::uint64_t output = layer_at(1).id;
  const auto before = dm::snapshot_all_tiles(*tiles_, layer_at(1).pixels.slots);

  // Removing the only effect: the preview hides the output, Apply deletes it.
  open_layer_effects_editor(app_, owner_id_);
  EffectEntryMap map = initial_effect_entry_map(shadows(1));
  map[0].origins.clear();
  preview_layer_effects(app_, owner_id_, dm::LayerEffects{}, map);
  ASSERT_EQ(doc().layers.size(), 3u);
  EXPECT_FALSE(layer_at(1).visible);
  EXPECT_FALSE(layer_at(2).effects);
  apply_layer_effects(app_, owner_id_, dm::LayerEffects{}, map);
  EXPECT_EQ(names(), (std::vector<std::string>{"Paper", "Ink"}));
  ASSERT_EQ(app_.documents.history.undo.size(), 2u);

  // Undo brings the output back with its pixels and the owner's effects.
  dm::StepServices services{app_.documents.timeline, app_.documents.selection, app_.documents.panels, *tiles_,
                            dm::CanvasRecord{kFxSide, kFxSide, 96}, nullptr};
  ASSERT_TRUE(dm::undo_step(app_.documents.history, doc(), services, {}));
  ASSERT_EQ(doc().layers.size(), 3u);
  EXPECT_EQ(layer_at(1).id, output);
  EXPECT_TRUE(layer_at(1).visible);
  ASSERT_TRUE(layer_at(2).effects);
  EXPECT_EQ(layer_at(2).effects->outputs, (std::vector<std::uint64_t>{output}));
  const auto after = dm::snapshot_all_tiles(*tiles_, layer_at(1).pixels.slots);
  ASSERT_EQ(after->size(), before->size());
  EXPECT_EQ(*(*after)[0].bytes, *(*before)[0].bytes);
}

TEST_F(LayerEffectsSessionTest, ReasonsFollowTheirOrder) {
  EXPECT_FALSE(layer_effects_reason_for_layer(app_, 1));
  EXPECT_EQ(layer_effects_reason_for_layer(app_, 0), "The bottom layer cannot carry effects; choose a layer above it");
  doc().layers[1].locked = true;
  EXPECT_EQ(layer_effects_reason_for_layer(app_, 1), "Unlock this layer before adding or editing its effects");
  doc().layers[1].locked = false;
  app_.shell.workspace_mode = ui::WorkspaceMode::vector;
  EXPECT_EQ(layer_effects_reason_for_layer(app_, 1), "Not available in Vector mode");
  doc().layers[0].effects = std::make_unique<dm::LayerEffectState>();
  EXPECT_FALSE(layer_effects_reason_for_layer(app_, 0)) << "a layer with effects opens even at the bottom";
  doc().layers[0].effects->outputs = {owner_id_};
  app_.shell.workspace_mode = ui::WorkspaceMode::illustration;
  EXPECT_EQ(layer_effects_reason_for_layer(app_, 1), "This layer is drawn by another layer's effects; edit that layer instead");
  app_.shell.workspace_mode = ui::WorkspaceMode::animation;
  EXPECT_EQ(layer_effects_reason_for_layer(app_, 0), "Switch to Illustration to add or edit layer effects");

  // A refusal at open shows the reason under its title and opens nothing.
  app_.shell.workspace_mode = ui::WorkspaceMode::illustration;
  doc().layers[0].effects.reset();
  open_layer_effects_editor(app_, doc().layers[0].id);
  ASSERT_TRUE(app_.notice);
  EXPECT_EQ(app_.notice->title, "Layer effects are unavailable here");
  EXPECT_FALSE(app_.layer_effects.session);
}

TEST_F(LayerEffectsSessionTest, RefreshFollowsTheOwnerAndTouchesOnlyQueuedOwners) {
  const std::uint64_t other_id = add_square_layer("Other", 4, 12);
  for (std::uint64_t id : {owner_id_, other_id}) {
    open_layer_effects_editor(app_, id);
    apply_layer_effects(app_, id, shadows(1), initial_effect_entry_map(shadows(1)));
  }
  auto output_of = [&](std::uint64_t id) { return dm::find_layer(doc(), dm::find_layer(doc(), id)->effects->outputs[0]); };
  const dm::TileRef other_tile = output_of(other_id)->pixels.slots[0];
  const dm::TileRef owner_tile = output_of(owner_id_)->pixels.slots[0];

  app_.frame.redraw_requested = false;
  queue_layer_effects_refresh(app_, doc().layers[0].id, true);
  EXPECT_TRUE(app_.layer_effects.refresh_queue.empty()) << "a layer without effects is not queued";
  EXPECT_FALSE(app_.frame.redraw_requested);
  queue_layer_effects_refresh(app_, owner_id_, true);
  queue_layer_effects_refresh(app_, owner_id_, false);
  ASSERT_EQ(app_.layer_effects.refresh_queue.size(), 1u);
  EXPECT_TRUE(app_.layer_effects.refresh_queue.at(owner_id_)) << "attributes never cancel a pixel refresh";

  dm::Layer* owner = dm::find_layer(doc(), owner_id_);
  owner->opacity = 0.5f;
  owner->visible = false;
  refresh_queued_layer_effects(app_);
  EXPECT_TRUE(app_.layer_effects.refresh_queue.empty());
  EXPECT_FLOAT_EQ(output_of(owner_id_)->opacity, 0.375f);
  EXPECT_FALSE(output_of(owner_id_)->visible);
  EXPECT_NE(output_of(owner_id_)->pixels.slots[0], owner_tile) << "re-rendered";
  EXPECT_EQ(output_of(other_id)->pixels.slots[0], other_tile) << "another owner's output is left alone";
  EXPECT_TRUE(output_of(other_id)->visible);

  owner->opacity = 1;
  owner->visible = true;
  owner->clipped = true;
  const dm::TileRef rendered = output_of(owner_id_)->pixels.slots[0];
  queue_layer_effects_refresh(app_, owner_id_, false);
  refresh_queued_layer_effects(app_);
  EXPECT_FLOAT_EQ(output_of(owner_id_)->opacity, 0.75f);
  EXPECT_TRUE(output_of(owner_id_)->visible);
  EXPECT_TRUE(output_of(owner_id_)->clipped) << "a clipped owner clips its shadow too";
  EXPECT_EQ(output_of(owner_id_)->pixels.slots[0], rendered) << "attributes alone render nothing";

  // While the editor holds the owner, its refresh waits.
  open_layer_effects_editor(app_, owner_id_);
  queue_layer_effects_refresh(app_, owner_id_, true);
  refresh_queued_layer_effects(app_);
  EXPECT_TRUE(app_.layer_effects.refresh_queue.at(owner_id_));
  cancel_layer_effects_editor(app_, owner_id_);
}

TEST(LayerEffectsRefreshTargets, UndoEntriesMapToOwners) {
  dm::entry::Group group;
  group.members.emplace_back(dm::entry::LayerAttributes{5, {}});
  group.members.emplace_back(dm::entry::LayerTiles{5, std::nullopt, {}});
  group.members.emplace_back(dm::entry::LayerAttributes{6, {}});
  group.members.emplace_back(dm::entry::LayerRemoved{dm::new_raster_layer(7, "plain", 1, 1), 0});
  dm::Layer styled = dm::new_raster_layer(8, "styled", 1, 1);
  styled.effects = std::make_unique<dm::LayerEffectState>();
  group.members.emplace_back(dm::entry::LayerRemoved{std::move(styled), 0});
  group.members.emplace_back(dm::entry::LayerInserted{3});
  std::vector<std::pair<std::uint64_t, bool>> targets;
  collect_effect_refresh_targets(dm::HistoryEntry(std::move(group)), targets);
  EXPECT_EQ(targets, (std::vector<std::pair<std::uint64_t, bool>>{{5, true}, {6, false}, {8, false}}));
}

}  // namespace
}  // namespace tamsel::app
