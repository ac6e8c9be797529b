// The real program's root UI on a fresh start (no settings file): the window
// opens on the home screen, drawn as the top bar with the menu titles over
// the home page's framed panel, so the first frame is not blank; the
// canvas's white paper does not show through.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <tuple>

#include "support/scripted_session.h"
#include "test_paths.h"

namespace {

using namespace std::chrono_literals;
using tamsel::testing::Screenshot;
using tamsel::testing::ScriptedSession;

// Pixels of the top bar's rows that differ clearly from the bar's own fill:
// the menu titles.
int root_session_title_ink(const Screenshot& shot, int x0, int y0, int width) {
  const Screenshot::Pixel fill = shot.at(x0 + width - 4, y0 + 10);
  int ink = 0;
  for (int y = y0 + 2; y < y0 + 18; ++y) {
    for (int x = x0; x < x0 + width; ++x) {
      const Screenshot::Pixel p = shot.at(x, y);
      ink += std::abs(p.r - fill.r) + std::abs(p.g - fill.g) + std::abs(p.b - fill.b) > 150;
    }
  }
  return ink;
}

TEST(RootLayoutSession, FreshStartShowsTheTopBarOverTheHomePage) {
  tamsel::testing::ScriptedSessionOptions options;
  options.executable = TAMSEL_EXE;
  auto started = ScriptedSession::start(options);
  if (!started.ok()) GTEST_SKIP() << started.why_not;
  ScriptedSession& s = *started.session;

  const auto window = s.wait_for_window("Tamsel", 90s);
  ASSERT_TRUE(window) << "no window named Tamsel: " << s.end_report();
  const auto g = s.geometry(*window);
  ASSERT_TRUE(g);
  const auto shot = s.screenshot_until(
      [&](const Screenshot& shot) { return root_session_title_ink(shot, g->x, g->y, g->width) > 50; }, 300s);
  ASSERT_TRUE(shot) << "the top bar never showed its titles: " << s.end_report();

  // Below the bar the home page fills the window: one dark panel colour with
  // its frame, and no paper.
  std::set<std::tuple<int, int, int>> colours;
  bool paper = false;
  for (int y = g->y + 40; y < g->y + g->height; y += 37) {
    for (int x = g->x; x < g->x + g->width; x += 41) {
      const Screenshot::Pixel p = shot->at(x, y);
      colours.insert({p.r, p.g, p.b});
      paper = paper || (p.r > 250 && p.g > 250 && p.b > 250);
    }
  }
  EXPECT_FALSE(paper) << "the home page covers the canvas";
  const Screenshot::Pixel middle = shot->at(g->x + g->width / 2, g->y + g->height / 2);
  EXPECT_LT(middle.r + middle.g + middle.b, 3 * 40) << "the page is drawn in the dark theme's panel colour";

  ASSERT_TRUE(s.request_close(*window));
  EXPECT_EQ(s.wait_exit(30s), 0);
}

}  // namespace
