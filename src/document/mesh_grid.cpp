#include "document/mesh_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamsel::document {

std::uint32_t clamp_mesh_grid_size(std::int64_t value) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 3, 9)) | 1u;
}

MeshPoint mesh_rest_point(const MeshBounds& b, std::uint64_t columns, std::uint64_t rows, std::uint64_t column,
                          std::uint64_t row) {
  const float tc = columns > 1 ? float(double(column) / double(columns - 1)) : 0.0f;
  const float tr = rows > 1 ? float(double(row) / double(rows - 1)) : 0.0f;
  return {b[0] + (b[2] - b[0]) * tc, b[1] + (b[3] - b[1]) * tr};
}

MeshGrid mesh_grid_over_rect(const MeshBounds& bounds, std::uint64_t columns, std::uint64_t rows) {
  MeshGrid grid;
  grid.columns = columns;
  grid.rows = rows;
  grid.bounds = bounds;
  if (columns == 0 || rows == 0) return grid;
  grid.points.reserve(columns * rows);
  for (std::uint64_t r = 0; r < rows; ++r) {
    for (std::uint64_t c = 0; c < columns; ++c) grid.points.push_back(mesh_rest_point(bounds, columns, rows, c, r));
  }
  return grid;
}

void reset_mesh_grid(MeshGrid& grid) { grid.points = mesh_grid_over_rect(grid.bounds, grid.columns, grid.rows).points; }

std::vector<std::uint32_t> mesh_triangle_indices(std::uint64_t columns, std::uint64_t rows) {
  std::vector<std::uint32_t> out;
  if (columns < 2 || rows < 2) return out;
  out.reserve(6 * (columns - 1) * (rows - 1));
  for (std::uint64_t r = 0; r + 1 < rows; ++r) {
    for (std::uint64_t c = 0; c + 1 < columns; ++c) {
      const auto o = static_cast<std::uint32_t>(r * columns + c);
      const auto n = static_cast<std::uint32_t>(columns);
      out.insert(out.end(), {o, o + 1, o + n, o + 1, o + n + 1, o + n});
    }
  }
  return out;
}

void mesh_vertices(const MeshGrid& grid, std::uint32_t width, std::uint32_t height, std::vector<MeshVertex>& out) {
  out.clear();
  const float w = float(std::max(width, 1u)), h = float(std::max(height, 1u));
  for (std::uint64_t k = 0; k < grid.points.size(); ++k) {
    const MeshPoint& p = grid.points[k];
    const MeshPoint rest =
        mesh_rest_point(grid.bounds, grid.columns, grid.rows, k % std::max<std::uint64_t>(grid.columns, 1),
                        k / std::max<std::uint64_t>(grid.columns, 1));
    out.push_back({{2.0f * p.x / w - 1.0f, 1.0f - 2.0f * p.y / h}, {rest.x / w, rest.y / h}});
  }
}

std::optional<std::array<std::uint64_t, 4>> mesh_pixel_bounds(const MeshGrid& grid, std::uint32_t width,
                                                              std::uint32_t height) {
  if (grid.points.empty() || width == 0 || height == 0) return std::nullopt;
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0;
  float x1 = -x0, y1 = -x0;
  for (const MeshPoint& p : grid.points) {
    if (!std::isnan(p.x)) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    if (!std::isnan(p.y)) y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  if (x0 > x1 || y0 > y1) return std::nullopt;
  const auto to_pixel = [](float v, std::uint32_t size) {
    return static_cast<std::uint64_t>(std::clamp(double(v), 0.0, double(size - 1)));
  };
  return std::array<std::uint64_t, 4>{to_pixel(std::floor(x0), width), to_pixel(std::floor(y0), height),
                                      to_pixel(std::ceil(x1), width), to_pixel(std::ceil(y1), height)};
}

std::optional<std::uint64_t> mesh_point_near_grid(const MeshGrid& grid, MeshPoint p) {
  if (grid.points.empty()) return std::nullopt;
  const MeshBounds& b = grid.bounds;
  const float cell_x = std::fabs(b[2] - b[0]) / float(std::max<std::uint64_t>(grid.columns, 2) - 1);
  const float cell_y = std::fabs(b[3] - b[1]) / float(std::max<std::uint64_t>(grid.rows, 2) - 1);
  if (!(p.x >= std::min(b[0], b[2]) - cell_x && p.x <= std::max(b[0], b[2]) + cell_x &&
        p.y >= std::min(b[1], b[3]) - cell_y && p.y <= std::max(b[1], b[3]) + cell_y)) {
    return std::nullopt;
  }
  std::uint64_t best = 0;
  float best_d = std::numeric_limits<float>::infinity();
  for (std::uint64_t i = 0; i < grid.points.size(); ++i) {
    const float d = std::hypot(grid.points[i].x - p.x, grid.points[i].y - p.y);
    if (d < best_d) best = i, best_d = d;
  }
  return best;
}

std::optional<std::uint64_t> nearest_point_within(const std::vector<MeshPoint>& points, MeshPoint p, float radius) {
  std::optional<std::uint64_t> hit;
  float best = radius;
  for (std::uint64_t i = 0; i < points.size(); ++i) {
    const float d = std::hypot(points[i].x - p.x, points[i].y - p.y);
    if (d < best) hit = i, best = d;
  }
  return hit;
}

}  // namespace tamsel::document
