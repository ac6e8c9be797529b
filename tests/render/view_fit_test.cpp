// The canvas view as the window shows it: the fitted size, the quad the
// window draws (it must lie where pointer input maps), zooming about a point
// with its limits, and a resized viewport keeping zoom and aspect.

#include "render/view_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tamsel::render {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A quad vertex in window pixels.
std::array<float, 2> window_point(const QuadVertex& q, float sw, float sh) {
  return {(q.position[0] + 1.0f) * 0.5f * sw, (1.0f - q.position[1]) * 0.5f * sh};
}

// The canvas point under a window point, as pointer input maps it.
std::array<double, 2> canvas_under(const document::CanvasView& view, std::uint32_t cw, std::uint32_t ch,
                                   const std::array<float, 4>& viewport, double x, double y) {
  return document::view_point_to_canvas(view, view_viewport_side(viewport[2]), view_viewport_side(viewport[3]), cw,
                                        ch, x - viewport[0], y - viewport[1]);
}

TEST(ViewFit, FittedSizeAndQuadInTheViewport) {
  // A square canvas in a wide area is fitted by height: 480 x 480 pixels.
  const std::array<float, 2> fit = fitted_view_scale(1000, 1000, {0, 0, 1000, 500});
  EXPECT_FLOAT_EQ(fit[0] * 1000.0f, 480.0f);
  EXPECT_FLOAT_EQ(fit[1] * 500.0f, 480.0f);

  // 400 x 300 in an 800 x 600 viewport at (100, 50) of a 1000 x 700 window:
  // 768 x 576 pixels, centred in the viewport.
  const std::array<float, 4> viewport{100, 50, 800, 600};
  document::CanvasView view = fitted_canvas_view(400, 300, viewport);
  EXPECT_FLOAT_EQ(view_zoom(view, 400, 300, viewport), 1.0f);
  struct Case {
    bool mirror_x;
    float rotation;
    // Window pixels of the vertices: the image's lower left, lower right,
    // upper right and upper left.
    std::array<std::array<float, 2>, 4> expected;
  };
  const Case cases[] = {
      {false, 0.0f, {{{116, 638}, {884, 638}, {884, 62}, {116, 62}}}},
      // Mirrored: the image's left edge is drawn on the right.
      {true, 0.0f, {{{884, 638}, {116, 638}, {116, 62}, {884, 62}}}},
      // A quarter turn counter-clockwise about the viewport's centre (500, 350).
      {false, kPi / 2, {{{788, 734}, {788, -34}, {212, -34}, {212, 734}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    view.mirror_x = c.mirror_x;
    view.rotation = c.rotation;
    const auto quad = view_display_quad(view, viewport, 1000, 700);
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
      const auto p = window_point(quad[i], 1000, 700);
      EXPECT_NEAR(p[0], c.expected[i][0], 1e-3) << i;
      EXPECT_NEAR(p[1], c.expected[i][1], 1e-3) << i;
      EXPECT_EQ(quad[i].uv[0], uv[i][0]);
      EXPECT_EQ(quad[i].uv[1], uv[i][1]);
    }
  }
}

// Zooming about a point leaves the canvas point under it where it was, under
// every rotation and mirror, and the drawn quad follows the same view.
TEST(ViewFit, ZoomAboutAPointKeepsTheCanvasPointUnderIt) {
  const std::array<float, 4> viewport{56, 64, 920, 508};
  for (const float rotation : {0.0f, 0.7f, -kPi / 2}) {
    for (const bool mirror : {false, true}) {
      for (const float factor : {1.12f, 0.5f, 3.0f}) {
        SCOPED_TRACE(::testing::Message() << rotation << " " << mirror << " " << factor);
        document::CanvasView view = fitted_canvas_view(600, 300, viewport);
        view.rotation = rotation;
        view.mirror_x = mirror;
        view.mirror_y = !mirror;
        view.pan_x = 0.1f;
        const double x = 400.5, y = 250.25;
        const auto before = canvas_under(view, 600, 300, viewport, x, y);
        ASSERT_TRUE(zoom_canvas_view_at_point(view, 600, 300, viewport, factor, x, y));
        EXPECT_NEAR(view_zoom(view, 600, 300, viewport), factor, 1e-5);
        const auto after = canvas_under(view, 600, 300, viewport, x, y);
        EXPECT_NEAR(after[0], before[0], 1e-3);
        EXPECT_NEAR(after[1], before[1], 1e-3);
        // The canvas's top-left corner is drawn where input maps it.
        const auto quad = view_display_quad(view, viewport, 1280, 600);
        const auto drawn = window_point(quad[3], 1280, 600);
        const auto corner = canvas_under(view, 600, 300, viewport, drawn[0], drawn[1]);
        EXPECT_NEAR(corner[0], 0.0, 1e-2);
        EXPECT_NEAR(corner[1], 0.0, 1e-2);
      }
    }
  }
}

// Window pixels per canvas pixel of a view.
float shown_scale(const document::CanvasView& view, std::uint32_t cw, const std::array<float, 4>& viewport) {
  return view.scale_x * viewport[2] / static_cast<float>(cw);
}

TEST(ViewFit, ZoomLimits) {
  const std::array<float, 4> viewport{0, 0, 1000, 800};
  // Repeated zooming in stops where a canvas pixel covers 64 window pixels,
  // zooming out where it covers 0.02.
  document::CanvasView view = fitted_canvas_view(1000, 1000, viewport);
  while (zoom_canvas_view_at_point(view, 1000, 1000, viewport, 1.25f, 300, 200)) {
  }
  EXPECT_NEAR(shown_scale(view, 1000, viewport), 64.0f, 1e-3);
  while (zoom_canvas_view_at_point(view, 1000, 1000, viewport, 0.8f, 300, 200)) {
  }
  EXPECT_NEAR(shown_scale(view, 1000, viewport), 0.02f, 1e-6);

  // Fitting stays reachable: a 2 x 2 canvas fitted already shows a pixel far
  // larger than 64 window pixels, so zooming in changes nothing, and a huge
  // canvas fitted shows one far smaller than 0.02, so zooming out changes nothing.
  document::CanvasView tiny = fitted_canvas_view(2, 2, viewport);
  EXPECT_FALSE(zoom_canvas_view_at_point(tiny, 2, 2, viewport, 1.25f, 500, 400));
  EXPECT_TRUE(zoom_canvas_view_at_point(tiny, 2, 2, viewport, 0.8f, 500, 400));
  document::CanvasView huge = fitted_canvas_view(100000, 100000, viewport);
  EXPECT_FALSE(zoom_canvas_view_at_point(huge, 100000, 100000, viewport, 0.8f, 500, 400));

  // A degenerate view falls back to 0.1 .. 16 of the fitted size.
  document::CanvasView degenerate = fitted_canvas_view(100, 100, viewport);
  degenerate.scale_x = 0.0f;
  const ViewZoomLimits limits = view_zoom_limits(degenerate, 100, 100, viewport);
  EXPECT_EQ(limits.lo, 0.1f);
  EXPECT_EQ(limits.hi, 16.0f);

  // Factors and points that are no numbers change nothing.
  const document::CanvasView before = view;
  for (const float factor : {0.0f, -2.0f, NAN, INFINITY}) {
    EXPECT_FALSE(zoom_canvas_view_at_point(view, 1000, 1000, viewport, factor, 10, 10)) << factor;
  }
  EXPECT_FALSE(zoom_canvas_view_at_point(view, 1000, 1000, viewport, 2.0f, NAN, 10));
  EXPECT_EQ(view.scale_x, before.scale_x);
  EXPECT_EQ(view.pan_x, before.pan_x);
}

// A resized viewport keeps the zoom and the pan relative to it, and the
// canvas keeps its aspect ratio on screen; a viewport that was never laid
// out gives the fitted size.
TEST(ViewFit, ResizedViewportKeepsZoomAndAspect) {
  const std::array<float, 4> wide{0, 0, 1200, 600}, narrow{20, 10, 500, 700};
  document::CanvasView view = fitted_canvas_view(800, 400, wide);
  ASSERT_TRUE(zoom_canvas_view_at_point(view, 800, 400, wide, 2.0f, 700, 300));
  const float pan_x = view.pan_x;
  refit_canvas_view(view, 800, 400, wide, narrow);
  EXPECT_NEAR(view_zoom(view, 800, 400, narrow), 2.0f, 1e-5);
  EXPECT_NEAR((view.scale_x * narrow[2]) / (view.scale_y * narrow[3]), 2.0f, 1e-5);
  EXPECT_EQ(view.pan_x, pan_x);

  document::CanvasView fresh;
  refit_canvas_view(fresh, 800, 400, {0, 0, 0, 0}, narrow);
  EXPECT_FLOAT_EQ(view_zoom(fresh, 800, 400, narrow), 1.0f);
}

}  // namespace
}  // namespace tamsel::render
