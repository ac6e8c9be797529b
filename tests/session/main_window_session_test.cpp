// The whole main window, end to end, from an empty settings folder: the home
// screen, then a canvas size preset clicked on it, then the canvas framed by
// the tool strip, the options bar, both dock areas, the document tab and the
// status bar; the same in Japanese; and a restart with the settings the
// first run saved keeps the dock layout. The screenshots are kept as PPM
// files in a folder whose path the test prints.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "support/scripted_session.h"
#include "support/session_canvas.h"
#include "test_paths.h"

namespace {

using namespace std::chrono_literals;
using tamsel::testing::Screenshot;
using tamsel::testing::ScriptedSession;
using tamsel::testing::WindowGeometry;
using tamsel::testing::shell_session_ink;
using tamsel::testing::shell_session_paper_run;
namespace fs = std::filesystem;

// The distinct shapes of ink runs along the top bar (menu titles): glyphs a
// font lacks all draw the same box, real glyphs take many shapes.
std::set<std::vector<int>> shell_session_title_shapes(const Screenshot& shot, const WindowGeometry& g) {
  // The titles' rows, above the bar's separator lines.
  const int bar = 16;
  const Screenshot::Pixel fill = shot.at(g.x + g.width - 4, g.y + bar / 2);
  std::set<std::vector<int>> shapes;
  std::vector<int> run;
  for (int x = g.x; x < g.x + g.width; ++x) {
    int column = 0;
    for (int y = g.y + 1; y < g.y + bar; ++y) {
      const Screenshot::Pixel p = shot.at(x, y);
      column += std::abs(p.r - fill.r) + std::abs(p.g - fill.g) + std::abs(p.b - fill.b) > 120;
    }
    if (column > 0) run.push_back(column);
    if (column == 0 && !run.empty()) shapes.insert(std::exchange(run, {}));
  }
  return shapes;
}

void shell_session_keep(const Screenshot& shot, const fs::path& file) {
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
  std::cout << "[ screenshot ] " << file.string() << "\n";
}

fs::path shell_session_artefacts() {
  const fs::path dir = fs::path(::testing::TempDir()) / "tamsel_main_window_session";
  fs::create_directories(dir);
  return dir;
}

std::string shell_session_read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The value line of `key` in the settings text ("" when absent).
std::string shell_session_setting_line(const std::string& toml, const std::string& key) {
  std::istringstream lines(toml);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key + " =", 0) == 0 || line.rfind(key + "=", 0) == 0) return line;
  }
  return {};
}

// The window as the screenshot shows it: its size from the window system,
// its top-left corner where the first pixel brighter than the bare screen lies.
WindowGeometry shell_session_window_in(const Screenshot& shot, WindowGeometry g) {
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const Screenshot::Pixel p = shot.at(x, y);
      if (p.r + p.g + p.b > 24) return {x, y, g.width, g.height};
    }
  }
  return g;
}

struct CanvasRun {
  std::optional<Screenshot> canvas;
  WindowGeometry window;
  std::string settings_text;  // the settings file after the program ended
};

// One run: the home screen, a click on the first canvas preset, the canvas in its frame.
CanvasRun run_to_canvas(const std::string& label, std::vector<std::string> environment,
                        std::optional<std::string> settings, std::string& why_not) {
  tamsel::testing::ScriptedSessionOptions options;
  options.executable = TAMSEL_EXE;
  options.environment = std::move(environment);
  options.settings_toml = std::move(settings);
  auto started = ScriptedSession::start(options);
  if (!started.ok()) {
    why_not = started.why_not;
    return {};
  }
  ScriptedSession& s = *started.session;
  CanvasRun result;
  const auto window = s.wait_for_window("Tamsel", 90s);
  EXPECT_TRUE(window) << label << ": no window named Tamsel: " << s.end_report();
  if (!window) return result;
  const auto g = s.geometry(*window);
  EXPECT_TRUE(g);
  if (!g) return result;
  result.window = *g;
  const fs::path artefacts = shell_session_artefacts();

  const tamsel::testing::CanvasOpening opened = tamsel::testing::open_first_canvas(s, *g);
  EXPECT_TRUE(opened.drawn) << label << ": the window never drew: " << s.end_report();
  EXPECT_TRUE(opened.home) << label << ": the home screen never showed its New Canvas button: " << s.end_report();
  if (!opened.home) return result;
  shell_session_keep(*opened.home, artefacts / (label + "-home.ppm"));
  result.canvas = opened.canvas;
  if (result.canvas) {
    shell_session_keep(*result.canvas, artefacts / (label + "-canvas.ppm"));
    result.window = shell_session_window_in(*result.canvas, *g);
  }
  EXPECT_TRUE(s.request_close(*window));
  EXPECT_EQ(s.wait_exit(30s), 0) << label << ": " << s.end_report();
  result.settings_text = shell_session_read(s.config_dir() / "settings.toml");
  return result;
}

// The canvas in its frame: paper between the tool strip and the main dock,
// and text or icons in each of the bars and docks around it.
void expect_framed_canvas(const Screenshot& shot, const WindowGeometry& g, const std::string& label) {
  const auto paper = shell_session_paper_run(shot, g);
  EXPECT_GT(paper.second - paper.first, 200) << label << ": the canvas shows the paper colour";
  EXPECT_GT(paper.first, g.x + 52) << label << ": the tool strip lies left of the canvas";
  EXPECT_LT(paper.second, g.x + g.width - 220) << label << ": the main dock lies right of the canvas";
  const int mid = g.y + g.height / 2;
  EXPECT_GT(shell_session_ink(shot, g.x, g.y + 60, g.x + 52, mid), 40) << label << ": the tool strip's keys";
  EXPECT_GT(shell_session_ink(shot, g.x + g.width - 300, g.y + 60, g.x + g.width, g.y + 120), 20)
      << label << ": the main dock's tabs";
  EXPECT_GT(shell_session_ink(shot, g.x, g.y + g.height - 24, g.x + g.width, g.y + g.height), 20)
      << label << ": the status bar";
  EXPECT_GT(shell_session_ink(shot, g.x, g.y + 26, g.x + g.width, g.y + 64), 20)
      << label << ": the options bar and the document tab";
}

TEST(MainWindowSession, HomeScreenToCanvasInEnglishAndJapaneseAndTheLayoutSurvivesARestart) {
  std::string why_not;
  const std::vector<std::string> english{"LANG=en_US.UTF-8", "LC_ALL=", "LC_MESSAGES="};
  const CanvasRun first = run_to_canvas("en", english, std::nullopt, why_not);
  if (!why_not.empty()) GTEST_SKIP() << why_not;
  ASSERT_TRUE(first.canvas) << "the canvas never showed after the preset was clicked";
  expect_framed_canvas(*first.canvas, first.window, "en");

  const CanvasRun japanese =
      run_to_canvas("ja", {"LANG=ja_JP.UTF-8", "LC_ALL=", "LC_MESSAGES="}, std::nullopt, why_not);
  ASSERT_TRUE(japanese.canvas) << "ja: the canvas never showed after the preset was clicked";
  const WindowGeometry jg = japanese.window;
  expect_framed_canvas(*japanese.canvas, jg, "ja");
  const WindowGeometry eg = first.window;
  EXPECT_GE(shell_session_title_shapes(*japanese.canvas, jg).size(), 15u)
      << "Japanese titles draw real glyphs, not boxes";
  EXPECT_NE(shell_session_title_shapes(*japanese.canvas, jg), shell_session_title_shapes(*first.canvas, eg));

  // The first run saved its dock layout; a restart over those settings keeps it.
  const std::string before = shell_session_setting_line(first.settings_text, "dock_layout");
  ASSERT_FALSE(before.empty()) << "the first run saved no dock layout:\n" << first.settings_text;
  const CanvasRun second = run_to_canvas("en-restart", english, first.settings_text, why_not);
  ASSERT_TRUE(second.canvas);
  const std::string after = shell_session_setting_line(second.settings_text, "dock_layout");
  EXPECT_EQ(after, before);
  EXPECT_EQ(shell_session_setting_line(second.settings_text, "dock_layout_left"),
            shell_session_setting_line(first.settings_text, "dock_layout_left"));
  expect_framed_canvas(*second.canvas, second.window, "en-restart");
}

}  // namespace
