// Layers in the real program: two strokes on two layers, a new layer from
// its key, a duplicate and its removal from theirs, and the removal undone.
// What the stack holds after each step is read from the recovery snapshots
// the program writes (every 5 seconds once the canvas rests) by the
// independent manifest reader of the native container; the canvas on screen
// follows each step. The screenshots are kept as PPM files in a folder whose
// path the test prints.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/canvas_screens.h"
#include "support/scripted_session.h"
#include "test_paths.h"

namespace {

using namespace std::chrono_literals;
using tamsel::testing::Screenshot;
using tamsel::testing::ScriptedSession;
namespace fs = std::filesystem;

// The complete recovery snapshot in `folder` written after `since`: no write
// in progress, its companion there too.
std::optional<fs::path> layers_session_snapshot_after(const fs::path& folder, fs::file_time_type since) {
  std::error_code ec;
  std::optional<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".tamsel-tmp-")) return std::nullopt;
    if (!name.starts_with("tab") || entry.path().extension() != ".kelvarin") continue;
    fs::path meta = entry.path();
    meta.replace_extension("meta");
    if (fs::file_size(entry.path(), ec) > 0 && fs::last_write_time(entry.path(), ec) > since && fs::exists(meta)) {
      found = entry.path();
    }
  }
  return found;
}

// The layer names of a snapshot, bottom first, as the manifest reader prints them.
std::optional<std::vector<std::string>> layers_session_names(const fs::path& snapshot) {
  const std::string cmd =
      "python3 '" + std::string(TAMSEL_TEST_DATA) + "/format/manifest_reader.py' '" + snapshot.string() + "'";
  std::string output;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return std::nullopt;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
  if (::pclose(p) != 0) return std::nullopt;
  const std::size_t at = output.find("\"layers\":[");
  if (at == std::string::npos) return std::nullopt;
  const std::string list = output.substr(at, output.find("]]", at) - at);
  std::vector<std::string> names;
  const std::regex entry(R"re(\[\d+,"([^"]*)")re");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), entry); it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1].str());
  }
  return names;
}

// The layer names of the first snapshot written after `since` (waiting for
// the canvas to rest and the snapshot to come); none when none came.
std::optional<std::vector<std::string>> layers_session_stack_after(const fs::path& folder, fs::file_time_type since) {
  for (auto until = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(250ms);
    if (const auto snapshot = layers_session_snapshot_after(folder, since)) {
      if (auto names = layers_session_names(*snapshot)) return names;
    }
  }
  return std::nullopt;
}

TEST(LayersSession, NewDuplicateAndDeleteShowInTheStackAndOnTheCanvasAndUndoBringsTheCopyBack) {
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  tamsel::testing::ScriptedSessionOptions options;
  options.executable = TAMSEL_EXE;
  options.environment = {"LANG=en_US.UTF-8", "LC_ALL=", "LC_MESSAGES=", "KELVARIN_AUTOSAVE_SECS=5"};
  options.settings_toml = "windows_ink_notice_seen = true\n";
  auto started = ScriptedSession::start(options);
  if (!started.ok()) GTEST_SKIP() << started.why_not;
  ScriptedSession& s = *started.session;
  const fs::path folder = s.config_dir() / "autosave";

  const auto window = s.wait_for_window("Tamsel", 90s);
  ASSERT_TRUE(window) << s.end_report();
  const auto g = s.geometry(*window);
  ASSERT_TRUE(g);
  const auto opened = tamsel::testing::open_first_preset_without_notice(s, *g);
  ASSERT_TRUE(opened.canvas) << "the canvas never showed: " << s.end_report();
  const auto paper = tamsel::testing::shell_session_paper_run(*opened.canvas, *g);
  ASSERT_GT(paper.second - paper.first, 200) << "the paper shows on the middle row";
  const int width = paper.second - paper.first;
  const int y = g->y + g->height / 2;
  const int b0 = paper.first + 4, b1 = paper.second - 4, r0 = y - 60, r1 = y + 60;
  const auto band = [&](const Screenshot& shot) { return tamsel::testing::screenshot_band(shot, b0, b1, r0, r1); };
  const std::string rest_x = std::to_string(g->x + g->width / 2), rest_y = std::to_string(g->y + 3);
  // A stroke, then the screen once it shows with the pointer off the canvas.
  const auto stroke = [&](int x0, int x1, int row, const std::vector<std::uint8_t>& before) {
    tamsel::testing::drag_along_row(s, x0, x1, row);
    s.xdotool({"mousemove", rest_x, rest_y});
    return s.screenshot_until([&](const Screenshot& shot) { return band(shot) != before; }, 120s);
  };

  // The first stroke goes onto a layer made above the Paper; "n" adds the
  // second layer, which the second, crossing stroke paints on.
  const auto first = stroke(paper.first + width / 4, paper.first + width * 3 / 4, y - 20, band(*opened.canvas));
  ASSERT_TRUE(first) << "no stroke appeared: " << s.end_report();
  std::this_thread::sleep_for(1s);
  s.xdotool({"key", "--clearmodifiers", "n"});
  std::this_thread::sleep_for(500ms);
  auto mark = fs::file_time_type::clock::now();
  const auto second = stroke(paper.first + width / 3, paper.first + width * 2 / 3, y + 20, band(*first));
  ASSERT_TRUE(second) << "the second stroke did not appear: " << s.end_report();
  const auto two_layers = layers_session_stack_after(folder, mark);
  ASSERT_TRUE(two_layers) << "no snapshot after the second stroke: " << s.end_report();
  ASSERT_EQ(two_layers->size(), 3u) << "the Paper and two painted layers";
  EXPECT_EQ((*two_layers)[0], "Paper");

  // Ctrl+J duplicates the active layer (its stroke now shows twice over);
  // Shift+Delete removes the copy again and the canvas shows what it showed
  // before; undo brings the copy back, and the canvas with it.
  std::this_thread::sleep_for(1s);
  const auto two_shown = s.screenshot();
  ASSERT_TRUE(two_shown);
  mark = fs::file_time_type::clock::now();
  s.xdotool({"key", "--clearmodifiers", "ctrl+j"});
  const auto duplicated = layers_session_stack_after(folder, mark);
  ASSERT_TRUE(duplicated) << s.end_report();
  ASSERT_EQ(duplicated->size(), 4u);
  EXPECT_EQ((*duplicated)[0], "Paper");
  const auto doubled = s.screenshot_until([&](const Screenshot& shot) { return band(shot) != band(*two_shown); }, 30s);
  ASSERT_TRUE(doubled) << "the copy does not show on the canvas";
  tamsel::testing::keep_screenshot(*doubled, "tamsel_layers_session", "duplicated.ppm");
  mark = fs::file_time_type::clock::now();
  s.xdotool({"key", "--clearmodifiers", "shift+Delete"});
  const auto removed = layers_session_stack_after(folder, mark);
  ASSERT_TRUE(removed) << s.end_report();
  EXPECT_EQ(*removed, *two_layers);
  EXPECT_TRUE(s.screenshot_until([&](const Screenshot& shot) { return band(shot) == band(*two_shown); }, 30s))
      << "the canvas differs from the one before the copy was made";
  mark = fs::file_time_type::clock::now();
  s.xdotool({"key", "--clearmodifiers", "ctrl+z"});
  const auto undone = layers_session_stack_after(folder, mark);
  ASSERT_TRUE(undone) << s.end_report();
  EXPECT_EQ(*undone, *duplicated);
  EXPECT_TRUE(s.screenshot_until([&](const Screenshot& shot) { return band(shot) == band(*doubled); }, 30s))
      << "undo did not bring the copy back onto the canvas";

  EXPECT_TRUE(s.request_close(*window));
  s.wait_exit(60s);
}

}  // namespace
