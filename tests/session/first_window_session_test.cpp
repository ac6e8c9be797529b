// The real program in a scripted session: a fresh home with the home screen
// turned off opens the 1280 x 800 "Tamsel" window showing the first
// document's white paper through the GPU layer, sits idle without spending
// CPU time, and ends with status 0 on a close request, leaving only the
// session line in the crash log.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/scripted_session.h"
#include "test_paths.h"

namespace {

using namespace std::chrono_literals;
using tamsel::testing::Screenshot;
using tamsel::testing::ScriptedSession;

bool near(Screenshot::Pixel p, int r, int g, int b, int tolerance) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

TEST(FirstWindowSession, PaperShowsIdleIsQuietAndCloseExitsCleanly) {
  tamsel::testing::ScriptedSessionOptions options;
  options.executable = TAMSEL_EXE;
  // No first-start pen-input notice over the canvas: this run looks at the paper.
  options.settings_toml = "show_home_on_startup = false\nwindows_ink_notice_seen = true\n";
  auto started = ScriptedSession::start(options);
  if (!started.ok()) GTEST_SKIP() << started.why_not;
  ScriptedSession& s = *started.session;

  const auto window = s.wait_for_window("Tamsel", 90s);
  ASSERT_TRUE(window) << "no window named Tamsel: " << s.end_report();
  const auto g = s.geometry(*window);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, 1280);
  EXPECT_EQ(g->height, 800);

  // The canvas square sits in the area the panels leave (56 px left, 304
  // right, 64 top, 28 bottom); its middle shows the paper, the panels' place
  // the dark backdrop.
  const int canvas_x = g->x + 56 + 920 / 2, canvas_y = g->y + 64 + 708 / 2;
  const int backdrop_x = g->x + 1280 - 150, backdrop_y = g->y + 400;
  const auto shot = s.screenshot_until(
      [&](const Screenshot& shot) { return near(shot.at(canvas_x, canvas_y), 255, 255, 255, 2); }, 300s);
  ASSERT_TRUE(shot);
  const auto paper = shot->at(canvas_x, canvas_y);
  EXPECT_TRUE(near(paper, 255, 255, 255, 2)) << paper.r << " " << paper.g << " " << paper.b;
  const auto backdrop = shot->at(backdrop_x, backdrop_y);
  EXPECT_LT(backdrop.r + backdrop.g + backdrop.b, 3 * 80) << backdrop.r << " " << backdrop.g << " " << backdrop.b;

  // Idle: no input, nothing due, so the loop sleeps.
  std::this_thread::sleep_for(1s);
  const auto before = s.cpu_seconds();
  std::this_thread::sleep_for(10s);
  const auto after = s.cpu_seconds();
  ASSERT_TRUE(before && after);
  EXPECT_LT(*after - *before, 0.5) << "CPU seconds over 10 idle seconds";

  // A resized window lays the canvas out again in the area left at its new size.
  ASSERT_EQ(s.xdotool({"windowsize", *window, "900", "700"}), 0);
  const int resized_x = g->x + 56 + (900 - 360) / 2, resized_y = g->y + 64 + (700 - 92) / 2;
  const auto resized = s.screenshot_until(
      [&](const Screenshot& shot) {
        return near(shot.at(resized_x, resized_y), 255, 255, 255, 2) &&
               !near(shot.at(g->x + 900 - 100, resized_y), 255, 255, 255, 2);
      },
      60s);
  ASSERT_TRUE(resized);
  EXPECT_TRUE(near(resized->at(resized_x, resized_y), 255, 255, 255, 2));
  EXPECT_FALSE(near(resized->at(g->x + 900 - 100, resized_y), 255, 255, 255, 2));

  ASSERT_TRUE(s.request_close(*window));
  EXPECT_EQ(s.wait_exit(30s), 0);
  const std::string log = ScriptedSession::read_file(s.crash_log());
  EXPECT_EQ(log.find("session start: Tamsel"), log.find("session start"));
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_FALSE(std::filesystem::exists(s.message_sink())) << ScriptedSession::read_file(s.message_sink());
}

// The renderer's pipelines take seconds to build on a software device; the
// loop answers meanwhile, so a termination request during start-up ends the
// process at once, normally.
TEST(FirstWindowSession, TerminationDuringStartUpEndsPromptly) {
  tamsel::testing::ScriptedSessionOptions options;
  options.executable = TAMSEL_EXE;
  auto started = ScriptedSession::start(options);
  if (!started.ok()) GTEST_SKIP() << started.why_not;
  ScriptedSession& s = *started.session;
  ASSERT_TRUE(s.wait_for_window("Tamsel", 90s)) << s.end_report();
  const auto t0 = std::chrono::steady_clock::now();
  s.terminate();
  EXPECT_EQ(s.wait_exit(30s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
}

}  // namespace
