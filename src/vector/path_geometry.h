#pragma once
// Small pieces of path geometry that the vector writers, stroke outlines and
// path offsetting share: a transformed point as page text, the inner points of a
// round cap and the polygons of a flattened path.
//
// Pure; any thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace tamsel::vector {

struct PathAffine {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;  // x' = a x + c y + e, y' = b x + d y + f
};

// "x' y'" in the trimmed decimal form page writers use; fails with
// "Non-finite vector path" when either coordinate is not finite.
Result<std::string> format_path_point(const PathAffine& m, float x, float y);

// Appends the points strictly between the two ends of a half circle around
// (cx, cy) of radius r that starts in the unit direction (ux, uy) and turns
// clockwise in y-down coordinates; its chords stay within 0.1 units of the
// arc (4 to 512 segments). Nothing for r <= 0.
void append_half_circle_points(std::vector<std::array<float, 2>>& points, double cx, double cy, double ux,
                               double uy, double r);

// The sink a path flattener feeds: each move-to closes the current point
// list, which becomes a polygon when it holds three or more points. The
// caller finishes the last list itself (`current`).
struct FlattenedPolygonCollector {
  std::vector<std::array<double, 2>> current;
  std::vector<std::vector<std::array<double, 2>>> polygons;

  void move_to(double x, double y);
  void line_to(double x, double y);
};

}  // namespace tamsel::vector
