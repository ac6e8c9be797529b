// The real program draws its menu titles in the UI language of the settings:
// with "ja" the top bar shows Japanese glyphs, each drawn from the CJK font
// (no repeated missing-glyph box), and the bar differs from the same region
// in "en-US".

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/scripted_session.h"
#include "test_paths.h"

namespace {

using namespace std::chrono_literals;
using tamsel::testing::Screenshot;
using tamsel::testing::ScriptedSession;

// Points of the top bar (the window is not scaled under Xvfb).
constexpr int kLanguageTestBarHeight = 26;

// One run of inked columns in the bar: its width, its ink and its column
// profile; two identical boxes have equal shapes.
struct InkRun {
  int width = 0;
  int ink = 0;
  std::vector<int> columns;
  auto key() const { return std::tie(width, ink, columns); }
  bool operator<(const InkRun& o) const { return key() < o.key(); }
};

struct TopBar {
  std::vector<InkRun> runs;
  std::vector<int> columns;  // ink per column of the whole bar
  int ink = 0;
};

// Ink is whatever differs clearly from the bar's fill (its right end holds no title).
TopBar read_top_bar(const Screenshot& shot, int x0, int y0, int width) {
  const Screenshot::Pixel fill = shot.at(x0 + width - 4, y0 + kLanguageTestBarHeight / 2);
  TopBar bar;
  InkRun run;
  // The bar's last row is its border line.
  for (int x = x0; x < x0 + width; ++x) {
    int column = 0;
    for (int y = y0 + 1; y < y0 + kLanguageTestBarHeight - 2; ++y) {
      const Screenshot::Pixel p = shot.at(x, y);
      column += std::abs(p.r - fill.r) + std::abs(p.g - fill.g) + std::abs(p.b - fill.b) > 90;
    }
    bar.columns.push_back(column);
    bar.ink += column;
    if (column > 0) {
      ++run.width;
      run.ink += column;
      run.columns.push_back(column);
    } else if (run.width > 0) {
      bar.runs.push_back(std::exchange(run, {}));
    }
  }
  if (run.width > 0) bar.runs.push_back(run);
  return bar;
}

bool bar_test_paper_shown(const Screenshot& shot, int x, int y) {
  const Screenshot::Pixel p = shot.at(x, y);
  return p.r >= 253 && p.g >= 253 && p.b >= 253;
}

// Starts the program in `locale` and reads its top bar once the first frame is on screen.
std::optional<TopBar> top_bar_in(const std::string& locale, std::string& why_not) {
  tamsel::testing::ScriptedSessionOptions options;
  options.executable = TAMSEL_EXE;
  // No first-start pen-input notice over the canvas or the bar.
  options.settings_toml =
      "show_home_on_startup = false\nwindows_ink_notice_seen = true\nlocale = \"" + locale + "\"\n";
  auto started = ScriptedSession::start(options);
  if (!started.ok()) {
    why_not = started.why_not;
    return std::nullopt;
  }
  ScriptedSession& s = *started.session;
  const auto window = s.wait_for_window("Tamsel", 90s);
  EXPECT_TRUE(window) << locale << ": no window named Tamsel: " << s.end_report();
  if (!window) return std::nullopt;
  const auto g = s.geometry(*window);
  EXPECT_TRUE(g);
  if (!g) return std::nullopt;
  const int paper_x = g->x + 56 + 920 / 2, paper_y = g->y + 64 + 708 / 2;
  const auto shot = s.screenshot_until(
      [&](const Screenshot& shot) {
        return bar_test_paper_shown(shot, paper_x, paper_y) && read_top_bar(shot, g->x, g->y, g->width).ink > 0;
      },
      300s);
  EXPECT_TRUE(shot && bar_test_paper_shown(*shot, paper_x, paper_y)) << locale << ": the first frame never showed";
  if (!shot) return std::nullopt;
  TopBar bar = read_top_bar(*shot, g->x, g->y, g->width);
  EXPECT_TRUE(s.request_close(*window));
  EXPECT_EQ(s.wait_exit(30s), 0) << locale;
  return bar;
}

TEST(UiLanguageSession, JapaneseMenuTitlesDrawCjkGlyphsNotBoxes) {
  std::string why_not;
  const auto english = top_bar_in("en-US", why_not);
  if (!why_not.empty()) GTEST_SKIP() << why_not;
  ASSERT_TRUE(english);
  const auto japanese = top_bar_in("ja", why_not);
  ASSERT_TRUE(japanese);

  // Nine menu titles of several glyphs each.
  EXPECT_GE(english->runs.size(), 20u);
  ASSERT_GE(japanese->runs.size(), 20u);
  EXPECT_NE(japanese->columns, english->columns) << "the titles changed with the language";

  // Missing glyphs all draw the same box: the Japanese runs take many shapes.
  const std::set<InkRun> shapes(japanese->runs.begin(), japanese->runs.end());
  EXPECT_GE(shapes.size(), 15u) << "of " << japanese->runs.size() << " runs";
  // CJK glyphs are dense: the Japanese bar carries more ink per title than the Latin one.
  EXPECT_GT(japanese->ink, english->ink);
}

}  // namespace
