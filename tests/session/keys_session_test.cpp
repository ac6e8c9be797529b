// Keys of the real program under Xvfb: X key events reach the shortcut table
// through the window layer's scan codes and run their command. On a fresh
// canvas the B key shows the Brush as the tool strip's chosen tool, E the
// Eraser, and B again brings back the very same strip.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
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

// The tool strip's pixels: the column left of the canvas, below the bars.
std::vector<std::uint8_t> keys_session_strip(const Screenshot& shot, const WindowGeometry& g) {
  std::vector<std::uint8_t> out;
  for (int y = g.y + 60; y < g.y + g.height - 40; ++y) {
    for (int x = g.x; x < g.x + 52; ++x) {
      const Screenshot::Pixel p = shot.at(x, y);
      out.insert(out.end(), {static_cast<std::uint8_t>(p.r), static_cast<std::uint8_t>(p.g),
                             static_cast<std::uint8_t>(p.b)});
    }
  }
  return out;
}

TEST(KeysSession, ToolKeysChangeTheChosenTool) {
  tamsel::testing::ScriptedSessionOptions options;
  options.executable = TAMSEL_EXE;
  options.environment = {"LANG=en_US.UTF-8", "LC_ALL=", "LC_MESSAGES="};
  options.settings_toml = "windows_ink_notice_seen = true\n";
  auto started = ScriptedSession::start(options);
  if (!started.ok()) GTEST_SKIP() << started.why_not;
  ScriptedSession& s = *started.session;

  const auto window = s.wait_for_window("Tamsel", 90s);
  ASSERT_TRUE(window) << "no window named Tamsel: " << s.end_report();
  const auto g = s.geometry(*window);
  ASSERT_TRUE(g);
  const auto opened = tamsel::testing::open_first_preset_without_notice(s, *g);
  ASSERT_TRUE(opened.home) << "the home screen never showed its New Canvas button: " << s.end_report();
  ASSERT_TRUE(opened.canvas) << "the canvas never showed: " << s.end_report();
  const WindowGeometry frame = *g;

  // B chooses the Brush (as at start), E the Eraser: the strip shows another tool chosen.
  s.xdotool({"key", "b"});
  std::this_thread::sleep_for(1s);
  const auto brush = s.screenshot();
  ASSERT_TRUE(brush);
  const std::vector<std::uint8_t> brush_strip = keys_session_strip(*brush, frame);
  s.xdotool({"key", "e"});
  const auto eraser = s.screenshot_until(
      [&](const Screenshot& shot) { return keys_session_strip(shot, frame) != brush_strip; }, 60s);
  EXPECT_TRUE(eraser) << "E changed nothing in the tool strip: " << s.end_report();
  s.xdotool({"key", "b"});
  const auto back = s.screenshot_until(
      [&](const Screenshot& shot) { return keys_session_strip(shot, frame) == brush_strip; }, 60s);
  EXPECT_TRUE(back) << "B did not bring the Brush back: " << s.end_report();

  EXPECT_TRUE(s.request_close(*window));
  EXPECT_EQ(s.wait_exit(30s), 0) << s.end_report();
}

}  // namespace
