// The canvas view in the real window: wheel turns over the canvas zoom it
// about the pointer, so the canvas point under the pointer stays under it
// and the canvas keeps its aspect ratio on screen. The canvas is plain
// paper, so its place is read from the runs of paper pixels through the
// pointer's row and column.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "support/canvas_screens.h"
#include "support/scripted_session.h"
#include "test_paths.h"

namespace {

using namespace std::chrono_literals;
using tamsel::testing::Screenshot;
using tamsel::testing::ScriptedSession;
using tamsel::testing::WindowGeometry;

// The paper's extent through (x, y): across along the row, down along the column.
struct PaperCross {
  std::pair<int, int> across;
  std::pair<int, int> down;
  int width() const { return across.second - across.first; }
  int height() const { return down.second - down.first; }
};
PaperCross view_zoom_cross(const Screenshot& shot, const WindowGeometry& w, int x, int y) {
  return {tamsel::testing::shell_session_paper_line(shot, y, w.x, w.x + w.width),
          tamsel::testing::shell_session_paper_line(shot, x, w.y, w.y + w.height, true)};
}

TEST(ViewZoomSession, WheelZoomKeepsTheCanvasPointUnderThePointer) {
  tamsel::testing::ScriptedSessionOptions options;
  options.executable = TAMSEL_EXE;
  options.environment = {"LANG=en_US.UTF-8", "LC_ALL=", "LC_MESSAGES="};
  auto started = ScriptedSession::start(options);
  if (!started.ok()) GTEST_SKIP() << started.why_not;
  ScriptedSession& s = *started.session;
  const auto window = s.wait_for_window("Tamsel", 90s);
  ASSERT_TRUE(window) << "no window named Tamsel: " << s.end_report();
  const auto g = s.geometry(*window);
  ASSERT_TRUE(g);
  const tamsel::testing::FirstCanvasScreens screens = tamsel::testing::open_first_preset_canvas(s, *g);
  ASSERT_TRUE(screens.canvas) << "the canvas never showed: " << s.end_report();
  const WindowGeometry w = tamsel::testing::shell_session_window_in(*screens.canvas, *g);

  // The pointer rests off the canvas (over the status bar) while a screenshot
  // is taken, so no brush cursor lies over the paper.
  const auto rest_pointer = [&] {
    s.xdotool({"mousemove", std::to_string(w.x + w.width / 2), std::to_string(w.y + w.height - 6)});
  };
  rest_pointer();
  std::this_thread::sleep_for(500ms);
  const auto mid = tamsel::testing::shell_session_paper_run(*screens.canvas, w);
  const int mid_y = w.y + w.height / 2;
  const PaperCross centre = view_zoom_cross(*screens.canvas, w, (mid.first + mid.second) / 2, mid_y);
  ASSERT_GT(centre.width(), 200);
  ASSERT_GT(centre.height(), 100);
  // A point off the canvas's centre, so a zoom about the centre would move it.
  const int px = centre.across.first + centre.width() / 4;
  const int py = centre.down.first + centre.height() / 3;
  const auto before_shot = s.screenshot();
  ASSERT_TRUE(before_shot);
  const PaperCross before = view_zoom_cross(*before_shot, w, px, py);
  ASSERT_GT(before.width(), 200);

  s.xdotool({"mousemove", std::to_string(px), std::to_string(py)});
  std::this_thread::sleep_for(300ms);
  for (int i = 0; i < 3; ++i) s.xdotool({"click", "5"});  // the wheel towards the user: zoom out
  std::this_thread::sleep_for(300ms);
  rest_pointer();
  const auto after_shot = s.screenshot_until(
      [&](const Screenshot& shot) { return view_zoom_cross(shot, w, px, py).width() < before.width() * 0.95; }, 120s);
  ASSERT_TRUE(after_shot);
  const PaperCross after = view_zoom_cross(*after_shot, w, px, py);
  ASSERT_LT(after.width(), before.width() * 0.95) << "the wheel did not zoom the canvas: " << s.end_report();

  const double k = double(after.width()) / before.width();
  EXPECT_NEAR(double(after.height()) / before.height(), k, 0.02) << "the canvas keeps its aspect ratio";
  // The pointer's place on the canvas, as a share of its width and height, is unchanged.
  const double u0 = double(px - before.across.first) / before.width();
  const double u1 = double(px - after.across.first) / after.width();
  const double v0 = double(py - before.down.first) / before.height();
  const double v1 = double(py - after.down.first) / after.height();
  EXPECT_NEAR((u1 - u0) * after.width(), 0.0, 2.0);
  EXPECT_NEAR((v1 - v0) * after.height(), 0.0, 2.0);

  EXPECT_TRUE(s.request_close(*window));
  EXPECT_EQ(s.wait_exit(30s), 0) << s.end_report();
}

}  // namespace
