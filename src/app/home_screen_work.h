#pragma once
// The home screen's share of each frame: recent Books as display names, the
// thumbnails a loader thread decoded (uploaded as textures), thumbnails made by quietly opening one
// recent document at a time while the user idles on the home screen, the
// home rows, and the message about a crash in the previous run once the home
// screen is left.
//
// UI thread only; the one channel receive never blocks.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "common/channel.h"
#include "common/clock.h"
#include "common/thumbnail_textures.h"
#include "settings/settings.h"
#include "ui/ui_pass_inputs.h"

namespace tamsel::app {

struct AppState;

inline constexpr std::uint32_t kMaxBackfillOpens = 8;
inline constexpr Duration kBackfillInterval = std::chrono::milliseconds(700);
inline constexpr std::uint64_t kMaxBackfillFileBytes = 256ull << 20;

struct HomeBackfillState {
  // The last scan for a candidate. Every scan sets it, found or not, so
  // entries whose files are missing are not probed on every frame.
  std::optional<Instant> last_attempt;
  std::unordered_set<std::string> tried;  // paths tried since the start; never cleared
  std::uint32_t opens = 0;
  bool quiet_open = false;  // the open in progress shows no notice and changes no workspace
};

// A recent entry as the home screen lists it.
using RecentEntryView = ui::HomeRecentView;

struct HomeScreenWork {
  // The last thumbnail loader started. It comes before its channel so that,
  // when the state goes, the channel closes first and the loader stops early
  // before it is joined.
  std::jthread loader;
  std::optional<Receiver<HomeThumbnailMessage>> thumbnails;  // while a loader runs
  HomeBackfillState backfill;
  // The recent entries as the home screen lists them, and when they were
  // last rebuilt (`refresh_recent_entries`).
  std::vector<RecentEntryView> rows;
  bool rows_built = false;
  std::optional<Instant> rows_refreshed;
  // The thumbnail folder; none: the settings folder's "thumbs" (tests give their own).
  std::optional<std::filesystem::path> thumbs_folder;
};

// The file name without its last extension ("Issue 3.final" for
// "Issue 3.final.tamselbook"); a name that starts with its only dot, and "..",
// stay whole; a path without a file name shows whole. Bytes that are not
// UTF-8 become U+FFFD.
std::string recent_book_display_name(const std::filesystem::path& path);
std::vector<ui::RecentBookRow> recent_book_rows(const std::vector<std::filesystem::path>& recent_books);

// Whether nothing keeps the backfill from running: the home screen shows, no
// document, no quit or close waiting, no recording, notice or modal state,
// and fewer than 8 backfill opens so far.
bool home_backfill_allowed(const AppState& app);
void backfill_home_thumbnail(AppState& app);
void drain_home_thumbnail_channel(AppState& app);
void show_crash_report_notice(AppState& app);
// While the home screen shows: refreshes its rows (unforced) and gives a copy; else empty.
ui::HomeInputs gather_home_inputs(AppState& app);

}  // namespace tamsel::app
