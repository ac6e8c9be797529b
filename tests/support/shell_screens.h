#pragma once
// What scripted sessions look for in screenshots of the main window: the home
// screen's New Canvas button, the canvas's paper, and ink (text and icons)
// in a rectangle.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <utility>

#include "support/scripted_session.h"

namespace tamsel::testing {

// The dark theme's accent: the filled New Canvas button.
inline bool shell_session_is_accent(const Screenshot::Pixel& p) {
  return std::abs(p.r - 45) < 12 && std::abs(p.g - 226) < 12 && std::abs(p.b - 255) < 12;
}

inline bool shell_session_is_paper(const Screenshot::Pixel& p) { return p.r >= 250 && p.g >= 250 && p.b >= 250; }

// The New Canvas button: the first band of rows (from the top) with a long
// run of accent pixels; its left, top, right and bottom edges.
inline std::optional<std::array<int, 4>> find_new_canvas_button(const Screenshot& shot, const WindowGeometry& g) {
  std::optional<std::array<int, 4>> box;
  for (int y = g.y; y < g.y + g.height; ++y) {
    int count = 0, lo = g.x + g.width, hi = g.x;
    for (int x = g.x; x < g.x + g.width; ++x) {
      if (!shell_session_is_accent(shot.at(x, y))) continue;
      ++count;
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    if (count >= 100) {
      if (!box) box = std::array<int, 4>{lo, y, hi, y};
      (*box)[3] = y;
    } else if (box) {
      break;
    }
  }
  return box;
}

// Pixels of a rectangle that differ clearly from its corner's colour: text and icons.
inline int shell_session_ink(const Screenshot& shot, int x0, int y0, int x1, int y1) {
  const Screenshot::Pixel fill = shot.at(x1 - 2, y0 + 2);
  int ink = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Screenshot::Pixel p = shot.at(x, y);
      ink += std::abs(p.r - fill.r) + std::abs(p.g - fill.g) + std::abs(p.b - fill.b) > 120;
    }
  }
  return ink;
}

// The longest run of paper pixels along the window's middle row: where the canvas shows.
inline std::pair<int, int> shell_session_paper_run(const Screenshot& shot, const WindowGeometry& g) {
  const int y = g.y + g.height / 2;
  std::pair<int, int> best{0, 0};
  int start = -1;
  for (int x = g.x; x <= g.x + g.width; ++x) {
    const bool paper = x < g.x + g.width && shell_session_is_paper(shot.at(x, y));
    if (paper && start < 0) start = x;
    if (!paper && start >= 0) {
      if (x - start > best.second - best.first) best = {start, x};
      start = -1;
    }
  }
  return best;
}

}  // namespace tamsel::testing
