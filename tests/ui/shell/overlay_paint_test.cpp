// The canvas overlays as recorded shapes: what each guide, gesture and
// pointer overlay paints for the cases where a wrong count, order, size or
// colour would show on the canvas.

#include <gtest/gtest.h>

#include <cmath>

#include "overlay_recording.h"
#include "ui/shell/overlay_paint.h"

namespace tamsel::ui::shell {
namespace {

const Rect kArea{{0, 0}, {800, 600}};

std::array<OverlayPoint, 4> quad(float x0, float y0, float x1, float y1) {
  return {OverlayPoint{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

std::size_t count_width(const std::vector<RecordedShape>& shapes, float width) {
  std::size_t n = 0;
  for (const auto& s : shapes) n += s.width == width ? 1 : 0;
  return n;
}

std::vector<float> radii(const std::vector<RecordedShape>& shapes) {
  std::vector<float> out;
  for (const auto& s : shapes) out.push_back(s.radius);
  return out;
}

// ---- grid

struct GridCase {
  const char* name;
  std::uint32_t width, height, spacing;
  std::array<OverlayPoint, 4> corners;
  std::size_t expected_grid_lines;
};

TEST(OverlayGuides, GridLinesFollowTheStepAndVanishBelowTwoPoints) {
  const GridCase cases[] = {
      {"step 25 over 100 x 50 draws t = 0..W inclusive", 100, 50, 25, quad(0, 0, 200, 100), 5 + 3},
      {"step 0 counts as 1 canvas pixel", 100, 50, 0, quad(0, 0, 200, 100), 101 + 51},
      {"1.5 points per step shows no line", 100, 50, 1, quad(0, 0, 150, 75), 0},
  };
  for (const auto& c : cases) {
    CanvasFrameInputs in;
    in.grid_visible = true;
    in.canvas_width = c.width;
    in.canvas_height = c.height;
    in.grid_spacing = c.spacing;
    in.canvas_corners = c.corners;
    RecordingOverlayShapes rec;
    paint_canvas_guides(rec, in, kArea, 1.0f, default_theme_palette());
    const auto segments = rec.of_kind("segment");
    EXPECT_EQ(count_width(segments, 1.0f), 4u) << c.name << ": the canvas outline is always drawn";
    EXPECT_EQ(count_width(segments, 0.8f), c.expected_grid_lines) << c.name;
  }
  // The last vertical line of an exact multiple lies on the right edge.
  CanvasFrameInputs in;
  in.grid_visible = true;
  in.canvas_width = 100;
  in.canvas_height = 50;
  in.grid_spacing = 25;
  in.canvas_corners = quad(0, 0, 200, 100);
  RecordingOverlayShapes rec;
  paint_canvas_guides(rec, in, kArea, 1.0f, default_theme_palette());
  const auto segments = rec.of_kind("segment");
  const RecordedShape& last_vertical = segments[4 + 4];
  EXPECT_EQ(last_vertical.points[0], (Pos2{200, 0}));
  EXPECT_EQ(last_vertical.points[1], (Pos2{200, 100}));
}

TEST(OverlayGuides, FineGridOnAHugeCanvasOnlyVisitsTheLinesOnScreen) {
  // 16384 lines each way at 4 points per step would be 32k segments; only
  // the ones crossing the 400 x 300 clip may be drawn. A canvas size from
  // outside (u32 max) must not turn the loop into a freeze either.
  for (const std::uint32_t side : {16384u, 0xFFFFFFFFu}) {
    CanvasFrameInputs in;
    in.grid_visible = true;
    in.canvas_width = side;
    in.canvas_height = side;
    in.grid_spacing = 1;
    const float extent = static_cast<float>(side) * 4.0f;
    in.canvas_corners = quad(-1000, -1000, -1000 + extent, -1000 + extent);
    RecordingOverlayShapes rec({{0, 0}, {400, 300}});
    paint_canvas_guides(rec, in, {{0, 0}, {400, 300}}, 1.0f, default_theme_palette());
    const std::size_t lines = count_width(rec.of_kind("segment"), 0.8f);
    EXPECT_GE(lines, 100u + 75u) << side;
    EXPECT_LE(lines, 100u + 75u + 8u) << side;
  }
}

// ---- symmetry, perspective

TEST(OverlayGuides, RadialSymmetryHasAtLeastTwoSpokesAndMirrorsDrawThePerpendicularFirst) {
  for (const std::uint32_t segments : {0u, 1u, 2u}) {
    CanvasFrameInputs in;
    in.symmetry_visible = true;
    in.symmetry_kind = SymmetryKind::radial;
    in.symmetry_segments = segments;
    in.symmetry_centre = {400, 300};
    RecordingOverlayShapes rec;
    paint_canvas_guides(rec, in, kArea, 1.0f, default_theme_palette());
    const auto spokes = rec.of_kind("segment");
    ASSERT_EQ(spokes.size(), 2u) << segments;
    // Opposite spokes coincide: one line through the centre.
    EXPECT_NEAR(spokes[0].points[0].x, spokes[1].points[1].x, 1e-3);
    EXPECT_NEAR(spokes[0].points[0].y, spokes[1].points[1].y, 1e-3);
    EXPECT_EQ(radii(rec.of_kind("circle_filled")), std::vector<float>{3.5f});
  }
  CanvasFrameInputs in;
  in.symmetry_visible = true;
  in.symmetry_kind = SymmetryKind::both;
  in.symmetry_editing = true;
  in.symmetry_centre = {100, 100};
  in.symmetry_handle = {150, 100};
  RecordingOverlayShapes rec;
  paint_canvas_guides(rec, in, kArea, 1.0f, default_theme_palette());
  const auto lines = rec.of_kind("segment");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].points[0].x, lines[0].points[1].x) << "the axis (1, 0) mirrors across a vertical line first";
  EXPECT_EQ(lines[1].points[0].y, lines[1].points[1].y);
  EXPECT_EQ(lines[2].points[1], (Pos2{150, 100})) << "the rotation handle's link";
  EXPECT_EQ(radii(rec.of_kind("circle_filled")), (std::vector<float>{4.0f, 5.0f}));
}

TEST(OverlayGuides, PerspectiveLineCountsHorizonAndIgnoredPoints) {
  struct Case {
    const char* name;
    std::uint8_t mode;
    bool custom;
    std::uint32_t count;
    OverlayPoint horizon_end;
    std::size_t fan_lines;
    std::size_t horizon_lines;
    std::size_t handles;
  };
  const Case cases[] = {
      {"custom count 1 gives 2 lines", 1, true, 1, {300, 100}, 2, 1, 1},
      {"default count is 6 whatever is stored", 1, false, 40, {300, 100}, 6, 1, 1},
      {"a coincident horizon draws no line but the points", 1, false, 0, {100, 100}, 6, 0, 1},
      {"two points with mode 2", 2, true, 3, {300, 100}, 6, 1, 2},
  };
  for (const auto& c : cases) {
    CanvasFrameInputs in;
    in.perspective_visible = true;
    in.perspective_points = c.mode;
    in.perspective_custom_count = c.custom;
    in.perspective_line_count = c.count;
    in.horizon_start = {100, 100};
    in.horizon_end = c.horizon_end;
    in.vanishing_point_1_present = true;
    in.vanishing_point_1 = {50, 50};
    in.vanishing_point_2_tag = 1;  // ignored in mode 1
    in.vanishing_point_2 = {700, 50};
    RecordingOverlayShapes rec;
    paint_canvas_guides(rec, in, kArea, 1.0f, default_theme_palette());
    const auto lines = rec.of_kind("segment");
    EXPECT_EQ(count_width(lines, 0.9f), c.fan_lines) << c.name;
    EXPECT_EQ(count_width(lines, 1.0f), c.horizon_lines) << c.name;
    EXPECT_EQ(rec.of_kind("circle_filled").size(), c.handles) << c.name;
  }
}

// ---- ruler and guide segments

TEST(OverlayGuides, RulerOverlayAndGuideSegmentsFollowTheSwitches) {
  struct Case {
    const char* name;
    bool plain, on_layer, tool_active, handles_wanted, segment;
    RulerKind kind;
    std::size_t ruler_lines;      // 1.3 wide
    std::size_t segment_lines;    // 1.0 wide
    std::vector<float> handles;   // radii in order
  };
  const Case cases[] = {
      {"plain guides never show handles", true, true, true, true, true, RulerKind::linear, 0, 1, {}},
      {"a layer ruler shows with handles wanted", false, true, false, true, true, RulerKind::linear, 1, 1,
       {3.5f, 3.5f, 3.0f}},
      {"the ruler tool enlarges the handles", false, true, true, false, false, RulerKind::linear, 1, 0, {5.0f, 5.0f}},
      {"segments alone show with handles wanted", false, false, false, true, true, RulerKind::none, 0, 1, {3.0f}},
      {"handles wanted without segments or ruler", false, false, false, true, false, RulerKind::none, 0, 0, {}},
      {"a layer ruler without tool or wish", false, true, false, false, true, RulerKind::linear, 0, 0, {}},
  };
  for (const auto& c : cases) {
    CanvasFrameInputs in;
    in.guides_plain = c.plain;
    in.ruler_on_layer = c.on_layer;
    in.ruler_tool_active = c.tool_active;
    in.ruler_handles_wanted = c.handles_wanted;
    in.ruler_visible = true;
    in.ruler_kind = c.kind;
    in.ruler_start = {100, 100};
    in.ruler_end = {200, 150};
    if (c.segment) in.guide_segments[3] = {10, 20, 30, 20, kGuideSegmentPresent};
    RecordingOverlayShapes rec;
    paint_canvas_guides(rec, in, kArea, 1.0f, default_theme_palette());
    const auto lines = rec.of_kind("segment");
    EXPECT_EQ(count_width(lines, 1.3f), c.ruler_lines) << c.name;
    EXPECT_EQ(count_width(lines, 1.0f), c.segment_lines) << c.name;
    EXPECT_EQ(radii(rec.of_kind("circle_filled")), c.handles) << c.name;
  }
}

TEST(OverlayGuides, DegenerateAndTinyRulers) {
  CanvasFrameInputs in;
  in.ruler_on_layer = true;
  in.ruler_visible = true;
  in.ruler_tool_active = true;
  in.ruler_kind = RulerKind::linear;
  in.ruler_start = in.ruler_end = {100, 100};
  RecordingOverlayShapes linear;
  paint_canvas_guides(linear, in, kArea, 1.0f, default_theme_palette());
  EXPECT_TRUE(linear.of_kind("segment").empty()) << "coincident points: no line";
  EXPECT_EQ(linear.of_kind("circle_filled").size(), 2u);

  // Concentric on a 10 x 10 canvas: the step is 8 canvas pixels at least.
  in.ruler_kind = RulerKind::concentric;
  in.canvas_width = in.canvas_height = 10;
  for (const float magnification : {0.2f, 1.0f}) {
    in.screen_pixels_per_canvas_pixel = magnification;
    RecordingOverlayShapes rec;
    paint_canvas_guides(rec, in, kArea, 1.0f, default_theme_palette());
    std::vector<float> ring_radii;
    for (const auto& s : rec.of_kind("circle_stroke")) {
      if (s.width == 0.9f) ring_radii.push_back(s.radius);
    }
    if (magnification < 1.0f) {
      EXPECT_TRUE(ring_radii.empty()) << "1.6 points per step draws only the centre handle";
    } else {
      EXPECT_EQ(ring_radii, (std::vector<float>{8, 16, 24, 32, 40, 48, 56, 64}));
    }
    EXPECT_EQ(rec.of_kind("circle_filled").size(), 1u);
  }
}

// ---- outline view

TEST(OverlayOutlineView, LimitNoticeEmptyListAndShortPaths) {
  VectorOverlayFrame off;
  RecordingOverlayShapes none;
  paint_outline_view(none, off, kArea, 1.0f, default_theme_palette());
  EXPECT_TRUE(none.shapes.empty()) << "the view is off";

  VectorOverlayFrame limit;
  limit.outline_view_paths = std::vector<OutlineViewPath>{{{{0, 0}, {10, 10}}, false}};
  limit.outline_view_limit_reached = true;
  RecordingOverlayShapes lim;
  paint_outline_view(lim, limit, {{100, 50}, {800, 600}}, 1.0f, default_theme_palette());
  ASSERT_EQ(lim.shapes.size(), 2u) << "only the notice: no paper, no outline";
  EXPECT_EQ(lim.shapes[1].text, "Graphic outline limit reached. Reduce visible content.");
  EXPECT_EQ(lim.shapes[0].points[0], (Pos2{107, 59}));
  const float width = 7.0f * static_cast<float>(lim.shapes[1].text.size());
  EXPECT_EQ(lim.shapes[0].points[1], (Pos2{107 + width + 10, 59 + 12 + 6}));
  EXPECT_EQ(lim.shapes[1].points[0], (Pos2{112, 62}));

  VectorOverlayFrame empty;
  empty.outline_view_paths = std::vector<OutlineViewPath>{};
  empty.outline_view_paper = quad(0, 0, 100, 100);
  RecordingOverlayShapes paper;
  paint_outline_view(paper, empty, kArea, 1.0f, default_theme_palette());
  ASSERT_EQ(paper.shapes.size(), 3u) << "paper and notice even with nothing visible";
  EXPECT_EQ(paper.shapes[0].kind, "polygon");
  EXPECT_EQ(paper.shapes[2].text, "Graphic Outlines | Raster content hidden in this view");

  VectorOverlayFrame paths = empty;
  paths.outline_view_paths = std::vector<OutlineViewPath>{
      {{{5, 5}}, false}, {{{0, 0}, {4, 8}, {8, 0}}, true}, {{{5000, 5000}, {5100, 5100}}, false}};
  RecordingOverlayShapes rec;
  paint_outline_view(rec, paths, kArea, 2.0f, default_theme_palette());
  const auto outlines = rec.of_kind("polyline");
  ASSERT_EQ(outlines.size(), 1u) << "a one-point path draws nothing, nor one off screen";
  EXPECT_EQ(outlines[0].colour, default_theme_palette().accent);
  EXPECT_EQ(outlines[0].points[1], (Pos2{2, 4})) << "physical pixels over 2 pixels per point";
}

// ---- crop

TEST(OverlayCrop, SkewedThirdsHandlesAndTheHiddenBox) {
  CropOverlay crop;
  crop.corners = {OverlayPoint{0, 0}, {90, 0}, {120, 60}, {30, 60}};
  RecordingOverlayShapes hidden;
  paint_crop_box(hidden, crop, 1.0f);
  EXPECT_TRUE(hidden.shapes.empty());

  crop.present = true;
  RecordingOverlayShapes rec;
  paint_crop_box(rec, crop, 1.0f);
  const auto thirds = [&] {
    std::vector<RecordedShape> out;
    for (const auto& s : rec.of_kind("segment")) {
      if (s.width == 1.0f) out.push_back(s);
    }
    return out;
  }();
  ASSERT_EQ(thirds.size(), 4u);
  // Between matching points of opposite edges, not screen-aligned.
  EXPECT_NEAR(thirds[0].points[0].x, 30, 1e-4);
  EXPECT_NEAR(thirds[0].points[1].x, 60, 1e-4);
  EXPECT_NEAR(thirds[0].points[1].y, 60, 1e-4);
  EXPECT_EQ(rec.of_kind("rect_filled").size(), 8u);

  crop.corners[0] = {200, 100};
  RecordingOverlayShapes hi_dpi;
  paint_crop_box(hi_dpi, crop, 2.0f);
  const auto first_handle = hi_dpi.of_kind("rect_filled")[0];
  EXPECT_EQ(first_handle.points[0], (Pos2{95.5f, 45.5f}));
  EXPECT_EQ(first_handle.points[1], (Pos2{104.5f, 54.5f}));
}

TEST(OverlayCrop, ToolbarStaysInsideTheWindow) {
  struct Case {
    const char* name;
    Rect screen;
    std::array<OverlayPoint, 4> corners;
    Pos2 expected;
  };
  const Rect window{{0, 0}, {800, 600}};
  const Case cases[] = {
      {"hangs 14 below the bottom edge's middle", window, quad(100, 100, 300, 200), {200, 214}},
      {"a box below the window", window, quad(100, 100, 300, 900), {200, 576}},
      {"a box far to the left", window, quad(-500, 100, -300, 200), {40, 214}},
      {"a box far to the right", window, quad(900, 100, 1300, 200), {760, 214}},
      {"a window too small for both bounds", {{0, 0}, {60, 50}}, quad(100, 100, 300, 200), {40, 40}},
  };
  for (const auto& c : cases) {
    CropOverlay crop{true, c.corners};
    EXPECT_EQ(crop_toolbar_position(crop, c.screen, 1.0f), c.expected) << c.name;
  }
}

// ---- editing gestures

TEST(OverlayEditing, VerticesAndLassoClosing) {
  struct Case {
    std::size_t points;
    std::size_t vertex_segments;
  };
  for (const Case c : {Case{1, 0}, Case{2, 1}, Case{3, 0}}) {
    CanvasOverlayFrame f;
    for (std::size_t i = 0; i < c.points; ++i) f.edit.vertex_points.push_back({10.0f * static_cast<float>(i), 0});
    RecordingOverlayShapes rec;
    paint_canvas_editing(rec, f, kArea, 1.0f, default_theme_palette());
    EXPECT_EQ(rec.of_kind("segment").size(), c.vertex_segments) << c.points;
    std::vector<float> expected(c.points, 4.0f);
    expected[0] = 6.0f;
    EXPECT_EQ(radii(rec.of_kind("circle_filled")), expected) << c.points;
  }
  for (const std::size_t n : {2u, 3u}) {
    CanvasOverlayFrame f;
    f.edit.lasso_path = {{0, 0}, {100, 0}, {100, 100}};
    f.edit.lasso_path.resize(n);
    RecordingOverlayShapes rec;
    paint_canvas_editing(rec, f, kArea, 1.0f, default_theme_palette());
    EXPECT_EQ(rec.of_kind("polyline").size(), 2u);
    const auto dashes = rec.of_kind("segment");
    if (n == 2) {
      EXPECT_TRUE(dashes.empty()) << "two points have no closing segment";
    } else {
      // 141 points of closing edge in 4-on-4-off dashes, shadow then white.
      ASSERT_EQ(dashes.size(), 2u * 18u);
      EXPECT_EQ(dashes.front().width, 2.5f);
      EXPECT_EQ(dashes.back().width, 1.0f);
      EXPECT_NEAR((dashes[0].points[1] - dashes[0].points[0]).length(), 4.0f, 1e-4);
    }
  }
}

TEST(OverlayEditing, PathPreviewAndTaperedLineWidthsHaveTheirMinimums) {
  CanvasOverlayFrame f;
  f.edit.path_previews.push_back({{{0, 0}, {10, 0}, {20, 0}}, {}, false, 0.5f, false});
  f.edit.line_preview = LinePreview{{0, 100}, {100, 100}, 1.0f, {255, 0, 0}};
  RecordingOverlayShapes rec;
  paint_canvas_editing(rec, f, kArea, 1.0f, default_theme_palette());
  const auto strokes = rec.of_kind("polyline");
  ASSERT_EQ(strokes.size(), 2u);
  EXPECT_EQ(strokes[0].width, 3.5f) << "shadow";
  EXPECT_EQ(strokes[1].width, 1.5f) << "minimum width";
  const auto segments = rec.of_kind("segment");
  ASSERT_EQ(segments.size(), 1u + 3u) << "one dash over the first of two segments, three taper pieces";
  EXPECT_EQ(segments[0].width, 1.0f);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(segments[i].width, 1.0f) << i;
  EXPECT_EQ(segments[2].points[0], (Pos2{50, 100}));
  EXPECT_EQ(segments[3].points[0], (Pos2{80, 100}));
}

TEST(OverlayEditing, MeshGridDrawsOnlyWhenItsShapeHolds) {
  struct Case {
    const char* name;
    std::size_t points;
    std::uint64_t columns, rows;
    std::size_t segments;
  };
  const Case cases[] = {
      {"3 x 2", 6, 3, 2, 4 + 3},
      {"count differs from columns x rows", 5, 3, 2, 0},
      {"a product that wraps to the point count", 0, 1ull << 32, 1ull << 32, 0},
      {"no rows", 3, 3, 0, 0},
  };
  for (const auto& c : cases) {
    CanvasOverlayFrame f;
    MeshGrid mesh;
    for (std::size_t i = 0; i < c.points; ++i) mesh.points.push_back({static_cast<float>(i), 0});
    mesh.columns = c.columns;
    mesh.rows = c.rows;
    f.edit.mesh_grid = mesh;
    RecordingOverlayShapes rec;
    paint_canvas_editing(rec, f, kArea, 1.0f, default_theme_palette());
    EXPECT_EQ(rec.of_kind("segment").size(), c.segments) << c.name;
    EXPECT_EQ(rec.of_kind("circle_filled").size(), c.segments ? c.points : 0) << c.name;
  }
}

TEST(OverlayEditing, TransformFrameLinksTheFirstNearestMidpointAndTheDirectedBar) {
  CanvasOverlayFrame f;
  f.edit.directed_frame_box = DirectedFrameBox{quad(0, 0, 100, 100), {50, 50}, {200, 200}, 0.0f};
  RecordingOverlayShapes rec;
  paint_canvas_editing(rec, f, kArea, 1.0f, default_theme_palette());
  const auto segments = rec.of_kind("segment");
  ASSERT_EQ(segments.size(), 5u);
  EXPECT_EQ(segments[4].points[0], (Pos2{50, 0})) << "all four midpoints tie: edge 1-2 wins";
  const auto bar = rec.of_kind("polygon");
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(bar[0].points, (std::vector<Pos2>{{197.5f, 191}, {202.5f, 191}, {202.5f, 209}, {197.5f, 209}}));
}

// ---- pointer feedback

TEST(OverlayPointer, BrushOutlineCrossArmsAndTheLoupeHidingIt) {
  struct Case {
    float radius;
    float circle;
    float arm;
  };
  for (const Case c : {Case{0.3f, 1.0f, 2.0f}, Case{50.0f, 50.0f, 4.0f}}) {
    CanvasOverlayFrame f;
    f.pointer.cursor = {CanvasCursorKind::outline, 1, {100, 100}, c.radius};
    RecordingOverlayShapes rec;
    paint_canvas_editing(rec, f, kArea, 1.0f, default_theme_palette());
    const auto circles = rec.of_kind("circle_stroke");
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_EQ(circles[0].radius, c.circle);
    const auto cross = rec.of_kind("segment");
    ASSERT_EQ(cross.size(), 4u);
    EXPECT_EQ(cross[0].points[1], (Pos2{100 + c.arm, 100})) << c.radius;
  }
  for (const std::size_t bytes : {kLoupeSampleBytes, kLoupeSampleBytes - 1}) {
    CanvasOverlayFrame f;
    f.pointer.cursor = {CanvasCursorKind::outline, 0, {100, 100}, 10};
    f.pointer.color_loupe = ColorLoupe{std::vector<std::uint8_t>(bytes, 200), {400, 300}};
    RecordingOverlayShapes rec;
    paint_canvas_editing(rec, f, kArea, 1.0f, default_theme_palette());
    const auto cells = rec.of_kind("rect_filled");
    EXPECT_EQ(cells.size(), bytes == kLoupeSampleBytes ? 81u : 0u) << "a sample list of any other length shows nothing";
    for (const auto& s : rec.of_kind("circle_stroke")) EXPECT_NE(s.radius, 10.0f) << "no brush outline under the loupe";
  }
}

TEST(OverlayPointer, LoupePlacement) {
  struct Case {
    const char* name;
    Rect screen;
    OverlayPoint pointer;
    float ppp;
    std::optional<LoupePlacement> expected;
  };
  const Case cases[] = {
      {"above the pointer", {{0, 0}, {800, 600}}, {400, 300}, 1.0f, LoupePlacement{{400, 228}, 42}},
      {"no room above: 72 below", {{0, 0}, {800, 600}}, {400, 40}, 1.0f, LoupePlacement{{400, 112}, 42}},
      {"120 high keeps R 42", {{0, 0}, {800, 120}}, {400, 60}, 1.0f, LoupePlacement{{400, 70}, 42}},
      {"60 high gives R 22", {{0, 0}, {800, 60}}, {400, 30}, 1.0f, LoupePlacement{{400, 30}, 22}},
      {"kept inside on the left", {{0, 0}, {800, 600}}, {0, 300}, 1.0f, LoupePlacement{{50, 228}, 42}},
      {"physical pixels", {{0, 0}, {800, 600}}, {800, 600}, 2.0f, LoupePlacement{{400, 228}, 42}},
      {"too small a window", {{0, 0}, {800, 39}}, {400, 20}, 1.0f, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = color_loupe_placement(c.screen, c.pointer, c.ppp);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->centre, c.expected->centre) << c.name;
    EXPECT_EQ(got->radius, c.expected->radius) << c.name;
  }
}

}  // namespace
}  // namespace tamsel::ui::shell
