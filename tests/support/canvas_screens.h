#pragma once
// What scripted sessions read off the main window's screenshots (dark theme,
// white paper): the New Canvas button of the home screen, text and icon ink,
// runs of paper pixels, the way from a first start to a canvas (the
// pen-input notice closed, the first canvas preset clicked), and the bands
// of screenshots the tests compare and keep.
//
// Header-only, beside scripted_session.h.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// The longest run of paper pixels along row `y` (or, with `column`, along
// column `y`) between `from` and `to`: where the canvas shows; [first, last + 1).
inline std::pair<int, int> shell_session_paper_line(const Screenshot& shot, int y, int from, int to,
                                                    bool column = false) {
  std::pair<int, int> best{0, 0};
  int start = -1;
  for (int x = from; x <= to; ++x) {
    const bool paper = x < to && shell_session_is_paper(column ? shot.at(y, x) : shot.at(x, y));
    if (paper && start < 0) start = x;
    if (!paper && start >= 0) {
      if (x - start > best.second - best.first) best = {start, x};
      start = -1;
    }
  }
  return best;
}

// The longest run of paper pixels along the window's middle row.
inline std::pair<int, int> shell_session_paper_run(const Screenshot& shot, const WindowGeometry& g) {
  return shell_session_paper_line(shot, g.y + g.height / 2, g.x, g.x + g.width);
}

// The window as the screenshot shows it: its size from the window system,
// its top-left corner where the first pixel brighter than the bare screen lies.
inline WindowGeometry shell_session_window_in(const Screenshot& shot, WindowGeometry g) {
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const Screenshot::Pixel p = shot.at(x, y);
      if (p.r + p.g + p.b > 24) return {x, y, g.width, g.height};
    }
  }
  return g;
}

// The home screen and the first canvas on the way from a start to a canvas.
struct FirstCanvasScreens {
  std::optional<Screenshot> home;
  std::optional<Screenshot> canvas;
};

// From the home screen, whose New Canvas button is `button`, to the first
// preset's canvas: the screen once its paper shows.
inline std::optional<Screenshot> click_first_preset(ScriptedSession& s, const WindowGeometry& g,
                                                    const std::array<int, 4>& button) {
  using namespace std::chrono_literals;
  // The first preset row (40 points high) lies 4 points under the button.
  const int click_x = (button[0] + button[2]) / 2;
  const int click_y = button[3] + 1 + 4 + 20;
  s.xdotool({"mousemove", std::to_string(click_x), std::to_string(click_y)});
  std::this_thread::sleep_for(300ms);
  s.xdotool({"click", "1"});
  return s.screenshot_until(
      [&](const Screenshot& shot) {
        const auto run = shell_session_paper_run(shot, g);
        return run.second - run.first > 200;
      },
      300s);
}

// The rest of the way once `out.home` shows the home screen (or nothing):
// the first preset clicked and the canvas taken; without a New Canvas button
// on it, neither screen.
inline FirstCanvasScreens first_preset_from_home(ScriptedSession& s, const WindowGeometry& g, FirstCanvasScreens out) {
  const auto button = out.home ? find_new_canvas_button(*out.home, g) : std::nullopt;
  if (!button) {
    out.home.reset();
    return out;
  }
  out.canvas = click_first_preset(s, g, *button);
  return out;
}

// From a start without the pen-input notice (the settings say it was seen)
// to a canvas: the home screen once its New Canvas button shows, then the
// screen once the first preset's paper shows.
inline FirstCanvasScreens open_first_preset_without_notice(ScriptedSession& s, const WindowGeometry& g) {
  using namespace std::chrono_literals;
  FirstCanvasScreens out;
  out.home = s.screenshot_until([&](const Screenshot& shot) { return find_new_canvas_button(shot, g).has_value(); },
                                300s);
  return first_preset_from_home(s, g, std::move(out));
}

// From a first start to a canvas: the home screen once its New Canvas button
// shows (the pen-input notice over it closed by a click on the dimmed
// backdrop), then the screen once the first preset's paper shows.
inline FirstCanvasScreens open_first_preset_canvas(ScriptedSession& s, const WindowGeometry& g) {
  using namespace std::chrono_literals;
  FirstCanvasScreens out;
  const auto drawn = s.screenshot_until(
      [&](const Screenshot& shot) { return shell_session_ink(shot, g.x, g.y, g.x + g.width, g.y + 24) > 50; },
      300s);
  if (!drawn) return out;
  for (int attempt = 0; attempt < 10 && !(out.home && find_new_canvas_button(*out.home, g)); ++attempt) {
    s.xdotool({"mousemove", std::to_string(g.x + g.width / 2), std::to_string(g.y + g.height * 3 / 4)});
    s.xdotool({"click", "1"});
    out.home = s.screenshot_until(
        [&](const Screenshot& shot) { return find_new_canvas_button(shot, g).has_value(); }, 20s);
  }
  return first_preset_from_home(s, g, std::move(out));
}

// A mouse drag with the left button along row `y` from `x0` to `x1`, in
// twelve steps.
inline void drag_along_row(ScriptedSession& s, int x0, int x1, int y) {
  using namespace std::chrono_literals;
  s.xdotool({"mousemove", std::to_string(x0), std::to_string(y)});
  std::this_thread::sleep_for(200ms);
  s.xdotool({"mousedown", "1"});
  for (int i = 1; i <= 12; ++i) {
    s.xdotool({"mousemove", std::to_string(x0 + (x1 - x0) * i / 12), std::to_string(y)});
    std::this_thread::sleep_for(40ms);
  }
  s.xdotool({"mouseup", "1"});
}

// The RGB bytes of the rectangle [x0, x1) x [y0, y1) of a screenshot, row by row.
inline std::vector<std::uint8_t> screenshot_band(const Screenshot& shot, int x0, int x1, int y0, int y1) {
  std::vector<std::uint8_t> out;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const auto p = shot.at(x, y);
      out.insert(out.end(), {std::uint8_t(p.r), std::uint8_t(p.g), std::uint8_t(p.b)});
    }
  }
  return out;
}

// Keeps a screenshot as a PPM file `name` in the folder `folder` of the
// test's temporary folder, and prints its path.
inline void keep_screenshot(const Screenshot& shot, const std::string& folder, const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / folder;
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
  std::cout << "[ screenshot ] " << (dir / name).string() << "\n";
}

}  // namespace tamsel::testing
