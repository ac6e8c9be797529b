#include "document/geometry_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace tamsel::document {
namespace {

TEST(GeometryOps, KeyChannelValues) {
  struct Case {
    uint8_t channel;
    float in, out;
  } cases[] = {{24, 300, 255}, {24, NAN, 6}, {15, -200, -180}, {4, 1e9f, 1e9f}, {9, -1e9f, -1e9f},
               {2, 0, 0.05f}, {5, INFINITY, 1}, {14, 0, 0.01f}};
  for (const auto& c : cases) EXPECT_EQ(sanitize_key_channel_value(c.channel, c.in), c.out) << int(c.channel);
  EXPECT_EQ(adjustment_key_channels(0), (std::vector<uint8_t>{18, 19, 20, 21, 22}));
  EXPECT_TRUE(adjustment_key_channels(1).empty());
}

TEST(GeometryOps, FontLineHeight) {
  EXPECT_EQ(font_line_height_at_24({800, -200, 0}), 24.0f);
  EXPECT_EQ(font_line_height_at_24({800, -200, 1000}), 24.0f);
  EXPECT_EQ(font_line_height_at_24({800, -200, 2048}), 11.71875f);
  EXPECT_EQ(font_line_height_at_24({-5, 0, 1000}), 24.0f);
}

TEST(GeometryOps, QuadMappings) {
  const Quad square{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  auto id = quad_to_quad_projective(square, square);
  ASSERT_TRUE(id);
  const Projective identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR((*id)[i], identity[i], 1e-6) << i;
  const Quad point{{{3, 3}, {3, 3}, {3, 3}, {3, 3}}};
  EXPECT_FALSE(quad_to_quad_projective(point, square));

  // A perspective quad maps the source corners onto the target corners.
  const Quad target{{{0, 0}, {4, 1}, {5, 5}, {-1, 3}}};
  auto m = quad_to_quad_projective(square, target);
  ASSERT_TRUE(m);
  for (int k = 0; k < 4; ++k) {
    const float u = square[k][0], v = square[k][1];
    const float w = (*m)[6] * u + (*m)[7] * v + (*m)[8];
    EXPECT_NEAR(((*m)[0] * u + (*m)[1] * v + (*m)[2]) / w, target[k][0], 1e-4);
    EXPECT_NEAR(((*m)[3] * u + (*m)[4] * v + (*m)[5]) / w, target[k][1], 1e-4);
  }

  EXPECT_TRUE(point_in_quad_f32({1, 0.5f}, square)) << "on an edge is inside";
  EXPECT_TRUE(point_in_quad_f32({0.5f, 0.5f}, square));
  EXPECT_FALSE(point_in_quad_f32({1.5f, 0.5f}, square));
  EXPECT_FALSE(point_in_quad_f32({3, 3}, point)) << "a degenerate quad contains nothing";
}

TEST(GeometryOps, PendingTransformQuad) {
  PendingTransform t;
  t.x0 = 0, t.y0 = 0, t.x1 = 9, t.y1 = 4;
  const Quad q = pending_transform_quad(t);
  EXPECT_EQ(q[2], (std::array<float, 2>{10, 5}));
  t.rotation = float(M_PI / 2);
  const Quad r = pending_transform_quad(t);
  EXPECT_NEAR(r[1][0], 0, 1e-5);
  EXPECT_NEAR(r[1][1], 10, 1e-5);
  t.corners = Quad{};
  EXPECT_EQ(pending_transform_quad(t), Quad{});
}

TEST(GeometryOps, PixelOpacityAndFlags) {
  EXPECT_FALSE(scale_pixel_by_opacity({10, 20, 30, 1}, 100));
  EXPECT_FALSE(scale_pixel_by_opacity({10, 20, 30, 0}, 255));
  EXPECT_EQ(scale_pixel_by_opacity({10, 20, 30, 40}, 255), (std::array<uint8_t, 4>{10, 20, 30, 40}));
  auto half = scale_pixel_by_opacity({255, 0, 128, 255}, 128);
  ASSERT_TRUE(half);
  EXPECT_EQ((*half)[3], 128);
  EXPECT_EQ((*half)[0], 188) << "faded in linear light";
  EXPECT_EQ((*half)[1], 0);
  const uint8_t bytes[] = {0, 1, 2, 1, 1};
  EXPECT_EQ(indices_of_flagged_bytes(bytes), (std::vector<std::size_t>{1, 3, 4}));
}

TEST(GeometryOps, ExportDimensionsAndViewMapping) {
  EXPECT_EQ(fit_export_dimensions(7680, 4320, 1), (Dimensions{3840, 2160}));
  EXPECT_EQ(fit_export_dimensions(4000, 3000, 1), (Dimensions{2880, 2160}));
  EXPECT_EQ(fit_export_dimensions(2000, 1000, 0), (Dimensions{1280, 640}));
  EXPECT_EQ(fit_export_dimensions(40000, 10, 2), (Dimensions{16384, 4}));
  EXPECT_EQ(fit_export_dimensions(100000, 1, 3), (Dimensions{16384, 1})) << "never below 1";

  CanvasView v;  // canvas fills the viewport
  EXPECT_EQ(view_point_to_canvas_pixel(v, 100, 100, 200, 200, 0, 0), (CanvasPixel{0, 0}));
  EXPECT_EQ(view_point_to_canvas_pixel(v, 100, 100, 200, 200, 50, 50), (CanvasPixel{100, 100}));
  EXPECT_EQ(view_point_to_canvas_pixel(v, 100, 100, 200, 200, 1000, -50), (CanvasPixel{199, 0})) << "clamped";
  v.mirror_x = true;
  EXPECT_EQ(view_point_to_canvas_pixel(v, 100, 100, 200, 200, 0, 0), (CanvasPixel{199, 0}));
  EXPECT_EQ(view_point_to_canvas_pixel(v, 100, 100, 0, 0, 10, 10), (CanvasPixel{0, 0}));
}

TEST(GeometryOps, ResampleAndNodeTransform) {
  const std::vector<uint8_t> src = {0, 0, 0, 255, 100, 100, 100, 255, 200, 200, 200, 255, 40, 40, 40, 255};
  auto up = resample_rgba(src, 2, 2, 4, 4, true);
  ASSERT_EQ(up.size(), 64u);
  EXPECT_EQ(up[4 * 3], 100);
  auto down = resample_rgba(src, 2, 2, 1, 1, false);
  EXPECT_EQ(down, (std::vector<uint8_t>{85, 85, 85, 255}));
  EXPECT_EQ(resample_rgba(src, 2, 2, 0, 3, false).size(), 0u);

  VectorNode n{1, Affine2D{2, 0, 0, 2, 1, 1}, {}, 0};
  append_affine_to_node_transform(n, Affine2D{1, 0, 0, 1, 10, 0});
  EXPECT_EQ(*n.transform, (Affine2D{2, 0, 0, 2, 11, 1}));
  VectorNode plain{2, std::nullopt, {}, 0};
  append_affine_to_node_transform(plain, Affine2D{1, 0, 0, 1, 10, 0});
  EXPECT_FALSE(plain.transform);
}

TEST(GeometryOps, FileIdentity) {
  const auto dir = std::filesystem::temp_directory_path() / ("tamsel_identity_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto a = dir / "a.txt", b = dir / "b.txt", link = dir / "hard.txt";
  std::ofstream(a) << "one";
  std::ofstream(b) << "one";
  std::filesystem::create_hard_link(a, link);
  EXPECT_TRUE(same_file_identity(a, link));
  EXPECT_FALSE(same_file_identity(a, b));
  EXPECT_FALSE(same_file_identity(a, dir / "missing"));
  EXPECT_FALSE(same_file_identity(dir, dir)) << "directories never match";
  std::filesystem::remove_all(dir);
}


// Overlays are drawn with the inverse of the mapping pointer input reads, so
// an overlay point lands on the canvas pixel a click there would hit.
TEST(GeometryOps, CanvasPointToViewInvertsTheInputMapping) {
  CanvasView v;
  v.pan_x = 0.25f;
  v.pan_y = -0.1f;
  v.scale_x = 0.8f;
  v.scale_y = 0.6f;
  v.rotation = 0.7f;
  for (const bool mx : {false, true}) {
    for (const bool my : {false, true}) {
      v.mirror_x = mx;
      v.mirror_y = my;
      for (const auto [x, y] : {std::array<double, 2>{0, 0}, {130.5, 20}, {300, 200}}) {
        const auto p = canvas_point_to_view(v, 640, 480, 300, 200, x, y);
        const auto back = view_point_to_canvas(v, 640, 480, 300, 200, p[0], p[1]);
        EXPECT_NEAR(back[0], x, 1e-6) << mx << my;
        EXPECT_NEAR(back[1], y, 1e-6) << mx << my;
      }
    }
  }
  // Unrotated and unscaled, the canvas fills the viewport.
  const auto corner = canvas_point_to_view(CanvasView{}, 100, 50, 200, 200, 200, 200);
  EXPECT_NEAR(corner[0], 100, 1e-9);
  EXPECT_NEAR(corner[1], 50, 1e-9);
}

}  // namespace
}  // namespace tamsel::document
