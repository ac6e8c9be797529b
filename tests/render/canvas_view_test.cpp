#include "render/canvas_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace tamsel::render {
namespace {

constexpr float kViewPi = std::numbers::pi_v<float>;

// The worked view: no rotation or mirror, the canvas centred on a 1000 x 800
// surface at half the surface's size.
CanvasViewState worked_canvas_view(std::uint32_t w = 400, std::uint32_t h = 300) {
  CanvasViewState s;
  s.surface_size = {1000, 800};
  s.canvas_size = {w, h};
  s.view.viewport_rect = {0, 0, 1000, 800};
  s.view.centre_ndc = {0.0f, 0.0f};
  s.view.half_extent_ndc = {0.5f, 0.5f};
  return s;
}

// A panned, non-square view on a surface whose viewport leaves panels around it.
CanvasViewState panned_canvas_view(float rotation, bool mirror_h, bool mirror_v) {
  CanvasViewState s;
  s.surface_size = {1280, 720};
  s.canvas_size = {300, 200};
  s.view.viewport_rect = {52, 64, 924, 628};
  s.view.zoom = 1.7f;
  s.view.pan_offset = {0.13f, -0.07f};
  s.view.rotation = rotation;
  s.view.mirror_horizontal = mirror_h;
  s.view.mirror_vertical = mirror_v;
  derive_canvas_view_fields(s);
  return s;
}

void expect_view_point_near(std::array<float, 2> got, std::array<float, 2> want, float tolerance) {
  EXPECT_NEAR(got[0], want[0], tolerance);
  EXPECT_NEAR(got[1], want[1], tolerance);
}

TEST(CanvasView, WorkedExampleMapsCornersToTheCentredHalfSizeRectangle) {
  const CanvasViewState s = worked_canvas_view();
  const ViewQuad canvas{{{0, 0}, {400, 0}, {400, 300}, {0, 300}}};
  const ViewQuad screen = map_canvas_quad_to_screen(canvas, s);
  const ViewQuad want{{{250, 200}, {750, 200}, {750, 600}, {250, 600}}};
  for (int i = 0; i < 4; ++i) expect_view_point_near(screen[i], want[i], 1e-3f);
  const ViewQuad back = map_screen_quad_to_canvas(want, s);
  for (int i = 0; i < 4; ++i) expect_view_point_near(back[i], canvas[i], 1e-3f);
}

TEST(CanvasView, DerivedFieldsFitTheCanvasIn96PercentOfTheViewport) {
  CanvasViewState s = worked_canvas_view();
  s.view.half_extent_ndc = {};
  derive_canvas_view_fields(s);
  // 400 x 300 inside 960 x 768: the width binds, 2.4 surface pixels per canvas pixel.
  EXPECT_NEAR(s.view.half_extent_ndc[0], 0.96f, 1e-6f);
  EXPECT_NEAR(s.view.half_extent_ndc[1], 0.9f, 1e-6f);
  EXPECT_EQ(s.view.centre_ndc, (std::array<float, 2>{0.0f, 0.0f}));
  EXPECT_NEAR(displayed_canvas_scale(s), 2.4f, 1e-5f);

  // A viewport in the surface's right half, panned and zoomed: the centre
  // follows the viewport plus the pan, the extent the zoom.
  s.view.viewport_rect = {500, 0, 500, 800};
  s.view.pan_offset = {0.1f, -0.2f};
  s.view.zoom = 2.0f;
  derive_canvas_view_fields(s);
  EXPECT_NEAR(s.view.centre_ndc[0], 0.5f + 0.1f, 1e-6f);
  EXPECT_NEAR(s.view.centre_ndc[1], -0.2f, 1e-6f);
  EXPECT_NEAR(s.view.half_extent_ndc[0], 2.0f * 480.0f / 1000.0f, 1e-6f);
}

// Must show: the round trip holds under every mirror and rotation.
TEST(CanvasView, ScreenToCanvasUndoesCanvasToScreenUnderEveryMirrorAndRotation) {
  const ViewQuad quad{{{0, 0}, {300, 0}, {217.5f, 199.25f}, {-40, 260}}};
  for (const float rotation : {0.0f, kViewPi / 2, kViewPi, -kViewPi / 2, 0.3f, -2.1f, 5.0f}) {
    for (const bool mh : {false, true}) {
      for (const bool mv : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "rotation " << rotation << " mirrors " << mh << mv);
        const CanvasViewState s = panned_canvas_view(rotation, mh, mv);
        const ViewQuad back = map_screen_quad_to_canvas(map_canvas_quad_to_screen(quad, s), s);
        for (int i = 0; i < 4; ++i) expect_view_point_near(back[i], quad[i], 2e-3f);
      }
    }
  }
}

TEST(CanvasView, MirrorsApplyInCanvasSpaceBeforeTheRotation) {
  for (const float rotation : {0.0f, 0.7f, kViewPi / 2, -2.5f}) {
    SCOPED_TRACE(rotation);
    const CanvasViewState plain = panned_canvas_view(rotation, false, false);
    const CanvasViewState mirrored_h = panned_canvas_view(rotation, true, false);
    const CanvasViewState mirrored_v = panned_canvas_view(rotation, false, true);
    expect_view_point_near(canvas_point_to_screen(mirrored_h, {0, 50}), canvas_point_to_screen(plain, {300, 50}),
                           1e-3f);
    expect_view_point_near(canvas_point_to_screen(mirrored_v, {80, 0}), canvas_point_to_screen(plain, {80, 200}),
                           1e-3f);
  }
}

TEST(CanvasView, PositiveRotationTurnsTheCanvasCounterClockwise) {
  CanvasViewState s = worked_canvas_view();
  s.view.rotation = kViewPi / 2;
  const ViewQuad screen = map_canvas_quad_to_screen({{{0, 0}, {400, 0}, {400, 300}, {0, 300}}}, s);
  // The top-right corner is now the top-left of the turned image.
  for (int i : {0, 2, 3}) {
    EXPECT_LT(screen[1][0], screen[i][0] + 1e-3f);
    EXPECT_LT(screen[1][1], screen[i][1] + 1e-3f);
  }
  // Counter-clockwise on screen (y down): the top edge now runs upwards.
  EXPECT_NEAR(screen[1][0], screen[0][0], 1e-3f);
  EXPECT_LT(screen[1][1], screen[0][1]);
}

TEST(CanvasView, TinySurfaceStillMapsToFinitePoints) {
  CanvasViewState s = worked_canvas_view();
  s.surface_size = {1, 1};
  s.view.rotation = 0.4f;
  for (const auto& p : map_canvas_quad_to_screen({{{0, 0}, {400, 0}, {400, 300}, {0, 300}}}, s)) {
    EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]));
  }
}

TEST(CanvasView, ScreenToCanvasPointIsNotClampedToTheCanvas) {
  const CanvasViewState s = worked_canvas_view();
  expect_view_point_near(screen_to_canvas_point(s, 150.0, 100.0), {-80.0f, -75.0f}, 1e-3f);
  expect_view_point_near(screen_to_canvas_point(s, 850.0, 700.0), {480.0f, 375.0f}, 1e-3f);
}

struct TestPathAnchor {
  std::array<float, 2> pos{};
  int kind = 0;
};

TEST(CanvasView, AnchorScreenPointsYieldOnePointPerAnchorInOrder) {
  const CanvasViewState s = panned_canvas_view(0.4f, true, false);
  const document::Affine2D shift{2, 0, 0, 2, 10, -5};  // scale 2, then move
  EXPECT_EQ(anchor_screen_points(std::span<const TestPathAnchor>{}, shift, s).begin(),
            anchor_screen_points(std::span<const TestPathAnchor>{}, shift, s).end());

  const std::vector<TestPathAnchor> anchors{{{0, 0}}, {{20, 30}}, {{-4, 7}}};
  std::vector<std::array<float, 2>> got;
  for (const auto p : anchor_screen_points(std::span<const TestPathAnchor>(anchors), shift, s)) got.push_back(p);
  ASSERT_EQ(got.size(), 3u);
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    const auto [x, y] = anchors[i].pos;
    expect_view_point_near(got[i], canvas_point_to_screen(s, {2 * x + 10, 2 * y - 5}), 1e-4f);
  }
}

TEST(CanvasView, SelectionToolbarTestInUiPointsWithEdgesInside) {
  const ToolbarRect rect{100, 50, 200, 80};
  const struct {
    const char* what;
    std::optional<ToolbarRect> rect;
    float ppp;
    double x, y;
    bool over;
  } cases[] = {
      {"no toolbar this frame", std::nullopt, 1, 150, 60, false},
      {"inside", rect, 1, 150, 60, true},
      {"right and bottom edges", rect, 1, 200, 80, true},
      {"left and top edges", rect, 1, 100, 50, true},
      {"just right of it", rect, 1, 200.5, 60, false},
      {"physical (200, 100) at factor 2 is (100, 50)", rect, 2, 200, 100, true},
      {"physical (150, 60) at factor 2 is (75, 30)", rect, 2, 150, 60, false},
      {"NaN", rect, 1, std::nan(""), 60, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_over_selection_toolbar(c.rect, c.ppp, c.x, c.y), c.over) << c.what;
}

TEST(CanvasFootprint, WorkedExampleAndRotationKeepTheHalfLengths) {
  CanvasViewState s = worked_canvas_view();
  EXPECT_EQ(canvas_screen_footprint(s), (CanvasFootprint{500, 400, 250, 200}));
  s.view.rotation = kViewPi / 4;
  s.view.mirror_horizontal = true;
  const CanvasFootprint f = canvas_screen_footprint(s);
  EXPECT_NEAR(f.centre_x, 500, 1e-3f);
  EXPECT_NEAR(f.centre_y, 400, 1e-3f);
  EXPECT_NEAR(f.half_width, 250, 1e-3f);
  EXPECT_NEAR(f.half_height, 200, 1e-3f);
}

TEST(CanvasFootprint, DegenerateViewFallsBackToTheViewport) {
  CanvasViewState s = worked_canvas_view();
  s.view.viewport_rect = {10, 20, 300, 400};
  s.view.half_extent_ndc = {0, 0};
  EXPECT_EQ(canvas_screen_footprint(s), (CanvasFootprint{160, 220, 250, 250}));
  s.view.half_extent_ndc = {0.5f, std::nanf("")};
  EXPECT_EQ(canvas_screen_footprint(s), (CanvasFootprint{160, 220, 250, 250}));
}

TEST(CanvasPixelPick, EdgesPickTheLastPixelAndOffCanvasPicksNothing) {
  CanvasViewState s = worked_canvas_view();  // the canvas spans (250, 200)..(750, 600)
  EXPECT_EQ(screen_point_to_canvas_pixel(s, 750, 600), (document::CanvasPixel{399, 299}));
  EXPECT_EQ(screen_point_to_canvas_pixel(s, 250, 200), (document::CanvasPixel{0, 0}));
  EXPECT_EQ(screen_point_to_canvas_pixel(s, 249, 300), std::nullopt);
  EXPECT_EQ(screen_point_to_canvas_pixel(s, 500, 601), std::nullopt);
  EXPECT_EQ(screen_point_to_canvas_pixel(s, std::nan(""), 300), std::nullopt);
  s.view.mirror_horizontal = true;
  EXPECT_EQ(screen_point_to_canvas_pixel(s, 250, 300)->x, 399u);
}

// Must show: the footprint and the pixel pick agree with the view. Every pixel
// centre mapped to the screen picks that pixel back, and the footprint's
// centre and half-lengths are where the view puts the canvas.
TEST(CanvasPixelPick, PickAndFootprintAgreeWithTheViewUnderEveryMirrorAndRotation) {
  for (const float rotation : {0.0f, kViewPi / 2, 2.2f, -0.9f}) {
    for (const bool mh : {false, true}) {
      for (const bool mv : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "rotation " << rotation << " mirrors " << mh << mv);
        const CanvasViewState s = panned_canvas_view(rotation, mh, mv);
        for (std::uint32_t y = 0; y < 200; y += 13) {
          for (std::uint32_t x = 0; x < 300; x += 17) {
            const auto p = canvas_point_to_screen(s, {x + 0.5f, y + 0.5f});
            EXPECT_EQ(screen_point_to_canvas_pixel(s, p[0], p[1]), (document::CanvasPixel{x, y}));
          }
        }
        const CanvasFootprint f = canvas_screen_footprint(s);
        expect_view_point_near({f.centre_x, f.centre_y}, canvas_point_to_screen(s, {150, 100}), 1e-2f);
        const auto tl = canvas_point_to_screen(s, {0, 0}), tr = canvas_point_to_screen(s, {300, 0}),
                   bl = canvas_point_to_screen(s, {0, 200});
        EXPECT_NEAR(2 * f.half_width, std::hypot(tr[0] - tl[0], tr[1] - tl[1]), 1e-2f);
        EXPECT_NEAR(2 * f.half_height, std::hypot(bl[0] - tl[0], bl[1] - tl[1]), 1e-2f);
        EXPECT_NEAR(f.half_width, s.view.half_extent_ndc[0] * 1280 / 2, 1e-2f);
      }
    }
  }
}

}  // namespace
}  // namespace tamsel::render
