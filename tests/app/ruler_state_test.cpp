// The ruler and guide commands with their undo steps, and the rulers that
// follow the active layer.

#include "app/ruler_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/command_executor.h"
#include "paint/plane_transforms.h"
#include "ruler_test_document.h"

namespace tamsel::app {
namespace {

using rulers::Guide;
using rulers::RulerEntry;

class RulerCommandTest : public RulerTestDocument {};

struct RecordedCase {
  std::string name;
  std::function<void(RulerCommandTest&)> setup;
  std::uint16_t code;
  std::function<commands::CommandPayload(RulerCommandTest&)> payload;
  std::function<void(RulerCommandTest&)> check;  // the state after the command
};

// Each command changes the aids as one undo step; undo puts back exactly the
// state before, redo exactly the state after.
TEST_F(RulerCommandTest, RecordedCommandsUndoAndRedoExactly) {
  const auto none = [](RulerCommandTest&) { return commands::CommandPayload{}; };
  const auto two_guides = [](RulerCommandTest& t) {
    t.app.rulers.guides = {Guide{10, 0, 1}, Guide{20, 1, 0}};
  };
  const std::vector<RecordedCase> cases = {
      {"toggle guides hides all when one shows", two_guides, 413, none,
       [](RulerCommandTest& t) {
         EXPECT_EQ(t.app.rulers.guides[0].visible, 0);
         EXPECT_EQ(t.app.rulers.guides[1].visible, 0);
       }},
      {"drop a vertical guide at the window point", nullptr, 414,
       [](RulerCommandTest&) { return commands::CommandPayload{commands::ValuesPayload{{1, 123.5, 40}}}; },
       [](RulerCommandTest& t) {
         ASSERT_EQ(t.app.rulers.guides.size(), 1u);
         EXPECT_EQ(t.app.rulers.guides[0], (Guide{123.5f, 1, 1}));
       }},
      {"drop a horizontal guide below the canvas clamps", nullptr, 414,
       [](RulerCommandTest&) { return commands::CommandPayload{commands::ValuesPayload{{0, 10, 900}}}; },
       [](RulerCommandTest& t) { EXPECT_EQ(t.app.rulers.guides.at(0).position, 200.0f); }},
      {"symmetry axis to the canvas centre", nullptr, 454, none,
       [](RulerCommandTest& t) {
         EXPECT_EQ(t.app.pointer_tools.symmetry.centre, (paint::Vec2{200, 100}));
       }},
      {"eye level to the canvas centre", nullptr, 470, none,
       [](RulerCommandTest& t) { EXPECT_EQ(t.app.rulers.eye_level_y, 100.0f); }},
      {"recentre a radial ruler", [](RulerCommandTest& t) { t.app.rulers.loaded.kind = rulers::kRulerRadial; }, 473,
       none,
       [](RulerCommandTest& t) {
         EXPECT_EQ(t.app.rulers.loaded, (RulerEntry{{200, 100, 300, 100}, rulers::kRulerRadial, true, true, false}));
       }},
      {"recentre a linear ruler", [](RulerCommandTest& t) { t.place_ruler(1, 1, 2, 3, 4); }, 473, none,
       [](RulerCommandTest& t) {
         EXPECT_EQ(t.app.rulers.loaded.geometry, (std::array<float, 4>{100, 100, 300, 100}));
       }},
      {"add a horizontal guide", nullptr, 474, [](RulerCommandTest&) { return commands::CommandPayload{std::int64_t{0}}; },
       [](RulerCommandTest& t) { EXPECT_EQ(t.app.rulers.guides, (std::vector<Guide>{{100, 0, 1}})); }},
      {"add a vertical guide", nullptr, 474, [](RulerCommandTest&) { return commands::CommandPayload{std::int64_t{1}}; },
       [](RulerCommandTest& t) { EXPECT_EQ(t.app.rulers.guides, (std::vector<Guide>{{200, 1, 1}})); }},
      {"remove all guides", two_guides, 475, none,
       [](RulerCommandTest& t) { EXPECT_TRUE(t.app.rulers.guides.empty()); }},
      {"remove the guide at an index", two_guides, 476,
       [](RulerCommandTest&) { return commands::CommandPayload{std::int64_t{0}}; },
       [](RulerCommandTest& t) { EXPECT_EQ(t.app.rulers.guides, (std::vector<Guide>{{20, 1, 0}})); }},
      {"delete the active layer's ruler", [](RulerCommandTest& t) { t.place_ruler(1, 1, 2, 3, 4); }, 477,
       [](RulerCommandTest& t) { return commands::CommandPayload{std::int64_t(t.layer_id(1))}; },
       [](RulerCommandTest& t) { EXPECT_FALSE(t.app.rulers.loaded.present); }},
      {"delete another layer's ruler",
       [](RulerCommandTest& t) { t.app.rulers.layer_rulers[t.layer_id(2)] = {{1, 2, 3, 4}, 2, true, true, true}; },
       477, [](RulerCommandTest& t) { return commands::CommandPayload{std::int64_t(t.layer_id(2))}; },
       [](RulerCommandTest& t) { EXPECT_TRUE(t.app.rulers.layer_rulers.empty()); }},
      {"hide the active layer's ruler", [](RulerCommandTest& t) { t.place_ruler(3, 5, 5, 9, 9); }, 478,
       [](RulerCommandTest& t) { return commands::CommandPayload{std::int64_t(t.layer_id(1))}; },
       [](RulerCommandTest& t) { EXPECT_FALSE(t.app.rulers.loaded.visible); }},
      {"show another layer's ruler in all layers",
       [](RulerCommandTest& t) { t.app.rulers.layer_rulers[t.layer_id(2)] = {{1, 2, 3, 4}, 1, true, true, false}; },
       479, [](RulerCommandTest& t) { return commands::CommandPayload{commands::TargetPayload{t.layer_id(2), 1.0, {}}}; },
       [](RulerCommandTest& t) { EXPECT_TRUE(t.app.rulers.layer_rulers.at(t.layer_id(2)).all_layers); }},
      {"move another layer's ruler to the active layer",
       [](RulerCommandTest& t) { t.app.rulers.layer_rulers[t.layer_id(2)] = {{1, 2, 3, 4}, 4, true, true, false}; },
       480, [](RulerCommandTest& t) { return commands::CommandPayload{std::int64_t(t.layer_id(2))}; },
       [](RulerCommandTest& t) {
         EXPECT_TRUE(t.app.rulers.layer_rulers.empty());
         EXPECT_EQ(t.app.rulers.loaded, (RulerEntry{{1, 2, 3, 4}, 4, true, true, false}));
       }},
      {"toggle one guide", two_guides, 483, [](RulerCommandTest&) { return commands::CommandPayload{std::int64_t{1}}; },
       [](RulerCommandTest& t) { EXPECT_EQ(t.app.rulers.guides[1].visible, 1); }},
  };
  for (const RecordedCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.setup) c.setup(*this);
    const document::RulerParts before = snapshot_ruler_state(app);
    const std::size_t depth = undo_depth();
    command(c.code, c.payload(*this));
    c.check(*this);
    const document::RulerParts after = snapshot_ruler_state(app);
    EXPECT_EQ(undo_depth(), depth + 1);
    ASSERT_TRUE(step(true));
    EXPECT_EQ(snapshot_ruler_state(app), before);
    ASSERT_TRUE(step(false));
    EXPECT_EQ(snapshot_ruler_state(app), after);
    c.check(*this);
  }
}

TEST_F(RulerCommandTest, CommandsThatChangeNothingRecordNothing) {
  const std::size_t depth = undo_depth();
  command(413);  // no guides
  command(476, std::int64_t{0});  // no guide at the index
  command(477, std::int64_t(layer_id(2)));  // a layer without a ruler
  command(478, std::int64_t(layer_id(1)));  // the active layer has no placed ruler
  for (int i = 0; i < 16; ++i) command(474, std::int64_t{0});
  EXPECT_EQ(undo_depth(), depth + 16);
  command(474, std::int64_t{1});  // a 17th guide is not added
  EXPECT_EQ(app.rulers.guides.size(), 16u);
  EXPECT_EQ(undo_depth(), depth + 16);
  command(454);
  command(454);  // the axis is already at the centre
  EXPECT_EQ(undo_depth(), depth + 17);
}

TEST_F(RulerCommandTest, ToggleGuidesHidesThenShowsAll) {
  app.rulers.guides = {Guide{10, 0, 1}, Guide{20, 1, 0}};
  command(413);
  EXPECT_EQ(app.rulers.guides, (std::vector<Guide>{{10, 0, 0}, {20, 1, 0}}));
  command(413);
  EXPECT_EQ(app.rulers.guides, (std::vector<Guide>{{10, 0, 1}, {20, 1, 1}}));
}

TEST_F(RulerCommandTest, SwitchesAndCountsAreClampedAndNotRecorded) {
  struct Case {
    std::uint16_t code;
    commands::CommandPayload payload;
    std::function<bool(const AppState&)> holds;
  };
  const std::vector<Case> cases = {
      {452, std::int64_t{0}, [](const AppState& a) { return a.pointer_tools.symmetry.sectors == 2; }},
      {452, std::int64_t{1}, [](const AppState& a) { return a.pointer_tools.symmetry.sectors == 2; }},
      {452, std::int64_t{100}, [](const AppState& a) { return a.pointer_tools.symmetry.sectors == 24; }},
      {452, std::int64_t{7}, [](const AppState& a) { return a.pointer_tools.symmetry.sectors == 7; }},
      {469, std::int64_t{2}, [](const AppState& a) { return a.rulers.grid_density == 2; }},
      {469, std::int64_t{30}, [](const AppState& a) { return a.rulers.grid_density == 24; }},
      {472, 1.5, [](const AppState& a) { return a.rulers.magnetism == 1.0f; }},
      {472, -0.2, [](const AppState& a) { return a.rulers.magnetism == 0.0f; }},
      {472, 0.25, [](const AppState& a) { return a.rulers.magnetism == 0.25f; }},
      {471, {}, [](const AppState& a) { return !a.rulers.snapping; }},
      {484, {}, [](const AppState& a) { return a.rulers.grid_snap; }},
      {468, {}, [](const AppState& a) { return a.rulers.perspective_grid; }},
      {453, {}, [](const AppState& a) { return a.pointer_tools.symmetry.kaleidoscope; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SetUp();
    command(c.code, c.payload);
    EXPECT_TRUE(c.holds(app));
    EXPECT_EQ(undo_depth(), 0u);
  }
}

TEST_F(RulerCommandTest, MoveToActiveLayerWaitsWhileTheActiveLayerHasARuler) {
  place_ruler(1, 1, 1, 5, 5);
  const RulerEntry other{{1, 2, 3, 4}, 2, true, true, false};
  app.rulers.layer_rulers[layer_id(2)] = other;
  command(480, std::int64_t(layer_id(2)));
  EXPECT_EQ(app.rulers.layer_rulers.at(layer_id(2)), other);
  EXPECT_EQ(app.rulers.loaded.kind, 1);
  EXPECT_EQ(undo_depth(), 0u);
}

TEST_F(RulerCommandTest, RulersFollowTheActiveLayer) {
  place_ruler(1, 10, 20, 30, 40);
  const RulerEntry l1 = app.rulers.loaded;
  activate(2);
  EXPECT_FALSE(app.rulers.loaded.present);
  EXPECT_EQ(app.rulers.loaded.kind, 0);
  EXPECT_EQ(app.rulers.layer_rulers.at(layer_id(1)), l1);
  EXPECT_FALSE(app.rulers.layer_rulers.contains(layer_id(2)));
  activate(1);
  EXPECT_EQ(app.rulers.loaded, l1);
  EXPECT_TRUE(app.rulers.layer_rulers.empty());
}

TEST_F(RulerCommandTest, SwitchingLayersRecordsAPendingDragFirst) {
  app.rulers.pending_edit = snapshot_ruler_state(app);
  place_ruler(1, 10, 20, 30, 40);
  activate(2);
  EXPECT_EQ(undo_depth(), 1u);
  EXPECT_FALSE(app.rulers.pending_edit);
  // Undo takes the ruler off layer 1 while layer 2 stays active.
  ASSERT_TRUE(step(true));
  EXPECT_FALSE(app.rulers.layer_rulers.contains(layer_id(1)));
  activate(1);
  EXPECT_FALSE(app.rulers.loaded.present);
}

TEST_F(RulerCommandTest, SavedRulersListTheActiveLayersLast) {
  place_ruler(3, 1, 1, 2, 2);
  app.rulers.layer_rulers[layer_id(2)] = {{5, 5, 6, 6}, 2, true, false, true};
  app.rulers.layer_rulers[layer_id(0)] = {{7, 7, 8, 8}, 1, true, true, false};
  const auto saved = collect_layer_rulers(app);
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved.back().first, layer_id(1));
  EXPECT_EQ(saved.back().second.kind, 3);

  // Installing them again on another active layer puts each where it was.
  activate(2);
  reset_rulers_for_document(app, saved, {Guide{3, 1, 1}});
  EXPECT_EQ(app.rulers.loaded, (RulerEntry{{5, 5, 6, 6}, 2, true, false, true}));
  EXPECT_EQ(app.rulers.layer_rulers.size(), 2u);
  EXPECT_EQ(app.rulers.guides.size(), 1u);
  EXPECT_EQ(app.rulers.owner, layer_id(2));
}

TEST_F(RulerCommandTest, ChoosingARulerToolSetsTheKindAndPlacesARuler) {
  apply_ruler_tool_choice(app, 32);  // Radial on a layer without a ruler: placed, not recorded
  EXPECT_EQ(app.rulers.loaded, (RulerEntry{{200, 100, 300, 100}, rulers::kRulerRadial, true, true, false}));
  EXPECT_EQ(undo_depth(), 0u);
  apply_ruler_tool_choice(app, 30);  // the placed ruler changes kind: one undo step
  EXPECT_EQ(app.rulers.loaded.kind, rulers::kRulerLinear);
  EXPECT_EQ(app.rulers.loaded.geometry, (std::array<float, 4>{200, 100, 300, 100}));
  EXPECT_EQ(undo_depth(), 1u);
  ASSERT_TRUE(step(true));
  EXPECT_EQ(app.rulers.loaded.kind, rulers::kRulerRadial);
}

TEST_F(RulerCommandTest, ANewDocumentStartsWithoutTheOldAids) {
  place_ruler(1, 1, 2, 3, 4);
  app.rulers.layer_rulers[layer_id(2)] = {{5, 5, 6, 6}, 2, true, true, false};
  app.rulers.guides = {Guide{3, 1, 1}};
  ASSERT_TRUE(install_new_document(app, tiles, 100, 100, std::nullopt, 96.0f).ok());
  sync_ruler_to_active_layer(app);
  EXPECT_FALSE(app.rulers.loaded.present);
  EXPECT_TRUE(app.rulers.layer_rulers.empty());
  EXPECT_TRUE(app.rulers.guides.empty());
  app.brush.worker.shut_down();
}

TEST_F(RulerCommandTest, RulersOfRemovedLayersArePruned) {
  app.rulers.layer_rulers[layer_id(2)] = {{5, 5, 6, 6}, 2, true, true, false};
  const std::uint64_t gone = layer_id(2);
  doc().layers.erase(doc().layers.begin() + 2);
  sync_ruler_to_active_layer(app);
  EXPECT_FALSE(app.rulers.layer_rulers.contains(gone));
}

}  // namespace
}  // namespace tamsel::app

namespace tamsel::app {
namespace {

// A quarter turn of the canvas (old (x, y) lands at (H - y, x)) and a
// doubling: anchors, guides, the symmetry centre, vanishing points and the
// eye level follow; a guide that lay across the canvas now lies along it.
TEST_F(RulerCommandTest, RulersGuidesAndPerspectiveFollowACanvasTransform) {
  app.rulers.loaded = RulerEntry{{10, 20, 30, 40}, rulers::kRulerLinear, true, true, false};
  app.rulers.layer_rulers[99] = RulerEntry{{0, 0, 4, 2}, rulers::kRulerRadial, true, true, false};
  app.rulers.guides = {Guide{25, rulers::kGuideAlongX, 1}, Guide{60, rulers::kGuideAlongY, 1}};
  app.rulers.eye_level_y = 50;
  app.pointer_tools.symmetry.centre = paint::Vec2{8, 6};
  app.pointer_tools.vanishing_points[0] = {true, 10, 30};
  app.pointer_tools.vanishing_points[2] = {true, 50, 70};

  paint::CanvasTransform turn;
  turn.swap_axes = true;  // (x, y) -> (y, x), then x -> 200 - x
  turn.scale_x = -1;
  turn.offset_x = 200;
  transform_ruler_geometry(app, turn);
  EXPECT_EQ(app.rulers.loaded.geometry, (std::array<float, 4>{180, 10, 160, 30}));
  EXPECT_EQ(app.rulers.layer_rulers[99].geometry, (std::array<float, 4>{200, 0, 198, 4}));
  // y = 25 becomes x = 200 - 25; x = 60 becomes y = 60.
  EXPECT_EQ(app.rulers.guides[0], (Guide{175, rulers::kGuideAlongY, 1}));
  EXPECT_EQ(app.rulers.guides[1], (Guide{60, rulers::kGuideAlongX, 1}));
  EXPECT_EQ(app.pointer_tools.symmetry.centre, (paint::Vec2{194, 8}));
  EXPECT_EQ(app.pointer_tools.vanishing_points[0].x, 170);
  EXPECT_EQ(app.pointer_tools.vanishing_points[0].y, 10);
  EXPECT_FALSE(app.pointer_tools.vanishing_points[1].set);
  EXPECT_EQ(app.rulers.eye_level_y, 30) << "the mean height of the turned vanishing points";

  paint::CanvasTransform grow;
  grow.scale_x = grow.scale_y = 2;
  grow.offset_y = 5;
  transform_ruler_geometry(app, grow);
  EXPECT_EQ(app.rulers.guides[1].position, 125);
  EXPECT_EQ(app.rulers.eye_level_y, 65);
}

}  // namespace
}  // namespace tamsel::app

namespace tamsel::app {
namespace {

// Painting on the Paper makes a layer above it: the Paper's ruler goes with
// the paint and the Paper keeps none.
TEST_F(RulerCommandTest, TheRulerMovesToTheLayerMadeForPaintOnThePaper) {
  app.rulers.loaded = RulerEntry{{1, 2, 3, 4}, rulers::kRulerLinear, true, true, false};
  app.rulers.owner = 7;
  app.rulers.layer_rulers[12] = RulerEntry{{9, 9, 9, 9}, rulers::kRulerRadial, true, true, false};
  hand_ruler_to_layer(app, 12);
  EXPECT_EQ(app.rulers.owner, std::optional<std::uint64_t>{12});
  EXPECT_EQ(app.rulers.loaded.geometry, (std::array<float, 4>{1, 2, 3, 4}));
  EXPECT_FALSE(app.rulers.layer_rulers.contains(12));
  EXPECT_FALSE(app.rulers.layer_rulers.contains(7));
}

}  // namespace
}  // namespace tamsel::app
