#pragma once
// The way from a fresh start to an open canvas in a scripted session: the
// first start's pen-input notice is closed with a click on its backdrop, then
// the first canvas size preset under the home screen's New Canvas button is
// clicked, and the canvas shows the paper colour. With the screenshot tests
// that read the home screen and the canvas.

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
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

struct CanvasOpening {
  bool drawn = false;                   // the window drew its top bar
  std::optional<Screenshot> home;       // the home screen with its New Canvas button
  std::optional<Screenshot> canvas;     // the canvas showing the paper
};

// Drives a fresh start to the first canvas preset's canvas.
inline CanvasOpening open_first_canvas(ScriptedSession& s, const WindowGeometry& g) {
  using namespace std::chrono_literals;
  CanvasOpening out;
  // A first start greets with the pen-input notice over the home screen: a
  // click on the dimmed backdrop, away from the page's controls, closes it.
  out.drawn = s.screenshot_until(
                   [&](const Screenshot& shot) { return shell_session_ink(shot, g.x, g.y, g.x + g.width, g.y + 24) > 50; },
                   300s)
                  .has_value();
  for (int attempt = 0; attempt < 10 && !(out.home && find_new_canvas_button(*out.home, g)); ++attempt) {
    s.xdotool({"mousemove", std::to_string(g.x + g.width / 2), std::to_string(g.y + g.height * 3 / 4)});
    s.xdotool({"click", "1"});
    out.home = s.screenshot_until(
        [&](const Screenshot& shot) { return find_new_canvas_button(shot, g).has_value(); }, 20s);
  }
  const auto button = out.home ? find_new_canvas_button(*out.home, g) : std::nullopt;
  if (!button) {
    out.home.reset();
    return out;
  }
  // The first preset row (40 points high) lies 4 points under the button.
  const int click_x = ((*button)[0] + (*button)[2]) / 2;
  const int click_y = (*button)[3] + 1 + 4 + 20;
  s.xdotool({"mousemove", std::to_string(click_x), std::to_string(click_y)});
  std::this_thread::sleep_for(300ms);
  s.xdotool({"click", "1"});
  out.canvas = s.screenshot_until(
      [&](const Screenshot& shot) {
        const auto run = shell_session_paper_run(shot, g);
        return run.second - run.first > 200;
      },
      300s);
  return out;
}

}  // namespace tamsel::testing
