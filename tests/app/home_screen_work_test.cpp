// The home screen's work in the frame: quiet thumbnail backfill within its
// budgets, the thumbnail channel, the crash report message and recent Books.

#include "app/home_screen_work.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <vector>

#include "app/app_state.h"

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class HomeBackfillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("home_backfill_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    app_.clock = &clock_;
    app_.shell.home_visible = true;
    app_.services.ui_inputs.open_native_document = [this](AppState& app, const fs::path& p) {
      EXPECT_TRUE(app.home.backfill.quiet_open);
      opened_.push_back(p.filename().string());
      app.documents.document_open = true;
    };
    app_.services.ui_inputs.close_live_document_tab = [this](AppState& app) {
      ++closed_;
      app.documents.document_open = false;
    };
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path make_file(const std::string& name, std::uint64_t size = 16) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << "x";
    fs::resize_file(p, size);  // sparse: a large size costs no disk
    return p;
  }
  void add_recent(const fs::path& p, bool with_thumb = false) {
    settings::HomeRecentEntry e;
    e.path = p;
    if (with_thumb) e.thumb = "thumb.png";
    app_.settings.settings.home_recent.push_back(e);
  }
  // One frame of backfill every `step`.
  void run_frames(int n, Duration step = 700ms) {
    for (int i = 0; i < n; ++i) {
      backfill_home_thumbnail(app_);
      clock_.advance(step);
    }
  }

  fs::path dir_;
  ManualClock clock_{Instant{} + 1h};
  AppState app_;
  std::vector<std::string> opened_;
  int closed_ = 0;
};

TEST_F(HomeBackfillTest, OpensAtMostEightDocumentsOneEverySevenTenthsOfASecond) {
  for (int i = 0; i < 9; ++i) add_recent(make_file("doc" + std::to_string(i) + ".tamsel"));
  add_recent(make_file("has_thumb.tamsel"), true);
  settings::HomeRecentEntry book;
  book.path = make_file("comic.tamselbook");
  book.kind = settings::RecentKind::book;
  app_.settings.settings.home_recent.insert(app_.settings.settings.home_recent.begin(), book);

  run_frames(3, 100ms);  // 0.3 s: one open only
  EXPECT_EQ(opened_, std::vector<std::string>{"doc0.tamsel"});
  EXPECT_EQ(closed_, 1) << "the quietly opened tab is closed again";
  EXPECT_FALSE(app_.home.backfill.quiet_open);
  EXPECT_TRUE(app_.frame.redraw_requested);

  run_frames(20);
  ASSERT_EQ(opened_.size(), 8u) << "nine candidates, eight opens per run of the application";
  EXPECT_EQ(opened_.back(), "doc7.tamsel");
}

TEST_F(HomeBackfillTest, AFileOver256MiBIsMarkedButNeverOpened) {
  add_recent(make_file("huge.tamsel", 300ull << 20));
  add_recent(make_file("limit.tamsel", 256ull << 20));
  run_frames(4);
  EXPECT_EQ(opened_, std::vector<std::string>{"limit.tamsel"});
  EXPECT_TRUE(app_.home.backfill.tried.contains((dir_ / "huge.tamsel").native()));
  EXPECT_EQ(app_.home.backfill.opens, 1u);
}

TEST_F(HomeBackfillTest, AMissingFileIsPassedOverUntilItReturnsAndTheScanStaysThrottled) {
  const fs::path gone = dir_ / "gone.tamsel";
  add_recent(gone);
  run_frames(1, 100ms);
  EXPECT_TRUE(opened_.empty());
  EXPECT_FALSE(app_.home.backfill.tried.contains(gone.native())) << "not marked while missing";

  // The scan that found nothing counts: no file is probed again within 0.7 s.
  make_file("gone.tamsel");
  run_frames(5, 100ms);
  EXPECT_TRUE(opened_.empty());
  run_frames(2, 100ms);
  EXPECT_EQ(opened_, std::vector<std::string>{"gone.tamsel"});
}

TEST_F(HomeBackfillTest, NothingIsOpenedWhileTheUserIsBusy) {
  add_recent(make_file("doc.tamsel"));
  const std::vector<std::function<void(AppState&)>> busy = {
      [](AppState& a) { a.shell.home_visible = false; },
      [](AppState& a) { a.documents.document_open = true; },
      [](AppState& a) { a.quit.pending_close = true; },
      [](AppState& a) { set_notice(a, "t", "b"); },
      [](AppState& a) { a.shell.modal_dialog = 3; },
      [](AppState& a) { a.home.backfill.opens = kMaxBackfillOpens; },
      [](AppState& a) {
        a.services.ui_inputs.timelapse = [](const AppState&) {
          TimelapseSource t;
          t.recording = TimelapseRecordingSource{};
          return std::optional<TimelapseSource>(t);
        };
      },
  };
  for (const auto& make_busy : busy) {
    AppState app;
    app.clock = &clock_;
    app.shell.home_visible = true;
    app.settings.settings.home_recent = app_.settings.settings.home_recent;
    bool opened = false;
    app.services.ui_inputs.open_native_document = [&](AppState&, const fs::path&) { opened = true; };
    make_busy(app);
    backfill_home_thumbnail(app);
    EXPECT_FALSE(opened);
  }
}

TEST(HomeScreenWork, ThumbnailsAreDrainedUntilTheLoaderEnds) {
  AppState app;
  auto [tx, rx] = make_channel<HomeThumbnailMessage>();
  app.home.thumbnails.emplace(std::move(rx));
  std::vector<std::uint64_t> loaded;
  app.services.ui_inputs.load_home_thumbnail_texture = [&](AppState&, const HomeThumbnailMessage& m) {
    loaded.push_back(m.path_hash);
  };
  tx.send({1, {}});
  tx.send({2, {}});
  drain_home_thumbnail_channel(app);
  EXPECT_EQ(loaded, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_TRUE(app.home.thumbnails) << "the loader still runs";
  tx.send({3, {}});
  { auto gone = std::move(tx); }
  drain_home_thumbnail_channel(app);
  EXPECT_EQ(loaded.size(), 3u);
  EXPECT_FALSE(app.home.thumbnails);
}

TEST(HomeScreenWork, TheCrashReportWaitsUntilTheHomeScreenIsLeft) {
  AppState app;
  app.settings.applied = true;
  int saves = 0;
  app.services.save_settings_or_notify = [&](AppState&) { ++saves; };
  app.crash_report = CrashReport{"/home/u/.config/Tamsel/crash.log", 77};
  app.shell.home_visible = true;
  show_crash_report_notice(app);
  EXPECT_FALSE(app.notice);
  EXPECT_EQ(saves, 0);

  app.shell.home_visible = false;
  show_crash_report_notice(app);
  ASSERT_TRUE(app.notice);
  EXPECT_EQ(app.notice->title, "Tamsel closed unexpectedly last time");
  EXPECT_EQ(app.notice->body,
            "A report was written to:\n/home/u/.config/Tamsel/crash.log\n\nHelp > Show Crash Log opens it. "
            "Attaching it to a bug report is the fastest way to get the crash fixed.");
  EXPECT_EQ(app.settings.settings.crash_log_reported, 77u);
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(app.crash_report);
  app.notice.reset();
  show_crash_report_notice(app);
  EXPECT_FALSE(app.notice) << "once per run";
}

TEST(HomeScreenWork, RecentBookNamesDropOnlyTheLastExtension) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"/books/Issue 3.final.tamselbook", "Issue 3.final"},
      {"/books/.hidden", ".hidden"},
      {"/books/..", ".."},
      {"/books/plain", "plain"},
      {"/books/", "/books/"},
      {"/books/bad\xFF.tamselbook", "bad\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(recent_book_display_name(c.path), c.name) << c.path;
  const auto rows = recent_book_rows({"/a/One.tamselbook", "/b/Two.tamselbook"});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].name, "Two");
  EXPECT_EQ(rows[1].path, "/b/Two.tamselbook");
}

}  // namespace
}  // namespace tamsel::app
