#pragma once
// Geometry of dab placement along a stroke: spacing steps, the exit of the
// spacing ellipse, centripetal Catmull-Rom segments as cubic Beziers, their
// split and a fixed-stack flattener, and the dynamics comparison of two points.
//
// Threads: pure functions; any thread. Nothing here allocates.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "paint/brush_data.h"

namespace tamsel::paint {

struct Vec2 {
  float x = 0;
  float y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct BezierPiece {
  Vec2 start, c1, c2, end;
  float t0 = 0;
  float t1 = 1;
  uint8_t depth = 0;
};

inline constexpr std::size_t kFlattenerStack = 11;

// Pieces come out in order along the curve. The owner pushes one piece (range
// 0..1, depth 0), sets the flags, then calls `next_flattened_point` until none.
struct CurveFlattener {
  std::array<BezierPiece, kFlattenerStack> stack{};
  uint64_t len = 0;
  bool dynamics_vary = false;
  bool shape_varies = false;

  void reset(const BezierPiece& piece, bool dynamics, bool shape) {
    stack[0] = piece;
    len = 1;
    dynamics_vary = dynamics;
    shape_varies = shape;
  }
};

struct DabAttributes {
  float tilt_x = 0, tilt_y = 0, pressure = 0, size_mul = 1, flow_mul = 1;
};

struct DynamicsChange {
  bool dynamics_vary = false;
  bool shape_varies = false;
};

struct FlatPoint {
  float t = 0;
  Vec2 point;
};

// Dynamics factor of a block at pressure p: m + (1-m)*curve(p) when driven by
// pressure, else 1.
float dynamics_factor(const BrushDynamics& d, float p);

// Elliptical spacing is used unless the brush is a ribbon with a tip image, and
// then when auto spacing is on or the tip is not round.
bool uses_elliptical_spacing(const BrushData& b);

float dab_size_for_pressure(const BrushData& b, float pressure);

struct SpacingStep {
  float step = 0;
  float ratio = 0;
};
SpacingStep dab_step_along_segment(const BrushData& b, float diameter, float roundness, Vec2 dir,
                                   float theta);

std::optional<float> ellipse_exit_fraction(const BrushData& b, float diameter, float roundness, float theta,
                                           Vec2 offset, Vec2 move);

std::optional<BezierPiece> catmull_rom_segment_point(std::span<const Vec2> points, std::size_t n, bool closed,
                                                     std::size_t i);

BezierPiece catmull_rom_segment_bezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t1, float t2, float t3,
                                       Vec2 start);

// The curve point at parameter t of the Barry-Goldman form over knots 0,t1,t2,t3.
Vec2 catmull_rom_point_at(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t1, float t2, float t3, float t);

std::pair<BezierPiece, BezierPiece> split_bezier_at(const BezierPiece& piece, float u);

std::optional<FlatPoint> next_flattened_point(CurveFlattener& f);

DynamicsChange dab_dynamics_changed(const BrushData& b, const DabAttributes& a, const DabAttributes& c);

}  // namespace tamsel::paint
