// Recovering work after the program was killed: a stroke painted on a new
// canvas reaches a recovery snapshot, the program is killed with SIGKILL,
// the next start in the same HOME offers the backup, Restore brings the
// canvas back exactly as it was on screen before the kill, and the recovery
// folder then holds only the new run's files. The screenshots are kept as
// PPM files in a folder whose path the test prints.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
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
  const fs::path dir = fs::path(::testing::TempDir()) / "tamsel_recovery_session";
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
  std::cout << "[ screenshot ] " << (dir / name).string() << "\n";
}

std::vector<std::uint8_t> recovery_session_band(const Screenshot& shot, int x0, int x1, int y0, int y1) {
  std::vector<std::uint8_t> out;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const auto p = shot.at(x, y);
      out.insert(out.end(), {std::uint8_t(p.r), std::uint8_t(p.g), std::uint8_t(p.b)});
    }
  }
  return out;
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

TEST(RecoverySession, AKilledRunsSnapshotIsOfferedAtTheNextStartAndRestoredPixelForPixel) {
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
  const auto home = s.screenshot_until(
      [&](const Screenshot& shot) { return tamsel::testing::find_new_canvas_button(shot, *g).has_value(); }, 300s);
  ASSERT_TRUE(home && tamsel::testing::find_new_canvas_button(*home, *g)) << "no home screen: " << s.end_report();
  const auto button = *tamsel::testing::find_new_canvas_button(*home, *g);
  s.xdotool({"mousemove", std::to_string((button[0] + button[2]) / 2), std::to_string(button[3] + 25)});
  std::this_thread::sleep_for(300ms);
  s.xdotool({"click", "1"});
  const auto canvas = s.screenshot_until(
      [&](const Screenshot& shot) {
        const auto run = tamsel::testing::shell_session_paper_run(shot, *g);
        return run.second - run.first > 200;
      },
      300s);
  ASSERT_TRUE(canvas) << "the canvas never showed: " << s.end_report();
  const auto paper = tamsel::testing::shell_session_paper_run(*canvas, *g);
  ASSERT_GT(paper.second - paper.first, 200) << "the paper shows on the middle row";

  // A drag with the Brush across the middle of the paper.
  const int width = paper.second - paper.first;
  const int x0 = paper.first + width / 4, x1 = paper.first + width * 3 / 4;
  const int y = g->y + g->height / 2;
  s.xdotool({"mousemove", std::to_string(x0), std::to_string(y)});
  std::this_thread::sleep_for(200ms);
  s.xdotool({"mousedown", "1"});
  for (int i = 1; i <= 12; ++i) {
    s.xdotool({"mousemove", std::to_string(x0 + (x1 - x0) * i / 12), std::to_string(y)});
    std::this_thread::sleep_for(40ms);
  }
  s.xdotool({"mouseup", "1"});
  const auto painted_at = fs::file_time_type::clock::now();
  const int b0 = paper.first + 4, b1 = paper.second - 4, r0 = y - 40, r1 = y + 40;
  const auto blank = recovery_session_band(*canvas, b0, b1, r0, r1);
  const auto stroked = s.screenshot_until(
      [&](const Screenshot& shot) { return recovery_session_band(shot, b0, b1, r0, r1) != blank; }, 120s);
  ASSERT_TRUE(stroked && recovery_session_band(*stroked, b0, b1, r0, r1) != blank)
      << "no stroke appeared: " << s.end_report();

  // A complete snapshot written after the stroke, then the canvas as it shows.
  std::optional<std::string> snapshot;
  for (auto until = std::chrono::steady_clock::now() + 180s; !snapshot && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(250ms);
    snapshot = recovery_session_complete_snapshot(folder, painted_at);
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

  // The restored canvas equals the one before the kill, pixel for pixel.
  const auto restored = s.screenshot_until(
      [&](const Screenshot& shot) { return band_now(shot) == band_before; }, 120s);
  ASSERT_TRUE(restored) << s.end_report();
  recovery_session_keep(*restored, "restored.ppm");
  EXPECT_TRUE(band_now(*restored) == band_before)
      << "the restored canvas differs from the one before the kill";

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
