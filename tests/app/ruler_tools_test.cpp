// The aid tools on the canvas and the snapping of strokes to the aids. The
// view is 1:1, so the pick radius is 12 canvas pixels and the guide reach 6.

#include "app/ruler_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "ruler_test_document.h"

namespace tamsel::app {
namespace {

using platform::PointerPhase;
using rulers::Guide;

class RulerToolTest : public RulerTestDocument {
 protected:
  void pointer(PointerPhase phase, float x, float y) { ruler_tool_press(app, phase, x, y); }
  std::optional<paint::Vec2> snap(PointerPhase phase, float x, float y) {
    return snap_to_active_ruler(app, phase, {x, y});
  }
};

TEST_F(RulerToolTest, TheViewIsOneToOne) {
  EXPECT_EQ(canvas_point_of(app, 10, 20), (paint::Vec2{10, 20}));
  EXPECT_FLOAT_EQ(ruler_pick_radius(app), 12.0f);
}

struct SnapCase {
  std::string name;
  std::function<void(RulerToolTest&)> setup;
  std::vector<std::pair<paint::Vec2, std::optional<paint::Vec2>>> points;  // press, moves..., release
};

TEST_F(RulerToolTest, StrokesSnapToTheRailChosenAtTheirStart) {
  const auto ruler = [](std::uint8_t kind, float x1, float y1, float x2, float y2) {
    return [=](RulerToolTest& t) { t.place_ruler(kind, x1, y1, x2, y2); };
  };
  const std::vector<SnapCase> cases = {
      {"linear", ruler(1, 0, 0, 100, 0), {{{10, 5}, {{10, 0}}}, {{50, -20}, {{50, 0}}}, {{60, 3}, {{60, 0}}}}},
      {"parallel through the start", ruler(2, 0, 0, 0, 100),
       {{{30, 40}, {{30, 40}}}, {{35, 80}, {{30, 80}}}, {{20, 10}, {{30, 10}}}}},
      {"radial from the focus through the start", ruler(3, 100, 100, 0, 0),
       {{{200, 100}, {{200, 100}}}, {{150, 130}, {{150, 100}}}, {{150, 130}, {{150, 100}}}}},
      {"concentric through the start", ruler(4, 100, 100, 0, 0),
       {{{100, 150}, {{100, 150}}}, {{130, 140}, {{130, 140}}}, {{200, 100}, {{150, 100}}}, {{100, 100}, {{150, 100}}}}},
      {"concentric started on its centre has no rail", ruler(4, 100, 100, 0, 0),
       {{{100, 100}, {{100, 100}}}, {{130, 170}, {{130, 170}}}, {{1, 2}, {{1, 2}}}}},
      {"half magnetism lies halfway",
       [](RulerToolTest& t) {
         t.place_ruler(1, 0, 0, 100, 0);
         t.app.rulers.magnetism = 0.5f;
       },
       {{{10, 10}, {{10, 5}}}, {{40, -8}, {{40, -4}}}, {{40, -8}, {{40, -4}}}}},
      {"a hidden ruler does not snap and nothing else applies",
       [](RulerToolTest& t) {
         t.place_ruler(1, 0, 0, 100, 0);
         t.app.rulers.loaded.visible = false;
       },
       {{{10, 10}, std::nullopt}, {{20, 20}, std::nullopt}, {{20, 20}, std::nullopt}}},
      {"another layer's ruler shown in all layers",
       [](RulerToolTest& t) {
         t.app.rulers.layer_rulers[t.layer_id(2)] = {{0, 50, 10, 50}, 1, true, true, true};
       },
       {{{10, 10}, {{10, 50}}}, {{20, 90}, {{20, 50}}}, {{20, 90}, {{20, 50}}}}},
      {"a near guide holds the stroke even when it moves away",
       [](RulerToolTest& t) { t.app.rulers.guides = {Guide{50, 0, 1}, Guide{300, 1, 1}}; },
       {{{20, 53}, {{20, 50}}}, {{80, 170}, {{80, 50}}}, {{80, 170}, {{80, 50}}}}},
      {"a guide further than 6 pixels leaves the stroke free",
       [](RulerToolTest& t) { t.app.rulers.guides = {Guide{50, 0, 1}}; },
       {{{20, 57}, {{20, 57}}}, {{80, 70}, {{80, 70}}}, {{80, 70}, {{80, 70}}}}},
      {"a hidden guide does not hold the stroke",
       [](RulerToolTest& t) { t.app.rulers.guides = {Guide{50, 0, 0}}; },
       {{{20, 52}, {{20, 52}}}, {{80, 70}, {{80, 70}}}, {{80, 70}, {{80, 70}}}}},
      {"grid snap rails after 6 pixels along the larger movement",
       [](RulerToolTest& t) {
         t.app.rulers.grid_snap = true;
         t.app.shell.view.grid_spacing = 64;
       },
       {{{70, 30}, {{70, 30}}}, {{73, 32}, {{73, 32}}}, {{72, 50}, {{64, 50}}}, {{200, 190}, {{64, 190}}},
        {{200, 190}, {{64, 190}}}}},
      {"grid snap horizontal on a tie",
       [](RulerToolTest& t) {
         t.app.rulers.grid_snap = true;
         t.app.shell.view.grid_spacing = 64;
       },
       {{{10, 100}, {{10, 100}}}, {{20, 110}, {{20, 128}}}, {{20, 110}, {{20, 128}}}}},
      {"snapping off with no grid snap applies nothing",
       [](RulerToolTest& t) {
         t.place_ruler(1, 0, 0, 100, 0);
         t.app.rulers.snapping = false;
       },
       {{{10, 10}, std::nullopt}, {{20, 20}, std::nullopt}, {{20, 20}, std::nullopt}}},
  };
  for (const SnapCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.setup(*this);
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      const PointerPhase phase = i == 0 ? PointerPhase::press
                                 : i + 1 == c.points.size() ? PointerPhase::release
                                                            : PointerPhase::move;
      const auto [in, want] = c.points[i];
      const auto got = snap(phase, in.x, in.y);
      ASSERT_EQ(got.has_value(), want.has_value()) << i;
      if (got) {
        EXPECT_NEAR(got->x, want->x, 1e-4) << i;
        EXPECT_NEAR(got->y, want->y, 1e-4) << i;
      }
    }
    EXPECT_FALSE(app.rulers.rail);
    EXPECT_FALSE(app.rulers.stroke_active);
  }
}

TEST_F(RulerToolTest, RadialToolOnAnEmptySpotPlacesTheFocusAndDragsIt) {
  app.tools.active_tool = 32;
  app.rulers.loaded.kind = rulers::kRulerRadial;
  pointer(PointerPhase::press, 50, 60);
  EXPECT_TRUE(app.rulers.loaded.present);
  EXPECT_EQ(app.rulers.drag, rulers::RulerDragTarget::handle_a);
  pointer(PointerPhase::move, 70, 80);
  pointer(PointerPhase::release, 72, 81);
  EXPECT_EQ(app.rulers.loaded.geometry[0], 72.0f);
  EXPECT_EQ(app.rulers.loaded.geometry[1], 81.0f);
  EXPECT_EQ(app.rulers.drag, rulers::RulerDragTarget::none);
  EXPECT_EQ(undo_depth(), 1u);
  ASSERT_TRUE(step(true));
  EXPECT_FALSE(app.rulers.loaded.present);
}

TEST_F(RulerToolTest, LinearToolDragsTheNearerHandle) {
  app.tools.active_tool = 30;
  place_ruler(1, 100, 100, 110, 100);
  pointer(PointerPhase::press, 108, 103);  // 8.5 from A, 3.6 from B
  EXPECT_EQ(app.rulers.drag, rulers::RulerDragTarget::handle_b);
  pointer(PointerPhase::release, 150, 120);
  EXPECT_EQ(app.rulers.loaded.geometry, (std::array<float, 4>{100, 100, 150, 120}));
  // A press far from both handles starts a new ruler.
  pointer(PointerPhase::press, 300, 30);
  pointer(PointerPhase::release, 320, 40);
  EXPECT_EQ(app.rulers.loaded.geometry, (std::array<float, 4>{300, 30, 320, 40}));
  EXPECT_EQ(undo_depth(), 2u);
}

TEST_F(RulerToolTest, ADraggedGuideKeepsItsOrientation) {
  app.tools.active_tool = 30;
  app.rulers.loaded.kind = rulers::kRulerLinear;
  app.rulers.guides = {Guide{100, 1, 1}};
  pointer(PointerPhase::press, 105, 50);
  EXPECT_EQ(app.rulers.guides[0].position, 105.0f);
  pointer(PointerPhase::move, 150, 170);
  pointer(PointerPhase::release, 160, 10);
  EXPECT_EQ(app.rulers.guides, (std::vector<Guide>{{160, 1, 1}}));
  EXPECT_FALSE(app.rulers.loaded.present);
  EXPECT_EQ(undo_depth(), 1u);
  ASSERT_TRUE(step(true));
  EXPECT_EQ(app.rulers.guides, (std::vector<Guide>{{100, 1, 1}}));
}

TEST_F(RulerToolTest, PressOnTheSymmetryAxisHandleSwitchesToSymmetryAndTurnsTheAxis) {
  app.tools.active_tool = 30;
  app.rulers.loaded.kind = rulers::kRulerLinear;
  app.pointer_tools.symmetry.mode = 4;
  app.pointer_tools.symmetry.centre = paint::Vec2{200, 100};
  pointer(PointerPhase::press, 270, 100);  // the handle is at (264, 100)
  EXPECT_EQ(app.tools.active_tool, kToolSymmetry);
  EXPECT_EQ(app.rulers.symmetry_drag, rulers::SymmetryDrag::axis);
  pointer(PointerPhase::move, 200, 200);
  pointer(PointerPhase::release, 200, 200);
  EXPECT_NEAR(app.pointer_tools.symmetry.axis_angle, std::numbers::pi_v<float> / 2, 1e-6);
  EXPECT_EQ(app.pointer_tools.symmetry.centre, (paint::Vec2{200, 100}));
  EXPECT_EQ(undo_depth(), 1u);
  ASSERT_TRUE(step(true));
  EXPECT_EQ(app.pointer_tools.symmetry.axis_angle, 0.0f);
}

TEST_F(RulerToolTest, PerspectiveToolDragsAVanishingPointOrTheEyeLevel) {
  app.tools.active_tool = kToolPerspective;
  app.pointer_tools.vanishing_point_count = 2;
  app.pointer_tools.vanishing_points[0] = {true, 50, 50};
  app.pointer_tools.vanishing_points[1] = {true, 58, 50};
  app.rulers.eye_level_y = 150;
  pointer(PointerPhase::press, 56, 52);  // nearer the second point
  pointer(PointerPhase::release, 300, 20);
  EXPECT_EQ(app.pointer_tools.vanishing_points[0].x, 50.0f);
  EXPECT_EQ(app.pointer_tools.vanishing_points[1].x, 300.0f);
  pointer(PointerPhase::press, 200, 145);
  pointer(PointerPhase::release, 10, 120);
  EXPECT_EQ(app.rulers.eye_level_y, 120.0f);
  EXPECT_EQ(undo_depth(), 2u);
  ASSERT_TRUE(step(true));
  EXPECT_EQ(app.rulers.eye_level_y, 150.0f);
  ASSERT_TRUE(step(true));
  EXPECT_EQ(app.pointer_tools.vanishing_points[1].x, 58.0f);
}

}  // namespace
}  // namespace tamsel::app
