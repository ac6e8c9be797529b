// Canvas overlays in window pixels: rulers, guides, symmetry, vanishing
// points and Colorize hints, through the same view mapping as pointer input.

#include "app/canvas_overlays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tamsel::app {
namespace {

// A 200 x 100 canvas filling a 400 x 200 viewport placed at (10, 20): two
// window pixels per canvas pixel.
CanvasToScreen overlay_mapping() {
  CanvasToScreen m;
  m.canvas_width = 200;
  m.canvas_height = 100;
  m.viewport = {10, 20, 400, 200};
  return m;
}

void expect_point(const ui::ScreenPoint& got, float x, float y) {
  EXPECT_NEAR(got[0], x, 1e-3f);
  EXPECT_NEAR(got[1], y, 1e-3f);
}

TEST(CanvasOverlays, GuidesSpanTheCanvasFollowTheMirrorAndStopAtSixteen) {
  CanvasToScreen m = overlay_mapping();
  std::vector<CanvasGuide> guides(20);
  for (std::size_t i = 0; i < guides.size(); ++i) {
    guides[i] = {static_cast<float>(i), i % 2 ? kGuideVertical : kGuideHorizontal, static_cast<std::uint8_t>(i)};
  }
  guides[0].position = 10;
  ui::CanvasOverlayInputs out;
  collect_guide_overlays(guides, m, out);
  EXPECT_EQ(out.guide_count, ui::kMaxDrawnGuides);
  EXPECT_EQ(out.guides[15].flags, 15);
  expect_point(out.guides[0].start, 10, 20 + 20);  // y 10 across the whole width
  expect_point(out.guides[0].end, 410, 40);
  expect_point(out.guides[1].start, 12, 20);  // x 1 down the whole height
  expect_point(out.guides[1].end, 12, 220);

  // Mirrored vertically, the guide at y 10 lies over the row at height - 10.
  m.view.mirror_y = true;
  collect_guide_overlays(guides, m, out);
  expect_point(out.guides[0].start, 10, 20 + 2 * 90);
  EXPECT_EQ(out.guide_count, ui::kMaxDrawnGuides) << "recollecting refills the slots";
}

TEST(CanvasOverlays, RulerToDrawFollowsTheToolThenTheActiveLayerThenTheFirstFullyFlaggedRuler) {
  const CanvasToScreen m = overlay_mapping();
  CanvasAidSources aids;
  aids.active_layer_id = 9;
  aids.live_ruler = {{0, 0, 3, 4}, 1, true, false, false};
  aids.layer_rulers = {{4, {{0, 0, 1, 1}, 2, true, true, false}},  // third flag missing
                       {5, {{0, 0, 30, 40}, 3, true, true, true}},
                       {6, {{0, 0, 9, 9}, 4, true, true, true}}};
  struct Case {
    commands::ToolId tool;
    bool live_active;
    std::uint8_t kind;
  };
  const Case cases[] = {
      {kFirstRulerTool, false, 1},  // a ruler tool draws the live ruler
      {kLastRulerTool, false, 1},
      {commands::kToolBrush, true, 1},   // the active layer's shown and active ruler
      {commands::kToolBrush, false, 3},  // else the first entry with every flag set
  };
  for (const Case& c : cases) {
    aids.live_ruler.active = c.live_active;
    ui::CanvasOverlayInputs out;
    collect_ruler_overlays(aids, c.tool, m, out);
    EXPECT_EQ(out.ruler.kind, c.kind) << int(c.tool) << c.live_active;
    ASSERT_EQ(out.ruler_badges.size(), 4u);
    EXPECT_EQ(out.ruler_badges.back().layer_id, 9u);
    EXPECT_EQ(out.ruler_badges.back().active, c.live_active);
  }
  ui::CanvasOverlayInputs out;
  collect_ruler_overlays(aids, commands::kToolBrush, m, out);
  EXPECT_NEAR(out.ruler.screen_distance, 100.0f, 1e-3f);  // 50 canvas pixels at scale 2

  aids.layer_rulers.clear();
  aids.live_ruler.shown = false;  // nothing else to draw: the live state, without a badge
  out = {};
  collect_ruler_overlays(aids, commands::kToolBrush, m, out);
  EXPECT_EQ(out.ruler.kind, 1);
  EXPECT_TRUE(out.ruler_badges.empty());
}

TEST(CanvasOverlays, SymmetryAxisAndVanishingPointsMapToTheScreen) {
  const CanvasToScreen m = overlay_mapping();
  CanvasAidSources aids;
  aids.symmetry_centre = {100, 50};
  aids.symmetry_angle = static_cast<float>(M_PI / 2);
  aids.vanishing_points[1] = std::array<float, 2>{0, 100};
  ui::CanvasOverlayInputs out;
  collect_symmetry_and_vanishing_points(aids, m, out);
  expect_point(out.symmetry.centre, 210, 120);
  expect_point(out.symmetry.near_point, 210, 120 + 128);
  expect_point(out.symmetry.far_point, 210, 120 + 200);
  EXPECT_FALSE(out.vanishing_points[0].present);
  EXPECT_TRUE(out.vanishing_points[1].present);
  expect_point(out.vanishing_points[1].point, 10, 220);
}

TEST(CanvasOverlays, FrameInputsCarryTheScreenGeometryOfTheGuides) {
  const CanvasToScreen m = overlay_mapping();
  CanvasAidSources aids;
  aids.symmetry_centre = {100, 50};
  aids.symmetry_angle = static_cast<float>(M_PI / 2);
  aids.vanishing_points[1] = std::array<float, 2>{0, 100};
  aids.guides = {{10, kGuideHorizontal, 0}, {20, kGuideVertical, 0}};
  aids.live_ruler = {{0, 0, 100, 50}, 3, true, true, false};
  aids.active_layer_id = 7;
  ui::CanvasOverlayInputs overlays;
  collect_symmetry_and_vanishing_points(aids, m, overlays);
  collect_guide_overlays(aids.guides, m, overlays);
  collect_ruler_overlays(aids, kFirstRulerTool, m, overlays);
  ui::ViewPreferences view;
  view.grid_on = true;
  view.grid_spacing = 32;

  const ui::shell::CanvasFrameInputs in = canvas_frame_inputs(overlays, m, view, kFirstRulerTool);
  const std::array<std::array<float, 2>, 4> corners{{{10, 20}, {410, 20}, {410, 220}, {10, 220}}};
  for (std::size_t i = 0; i < 4; ++i) expect_point({in.canvas_corners[i].x, in.canvas_corners[i].y}, corners[i][0], corners[i][1]);
  EXPECT_EQ(in.guide_segments[0].tag, ui::shell::kGuideSegmentPresent);
  EXPECT_EQ(in.guide_segments[1].tag, ui::shell::kGuideSegmentPresent);
  EXPECT_EQ(in.guide_segments[2].tag, ui::shell::kGuideSegmentAbsent);
  EXPECT_NEAR(in.symmetry_axis[0], 0.0f, 1e-5f);
  EXPECT_NEAR(in.symmetry_axis[1], 1.0f, 1e-5f);
  EXPECT_FALSE(in.vanishing_point_1_present);
  EXPECT_EQ(in.vanishing_point_2_tag, 1u);
  EXPECT_EQ(in.ruler_kind, ui::shell::RulerKind::radial);
  EXPECT_TRUE(in.ruler_on_layer && in.ruler_visible && in.ruler_tool_active);
  expect_point({in.ruler_end.x, in.ruler_end.y}, 210, 120);
  EXPECT_TRUE(in.grid_visible);
  EXPECT_EQ(in.grid_spacing, 32u);
  EXPECT_FLOAT_EQ(in.screen_pixels_per_canvas_pixel, 2.0f);
}

TEST(CanvasOverlays, VisibleQuadIsTheCanvasAreaInCanvasPixels) {
  // The viewport at (10, 20) shows the 200 x 100 canvas at 2 window pixels
  // per canvas pixel; the canvas area is in points at 2 pixels per point.
  const CanvasToScreen m = overlay_mapping();
  const auto quad = visible_canvas_quad(m, {{5, 10}, {105, 60}}, 2.0f);
  expect_point({quad[0].x, quad[0].y}, 0, 0);
  expect_point({quad[1].x, quad[1].y}, 100, 0);
  expect_point({quad[2].x, quad[2].y}, 100, 50);
  expect_point({quad[3].x, quad[3].y}, 0, 50);
}

document::Document colorize_fixture_document() {
  document::Document doc;
  doc.layers.resize(3);
  for (std::size_t i = 0; i < 3; ++i) doc.layers[i].id = 10 + i;
  doc.active_layer = 0;  // the line art
  auto settings = std::make_unique<document::ColorizeSettings>();
  settings->source_layer_id = 10;
  settings->hints.push_back({{{0, 0}, {10, 0}}, {1, 2, 3, 255}, 4.0f});
  doc.layers[2].colorize = std::move(settings);
  return doc;
}

TEST(CanvasOverlays, ColorizeStrokesComeFromTheGoverningLayerThenThePendingStroke) {
  CanvasToScreen m = overlay_mapping();
  m.canvas_width = 200;
  m.view.scale_x = 1.0f;  // 400 window pixels for 200 canvas pixels: shown at twice its size
  document::Document doc = colorize_fixture_document();
  ColorizeToolSource tool;
  tool.color = {9, 8, 7};
  tool.width = 3;
  tool.pending_stroke = std::vector<std::array<float, 2>>{{5, 5}};

  auto strokes = collect_colorize_strokes(&doc, true, tool, m);
  ASSERT_EQ(strokes.size(), 2u);
  EXPECT_FLOAT_EQ(strokes[0].width, 8.0f) << "width 4 at twice the size";
  EXPECT_EQ(strokes[0].color, (std::array<std::uint8_t, 4>{1, 2, 3, 255}));
  EXPECT_FALSE(strokes[0].pending);
  expect_point(strokes[0].points[1], 30, 20);
  EXPECT_TRUE(strokes[1].pending);
  EXPECT_EQ(strokes[1].color, (std::array<std::uint8_t, 4>{9, 8, 7, 255}));
  EXPECT_FLOAT_EQ(strokes[1].width, 6.0f);

  tool.erase = true;
  EXPECT_EQ(collect_colorize_strokes(&doc, true, tool, m)[1].color, (std::array<std::uint8_t, 4>{}));

  // No Colorize layer takes the active layer as its line art: only the pending stroke.
  doc.active_layer = 1;
  strokes = collect_colorize_strokes(&doc, true, tool, m);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_TRUE(strokes[0].pending);
  EXPECT_TRUE(collect_colorize_strokes(&doc, false, tool, m).empty()) << "another tool";
  EXPECT_TRUE(collect_colorize_strokes(nullptr, true, tool, m).empty()) << "no document shown";

  // A degenerate view falls back to one window pixel per canvas pixel.
  m.view.scale_x = 0.0f;
  doc.active_layer = 2;
  EXPECT_FLOAT_EQ(collect_colorize_strokes(&doc, true, tool, m)[0].width, 4.0f);
}

}  // namespace
}  // namespace tamsel::app
