// Recovering work after the program was killed: a stroke painted on a new
// canvas reaches a recovery snapshot, the program is killed with SIGKILL,
// the next start in the same HOME offers the backup, Restore brings the
// canvas back as it was on screen before the kill, and the recovery folder
// then holds only the new run's files. The screenshots are kept as
// PPM files in a folder whose path the test prints.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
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
using tamsel::testing::WindowGeometry;
namespace fs = std::filesystem;

void recovery_session_keep(const Screenshot& shot, const std::string& name) {
  tamsel::testing::keep_screenshot(shot, "tamsel_recovery_session", name);
}

std::vector<std::uint8_t> recovery_session_band(const Screenshot& shot, int x0, int x1, int y0, int y1) {
  return tamsel::testing::screenshot_band(shot, x0, x1, y0, y1);
}

// The box of undimmed accent pixels (a modal dialog's primary button: the
// backdrop dims everything else) in the window's middle; left, top, right, bottom.
std::optional<std::array<int, 4>> recovery_session_primary_button(const Screenshot& shot, const WindowGeometry& g) {
  std::array<int, 4> box{g.x + g.width, g.y + g.height, g.x, g.y};
  int count = 0;
  for (int y = g.y + g.height / 4; y < g.y + g.height * 3 / 4; ++y) {
    for (int x = g.x + g.width / 4; x < g.x + g.width * 3 / 4; ++x) {
      if (!tamsel::testing::shell_session_is_accent(shot.at(x, y))) continue;
      ++count;
      box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    }
  }
  if (count < 150) return std::nullopt;
  return box;
}

// The recovery snapshot of the running session written after `since`, once
// its companion is there too and no write is in progress; its file name.
std::optional<std::string> recovery_session_complete_snapshot(const fs::path& folder, fs::file_time_type since) {
  std::error_code ec;
  std::optional<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".tamsel-tmp-")) return std::nullopt;  // a write in progress
    if (!name.starts_with("tab") || entry.path().extension() != ".kelvarin") continue;
    fs::path meta = entry.path();
    meta.replace_extension("meta");
    if (fs::file_size(entry.path(), ec) > 0 && fs::last_write_time(entry.path(), ec) >= since && fs::exists(meta)) {
      found = name;
    }
  }
  return found;
}

std::vector<std::string> recovery_session_listing(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RecoverySession, AKilledRunsSnapshotIsOfferedAtTheNextStartAndRestoresTheCanvas) {
  tamsel::testing::ScriptedSessionOptions options;
  options.executable = TAMSEL_EXE;
  // Snapshots every 5 seconds (the shortest interval) once the canvas has
  // been left alone for 2 seconds.
  options.environment = {"LANG=en_US.UTF-8", "LC_ALL=", "LC_MESSAGES=", "KELVARIN_AUTOSAVE_SECS=5"};
  options.settings_toml = "windows_ink_notice_seen = true\n";
  auto started = ScriptedSession::start(options);
  if (!started.ok()) GTEST_SKIP() << started.why_not;
  ScriptedSession& s = *started.session;
  const fs::path folder = s.config_dir() / "autosave";

  // A new canvas from the home screen's first preset.
  const auto window = s.wait_for_window("Tamsel", 90s);
  ASSERT_TRUE(window) << s.end_report();
  const auto g = s.geometry(*window);
  ASSERT_TRUE(g);
  const auto opened = tamsel::testing::open_first_preset_without_notice(s, *g);
  ASSERT_TRUE(opened.home) << "no home screen: " << s.end_report();
  ASSERT_TRUE(opened.canvas) << "the canvas never showed: " << s.end_report();
  const Screenshot& canvas = *opened.canvas;
  const auto paper = tamsel::testing::shell_session_paper_run(canvas, *g);
  ASSERT_GT(paper.second - paper.first, 200) << "the paper shows on the middle row";

  // A drag with the Brush across the middle of the paper.
  const int width = paper.second - paper.first;
  const int x0 = paper.first + width / 4, x1 = paper.first + width * 3 / 4;
  const int y = g->y + g->height / 2;
  tamsel::testing::drag_along_row(s, x0, x1, y);
  const int b0 = paper.first + 4, b1 = paper.second - 4, r0 = y - 40, r1 = y + 40;
  const auto blank = recovery_session_band(canvas, b0, b1, r0, r1);
  const auto stroked = s.screenshot_until(
      [&](const Screenshot& shot) { return recovery_session_band(shot, b0, b1, r0, r1) != blank; }, 120s);
  ASSERT_TRUE(stroked && recovery_session_band(*stroked, b0, b1, r0, r1) != blank)
      << "no stroke appeared: " << s.end_report();
  // Undo and redo: the canvas then shows the stroke from the document's own
  // pixels, as a restored document shows them, not from the stroke's preview.
  std::this_thread::sleep_for(1s);
  s.xdotool({"key", "--clearmodifiers", "ctrl+z"});
  ASSERT_TRUE(s.screenshot_until(
      [&](const Screenshot& shot) { return recovery_session_band(shot, b0, b1, r0, r1) == blank; }, 60s))
      << "Ctrl+Z did not take the stroke away: " << s.end_report();
  s.xdotool({"key", "--clearmodifiers", "ctrl+shift+z"});
  ASSERT_TRUE(s.screenshot_until(
      [&](const Screenshot& shot) { return recovery_session_band(shot, b0, b1, r0, r1) != blank; }, 60s))
      << "Ctrl+Shift+Z did not bring the stroke back: " << s.end_report();
  const auto painted_at = fs::file_time_type::clock::now();

  // Two complete snapshots written after the last edit (the second one well
  // after it), then the canvas as it shows.
  std::optional<std::string> snapshot;
  std::optional<fs::file_time_type> first_written;
  for (auto until = std::chrono::steady_clock::now() + 180s; std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(250ms);
    const auto since = first_written ? *first_written + std::chrono::nanoseconds(1) : painted_at;
    const auto found = recovery_session_complete_snapshot(folder, since);
    if (!found) continue;
    snapshot = found;
    if (first_written) break;
    std::error_code ec;
    first_written = fs::last_write_time(folder / *found, ec);
  }
  ASSERT_TRUE(snapshot) << "no recovery snapshot was written: " << s.end_report();
  // "tab<n>-<session>.kelvarin": the killed run's session.
  const std::size_t dash = snapshot->find('-');
  const std::string killed_session = snapshot->substr(dash + 1, snapshot->size() - dash - 1 - 9);
  ASSERT_TRUE(fs::exists(folder / (".autosave-session-" + killed_session + ".lock"))) << *snapshot;
  // The pointer leaves the canvas, so no brush outline shows on it.
  const std::string rest_x = std::to_string(g->x + g->width / 2), rest_y = std::to_string(g->y + 3);
  s.xdotool({"mousemove", rest_x, rest_y});
  std::this_thread::sleep_for(1s);
  const auto before = s.screenshot();
  ASSERT_TRUE(before);
  recovery_session_keep(*before, "before_kill.ppm");
  const auto band_before = recovery_session_band(*before, b0, b1, r0, r1);
  s.kill_now();
  ASSERT_TRUE(s.wait_exit(30s)) << "SIGKILL did not end the program";

  // The next start offers the backup: a modal dialog over the dimmed window
  // whose primary button is Restore.
  ASSERT_TRUE(s.start_again());
  const auto again = s.wait_for_window("Tamsel", 90s);
  ASSERT_TRUE(again) << s.end_report();
  const auto g2 = s.geometry(*again);
  ASSERT_TRUE(g2);
  ASSERT_EQ(std::make_pair(g2->width, g2->height), std::make_pair(g->width, g->height));
  // Where the window lies may change between runs; the canvas lies as before inside it.
  const int dx = g2->x - g->x, dy = g2->y - g->y;
  const auto band_now = [&](const Screenshot& shot) {
    return recovery_session_band(shot, b0 + dx, b1 + dx, r0 + dy, r1 + dy);
  };
  const auto offered = s.screenshot_until(
      [&](const Screenshot& shot) { return recovery_session_primary_button(shot, *g2).has_value(); }, 300s);
  ASSERT_TRUE(offered && recovery_session_primary_button(*offered, *g2)) << "no recovery offer: " << s.end_report();
  recovery_session_keep(*offered, "offer.ppm");
  const auto restore = *recovery_session_primary_button(*offered, *g2);
  s.xdotool({"mousemove", std::to_string((restore[0] + restore[2]) / 2), std::to_string((restore[1] + restore[3]) / 2)});
  std::this_thread::sleep_for(300ms);
  s.xdotool({"click", "1"});
  std::this_thread::sleep_for(300ms);
  s.xdotool({"mousemove", std::to_string(g2->x + g2->width / 2), std::to_string(g2->y + 3)});

  // The restored canvas shows what the canvas showed before the kill. Most
  // runs match pixel for pixel; now and then the stroke's soft edge on screen
  // differs by one step of the display (8 of 255) from the live canvas
  // before the kill, so that much is allowed and reported. (The restored
  // document's own pixels are checked exactly against the snapshot by the
  // autosave kill test of the app tests.)
  const auto within_a_step = [&](const Screenshot& shot) {
    const auto now = band_now(shot);
    if (now.size() != band_before.size()) return false;
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (std::abs(int(now[i]) - int(band_before[i])) > 8) return false;
    }
    return true;
  };
  const auto restored = s.screenshot_until(within_a_step, 120s);
  ASSERT_TRUE(restored) << s.end_report();
  std::this_thread::sleep_for(1s);
  const auto settled = s.screenshot_until([&](const Screenshot& shot) { return band_now(shot) == band_before; }, 10s);
  ASSERT_TRUE(settled);
  recovery_session_keep(*settled, "restored.ppm");
  EXPECT_TRUE(within_a_step(*settled)) << "the restored canvas differs from the one before the kill";
  if (band_now(*settled) != band_before) {
    std::size_t differing = 0;
    const auto now = band_now(*settled);
    for (std::size_t i = 0; i < now.size(); ++i) differing += now[i] != band_before[i];
    std::cout << "[ note ] " << differing << " colour values of the restored canvas differ by one display step\n";
  }

  // The killed run's backup now lives under the new run's names; nothing of
  // the killed run is left but its lock file (the next start removes it), and
  // no write was left torn. The restored work is still unsaved, so the quit
  // keeps its snapshot for the next start.
  const auto check_folder = [&](const char* when) {
    bool snapshot_kept = false;
    for (const std::string& name : recovery_session_listing(folder)) {
      if (name.starts_with(".autosave-session-")) continue;
      EXPECT_EQ(name.find(killed_session), std::string::npos) << when << ", the killed run's file is left: " << name;
      EXPECT_FALSE(name.starts_with(".tamsel-tmp-")) << when << ": " << name;
      snapshot_kept = snapshot_kept || name.ends_with(".kelvarin");
    }
    EXPECT_TRUE(snapshot_kept) << when;
  };
  check_folder("after the restore");
  EXPECT_TRUE(s.request_close(*again));
  EXPECT_EQ(s.wait_exit(60s), 0) << s.end_report();
  check_folder("after the quit");
}

}  // namespace
