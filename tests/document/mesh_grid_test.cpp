#include "document/mesh_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tamsel::document {
namespace {

TEST(MeshGrid, GridSizeTakesTheNextOddValueWithinThreeToNine) {
  const std::pair<std::int64_t, std::uint32_t> cases[] = {{0, 3}, {2, 3}, {4, 5}, {5, 5}, {8, 9}, {10, 9}, {12, 9}, {-7, 3}};
  for (const auto& [given, size] : cases) EXPECT_EQ(clamp_mesh_grid_size(given), size) << given;
}

TEST(MeshGrid, RestPointsRowByRowAndSinglePointAxes) {
  const MeshGrid g = mesh_grid_over_rect({10, 20, 50, 100}, 3, 3);
  ASSERT_EQ(g.points.size(), 9u);
  EXPECT_EQ(g.points[0], (MeshPoint{10, 20}));
  EXPECT_EQ(g.points[1], (MeshPoint{30, 20}));
  EXPECT_EQ(g.points[5], (MeshPoint{50, 60}));
  EXPECT_EQ(g.points[8], (MeshPoint{50, 100}));
  // A count of one puts the point on the first edge; a count of zero gives no points.
  EXPECT_EQ(mesh_rest_point({10, 20, 50, 100}, 1, 1, 0, 0), (MeshPoint{10, 20}));
  EXPECT_TRUE(mesh_grid_over_rect({0, 0, 1, 1}, 0, 4).points.empty());

  MeshGrid moved = g;
  moved.points[4] = {0, 0};
  reset_mesh_grid(moved);
  EXPECT_EQ(moved, g);
}

TEST(MeshGrid, TrianglesAndVertices) {
  EXPECT_EQ(mesh_triangle_indices(3, 3),
            (std::vector<std::uint32_t>{0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4, 3, 4, 6, 4, 7, 6, 4, 5, 7, 5, 8, 7}));
  EXPECT_EQ(mesh_triangle_indices(9, 9).size(), 6u * 8 * 8);

  MeshGrid g = mesh_grid_over_rect({0, 0, 200, 100}, 3, 3);
  g.points[4] = {150, 75};  // the centre point moved
  std::vector<MeshVertex> v{{{9, 9}, {9, 9}}};
  mesh_vertices(g, 200, 100, v);
  ASSERT_EQ(v.size(), 9u);
  EXPECT_FLOAT_EQ(v[0].clip[0], -1.0f);
  EXPECT_FLOAT_EQ(v[0].clip[1], 1.0f);
  EXPECT_FLOAT_EQ(v[4].clip[0], 0.5f);
  EXPECT_FLOAT_EQ(v[4].clip[1], -0.5f);
  EXPECT_FLOAT_EQ(v[4].uv[0], 0.5f);  // samples the rest position
  EXPECT_FLOAT_EQ(v[4].uv[1], 0.5f);
}

TEST(MeshGrid, PixelBoundsClampAndIgnoreNaN) {
  MeshGrid g = mesh_grid_over_rect({10.5f, 20, 50.2f, 60}, 3, 3);
  EXPECT_EQ(mesh_pixel_bounds(g, 300, 200), (std::array<std::uint64_t, 4>{10, 20, 51, 60}));
  g.points[0] = {-40, std::numeric_limits<float>::quiet_NaN()};
  g.points[8] = {900, 900};
  EXPECT_EQ(mesh_pixel_bounds(g, 300, 200), (std::array<std::uint64_t, 4>{0, 20, 299, 199}));
  EXPECT_FALSE(mesh_pixel_bounds(MeshGrid{}, 300, 200));
}

TEST(MeshGrid, PressesPickTheNearestPoint) {
  const MeshGrid g = mesh_grid_over_rect({100, 100, 200, 200}, 3, 3);  // cells of 50
  // The opening press: within the bounds grown by one cell, inclusive.
  EXPECT_EQ(mesh_point_near_grid(g, {50, 50}), 0u);
  EXPECT_EQ(mesh_point_near_grid(g, {249, 160}), 5u);
  EXPECT_FALSE(mesh_point_near_grid(g, {49.9f, 120}));
  EXPECT_EQ(mesh_point_near_grid(g, {125, 100}), 0u);  // a tie keeps the lower index

  // Window hits: closer than the radius; ties keep the first.
  const std::vector<MeshPoint> pts{{0, 0}, {20, 0}, {10, 0}};
  EXPECT_EQ(nearest_point_within(pts, {0, 15.9f}, 16), 0u);
  EXPECT_FALSE(nearest_point_within(pts, {0, 16}, 16));
  EXPECT_EQ(nearest_point_within({{0, 0}, {10, 0}}, {5, 0}, 16), 0u);
  EXPECT_EQ(nearest_point_within(pts, {11, 0}, 16), 2u);
}

}  // namespace
}  // namespace tamsel::document
