#pragma once
// Points, sizes and rectangles of the UI toolkit. Every coordinate is in points
// (logical pixels); the renderer multiplies by the pixels-per-point factor.

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamsel::ui {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend constexpr Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
  constexpr Vec2& operator+=(Vec2 b) { x += b.x; y += b.y; return *this; }
  constexpr Vec2& operator-=(Vec2 b) { x -= b.x; y -= b.y; return *this; }
  friend constexpr bool operator==(Vec2, Vec2) = default;
  float length() const { return std::hypot(x, y); }
};

// A position is a vector from the screen's top-left corner.
using Pos2 = Vec2;

struct Rect {
  Pos2 min;
  Pos2 max;

  static constexpr Rect from_min_size(Pos2 min, Vec2 size) { return {min, min + size}; }
  static constexpr Rect from_center_size(Pos2 c, Vec2 size) { return {c - size * 0.5f, c + size * 0.5f}; }
  // The rectangle that nothing lies in; the union with it is the other operand.
  static constexpr Rect nothing() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {{inf, inf}, {-inf, -inf}};
  }

  constexpr float width() const { return max.x - min.x; }
  constexpr float height() const { return max.y - min.y; }
  constexpr Vec2 size() const { return max - min; }
  constexpr Pos2 center() const { return (min + max) * 0.5f; }
  constexpr Pos2 left_top() const { return min; }
  constexpr Pos2 right_top() const { return {max.x, min.y}; }
  constexpr Pos2 left_bottom() const { return {min.x, max.y}; }
  constexpr Pos2 right_bottom() const { return max; }
  constexpr bool is_positive() const { return min.x < max.x && min.y < max.y; }
  // Half-open on the right and bottom edges, as pointer hit tests expect.
  constexpr bool contains(Pos2 p) const { return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y; }
  constexpr bool intersects(const Rect& o) const {
    return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
  }
  constexpr Rect expand(float by) const { return {{min.x - by, min.y - by}, {max.x + by, max.y + by}}; }
  constexpr Rect shrink(float by) const { return expand(-by); }
  constexpr Rect shrink2(Vec2 by) const { return {min + by, max - by}; }
  constexpr Rect translate(Vec2 d) const { return {min + d, max + d}; }
  constexpr Rect union_with(const Rect& o) const {
    return {{std::min(min.x, o.min.x), std::min(min.y, o.min.y)}, {std::max(max.x, o.max.x), std::max(max.y, o.max.y)}};
  }
  constexpr Rect intersect(const Rect& o) const {
    return {{std::max(min.x, o.min.x), std::max(min.y, o.min.y)}, {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
  }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// Where something is placed inside a larger space, per axis.
enum class Align : unsigned char { min, center, max };

struct Align2 {
  Align x = Align::min;
  Align y = Align::min;

  static constexpr Align2 left_top() { return {Align::min, Align::min}; }
  static constexpr Align2 left_center() { return {Align::min, Align::center}; }
  static constexpr Align2 center_center() { return {Align::center, Align::center}; }
  static constexpr Align2 right_center() { return {Align::max, Align::center}; }
  static constexpr Align2 right_top() { return {Align::max, Align::min}; }

  // A rectangle of `size` placed inside `frame` by this alignment.
  constexpr Rect align_size_within(const Rect& frame, Vec2 size) const {
    auto place = [](Align a, float lo, float hi, float len) {
      switch (a) {
        case Align::min: return lo;
        case Align::center: return lo + (hi - lo - len) * 0.5f;
        case Align::max: return hi - len;
      }
      return lo;
    };
    const Pos2 at{place(x, frame.min.x, frame.max.x, size.x), place(y, frame.min.y, frame.max.y, size.y)};
    return Rect::from_min_size(at, size);
  }
};

}  // namespace tamsel::ui
