#pragma once
// The control grid of a Mesh Warp: points in canvas pixels laid row by row
// over a rectangle, the triangles and vertices that draw the lifted pixels
// through it (each cell two triangles; a vertex sits at its point's current
// position and samples the point's rest position), the pixel bounds the
// warped pixels cover, and the grid size rule of the tool option.
// Pure values.
//
// Any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tamsel::document {

struct MeshPoint {
  float x = 0;
  float y = 0;
  friend bool operator==(const MeshPoint&, const MeshPoint&) = default;
};

// (x0, y0, x1, y1); x1 and y1 exclusive.
using MeshBounds = std::array<float, 4>;

struct MeshGrid {
  std::vector<MeshPoint> points;  // index = row * columns + column
  std::uint64_t columns = 0;
  std::uint64_t rows = 0;
  MeshBounds bounds{};
  friend bool operator==(const MeshGrid&, const MeshGrid&) = default;
};

// Points per side of a new grid: 3, 5, 7 or 9 (an even value takes the next
// odd one).
std::uint32_t clamp_mesh_grid_size(std::int64_t value);
inline constexpr std::uint32_t kDefaultMeshGridSize = 5;

// The regular position of point (column, row); a count of 1 puts the point
// at the rectangle's first edge on that axis.
MeshPoint mesh_rest_point(const MeshBounds& bounds, std::uint64_t columns, std::uint64_t rows, std::uint64_t column,
                          std::uint64_t row);
// A columns x rows grid at rest over `bounds` (no points when a count is 0).
MeshGrid mesh_grid_over_rect(const MeshBounds& bounds, std::uint64_t columns, std::uint64_t rows);
// Every point back at its rest position.
void reset_mesh_grid(MeshGrid& grid);

// The u32 triangle indices: per cell (row by row) with top-left index o,
// (o, o + 1, o + columns) and (o + 1, o + columns + 1, o + columns).
std::vector<std::uint32_t> mesh_triangle_indices(std::uint64_t columns, std::uint64_t rows);

// One vertex per point: clip position of the current point, then the
// texture coordinate of its rest position, for a width x height canvas.
struct MeshVertex {
  float clip[2];
  float uv[2];
};
static_assert(sizeof(MeshVertex) == 16);
void mesh_vertices(const MeshGrid& grid, std::uint32_t width, std::uint32_t height, std::vector<MeshVertex>& out);

// The inclusive pixel rectangle (x0, y0, x1, y1) the points span, clamped to
// the canvas; NaN coordinates are ignored; none without points.
std::optional<std::array<std::uint64_t, 4>> mesh_pixel_bounds(const MeshGrid& grid, std::uint32_t width,
                                                              std::uint32_t height);

// The grid point nearest to `p` in canvas distance for the press that opened
// a session, when `p` lies within the bounds grown by one cell on each side
// (inclusive); ties keep the lower index.
std::optional<std::uint64_t> mesh_point_near_grid(const MeshGrid& grid, MeshPoint p);

// The first point closer than `radius` to `p` (a later one only when strictly
// closer), given the points' positions in the space of `p`.
std::optional<std::uint64_t> nearest_point_within(const std::vector<MeshPoint>& points, MeshPoint p, float radius);

}  // namespace tamsel::document
