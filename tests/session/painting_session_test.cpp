// Painting in the running program: from a fresh start to the first canvas,
// then a mouse drag across the canvas with the Brush leaves a stroke of the
// paint colour along its path and nowhere far from it; undo and redo from the
// keyboard take it away and bring it back exactly. The screenshots are
// kept as PPM files in a folder whose path the test prints.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "support/scripted_session.h"
#include "support/canvas_screens.h"
#include "test_paths.h"

namespace {

using namespace std::chrono_literals;
using tamsel::testing::Screenshot;
using tamsel::testing::ScriptedSession;
using tamsel::testing::WindowGeometry;
namespace fs = std::filesystem;

// Pixels of a band that are clearly not paper.
int painting_session_marks(const Screenshot& shot, int x0, int x1, int y0, int y1) {
  int marks = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) marks += !tamsel::testing::shell_session_is_paper(shot.at(x, y));
  }
  return marks;
}

void painting_session_keep(const Screenshot& shot, const std::string& name) {
  tamsel::testing::keep_screenshot(shot, "tamsel_painting_session", name);
}

// The canvas region of a screenshot: the rows around the drag, across the paper.
std::vector<std::uint8_t> painting_session_band(const Screenshot& shot, int x0, int x1, int y0, int y1) {
  return tamsel::testing::screenshot_band(shot, x0, x1, y0, y1);
}

TEST(PaintingSession, MouseDragPaintsAStrokeThatUndoAndRedoTakeAwayAndBringBack) {
  tamsel::testing::ScriptedSessionOptions options;
  options.executable = TAMSEL_EXE;
  options.environment = {"LANG=en_US.UTF-8", "LC_ALL=", "LC_MESSAGES="};
  auto started = ScriptedSession::start(options);
  if (!started.ok()) GTEST_SKIP() << started.why_not;
  ScriptedSession& s = *started.session;
  const auto window = s.wait_for_window("Tamsel", 90s);
  ASSERT_TRUE(window) << s.end_report();
  const auto g = s.geometry(*window);
  ASSERT_TRUE(g);
  const tamsel::testing::FirstCanvasScreens opened = tamsel::testing::open_first_preset_canvas(s, *g);
  ASSERT_TRUE(opened.canvas) << "the canvas never showed: " << s.end_report();
  const Screenshot& before = *opened.canvas;
  painting_session_keep(before, "before.ppm");

  // A horizontal drag over the middle half of the paper, on its middle row.
  const auto paper = tamsel::testing::shell_session_paper_run(before, *g);
  const int width = paper.second - paper.first;
  const int x0 = paper.first + width / 4, x1 = paper.first + width * 3 / 4;
  const int y = g->y + g->height / 2;
  ASSERT_GT(width, 200) << "the paper shows on the middle row";
  ASSERT_EQ(painting_session_marks(before, x0, x1, y - 12, y + 12), 0) << "the paper is blank before";
  tamsel::testing::drag_along_row(s, x0, x1, y);

  // The stroke covers the middle of the path; a band well above it stays paper.
  const int m0 = x0 + (x1 - x0) / 4, m1 = x1 - (x1 - x0) / 4;
  const auto stroked = [&](const Screenshot& shot) {
    return painting_session_marks(shot, m0, m1, y - 1, y + 2) >= (m1 - m0) * 3 * 9 / 10;
  };
  const auto after = s.screenshot_until(stroked, 120s);
  ASSERT_TRUE(after && stroked(*after)) << "no stroke appeared along the drag: " << s.end_report()
                                         << ScriptedSession::read_file(s.message_sink());
  painting_session_keep(*after, "after.ppm");
  EXPECT_EQ(painting_session_marks(*after, x0, x1, y - 120, y - 90), 0) << "paint only near the path";

  // Ctrl+Z takes the stroke away and Ctrl+Shift+Z brings it back, pixel for
  // pixel, over the band the drag crossed.
  const int b0 = paper.first + 4, b1 = paper.second - 4, r0 = y - 40, r1 = y + 40;
  const auto band_before = painting_session_band(before, b0, b1, r0, r1);
  const auto band_after = painting_session_band(*after, b0, b1, r0, r1);
  // Wait until the stroke's frame has settled before the keys go in.
  std::this_thread::sleep_for(1s);
  s.xdotool({"key", "--clearmodifiers", "ctrl+z"});
  const auto undone = s.screenshot_until(
      [&](const Screenshot& shot) { return painting_session_band(shot, b0, b1, r0, r1) == band_before; }, 60s);
  ASSERT_TRUE(undone && painting_session_band(*undone, b0, b1, r0, r1) == band_before)
      << "Ctrl+Z did not restore the blank paper: " << s.end_report();
  painting_session_keep(*undone, "undone.ppm");
  s.xdotool({"key", "--clearmodifiers", "ctrl+shift+z"});
  const auto redone = s.screenshot_until(
      [&](const Screenshot& shot) { return painting_session_band(shot, b0, b1, r0, r1) == band_after; }, 60s);
  ASSERT_TRUE(redone && painting_session_band(*redone, b0, b1, r0, r1) == band_after)
      << "Ctrl+Shift+Z did not bring the stroke back: " << s.end_report();
  painting_session_keep(*redone, "redone.ppm");
  EXPECT_TRUE(s.request_close(*window));
  if (const auto closing = s.screenshot()) painting_session_keep(*closing, "closing.ppm");
  EXPECT_EQ(s.wait_exit(30s), 0) << s.end_report();
}

}  // namespace
