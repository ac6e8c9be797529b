// The home screen's recent works: the rebuilt list and its 2-second limit,
// forgetting an entry with its thumbnail, the thumbnail loader's size limit,
// its clean-up of unnamed files and its refusal of unsafe names and special
// files, showing the home screen, and a thumbnail captured from a document on
// lavapipe.

#include "app/home_recent_work.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/image_import.h"
#include "document/format/save_worker.h"
#include "gpu/gpu_test_support.h"
#include "settings/recent_lists.h"

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A small valid PNG, padded with bytes after its end to `size` when given.
void write_test_png(const fs::path& path, std::uint32_t side, std::uint64_t size = 0) {
  const std::vector<std::uint8_t> rgba(std::size_t{side} * side * 4, 200);
  Result<format::Bytes> png = format::encode_rgba_png(rgba, side, side);
  ASSERT_TRUE(png.ok());
  if (size) {
    ASSERT_LE(png->size(), size);
    png->resize(size, 0);
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

void age_file(const fs::path& path) { fs::last_write_time(path, fs::file_time_type::clock::now() - 1h); }

settings::HomeRecentEntry recent_entry(const fs::path& path, std::optional<std::string> thumb = std::nullopt,
                                       std::uint64_t last_opened = 0) {
  settings::HomeRecentEntry e;
  e.path = path;
  e.thumb = std::move(thumb);
  e.last_opened = last_opened;
  return e;
}

class HomeRecentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("home_recent_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "docs");
    app_.clock = &clock_;
    app_.home.thumbs_folder = dir_ / "thumbs";
    app_.settings.applied = true;
    app_.services.save_settings_or_notify = [this](AppState&) { ++saves_; };
    app_.services.ui_inputs.load_home_thumbnail_texture = [this](AppState& app, const HomeThumbnailMessage& m) {
      uploads_.push_back(m);
      ui::load_home_thumbnail_message(app.thumbnails, store_, m);
    };
  }
  void TearDown() override {
    app_.home.thumbnails.reset();
    if (app_.home.loader.joinable()) app_.home.loader.join();
    fs::remove_all(dir_);
  }
  fs::path doc(const std::string& name) {
    const fs::path p = dir_ / "docs" / name;
    std::ofstream(p) << "x";
    return p;
  }
  void add_texture(std::uint64_t key) {
    const std::vector<std::uint8_t> px(4, 255);
    ui::load_home_thumbnail_texture(app_.thumbnails, store_, key, px, 1, 1);
  }
  // Runs a loader to its end and uploads what it sent.
  void finish_loader() {
    if (app_.home.loader.joinable()) app_.home.loader.join();
    drain_home_thumbnail_channel(app_);
  }

  fs::path dir_;
  ui::TextureStore store_;  // outlives the state's handles
  ManualClock clock_{Instant{} + 1h};
  AppState app_;
  int saves_ = 0;
  std::vector<HomeThumbnailMessage> uploads_;
};

TEST_F(HomeRecentTest, TheListIsRebuiltAtMostEveryTwoSecondsUnlessForced) {
  const fs::path cat = doc("cat.tamsel");
  const std::uint64_t now = settings::unix_seconds_now();
  app_.settings.settings.home_recent = {recent_entry(cat, "0123456789abcdef.png", now - 7200),
                                        recent_entry(dir_ / "docs" / "gone.tamsel")};
  refresh_recent_entries(app_, false);
  ASSERT_EQ(app_.home.rows.size(), 2u);
  EXPECT_EQ(app_.home.rows[0].name, "cat");
  EXPECT_EQ(app_.home.rows[0].time_text, "2 h ago");
  EXPECT_EQ(app_.home.rows[0].thumb, "0123456789abcdef.png");
  EXPECT_EQ(app_.home.rows[0].thumbnail_key, path_hash(cat));
  EXPECT_FALSE(app_.home.rows[0].missing);
  EXPECT_TRUE(app_.home.rows[1].missing);
  EXPECT_EQ(app_.home.rows[1].time_text, "");

  app_.settings.settings.home_recent.pop_back();
  clock_.advance(1999ms);
  refresh_recent_entries(app_, false);
  EXPECT_EQ(app_.home.rows.size(), 2u) << "within 2 s nothing changes";
  clock_.set(Instant{} + 30min);
  refresh_recent_entries(app_, false);
  EXPECT_EQ(app_.home.rows.size(), 2u) << "a clock that went back measures nothing";
  refresh_recent_entries(app_, true);
  EXPECT_EQ(app_.home.rows.size(), 1u) << "forced";
  app_.settings.settings.home_recent.clear();
  clock_.advance(2s);
  refresh_recent_entries(app_, false);
  EXPECT_TRUE(app_.home.rows.empty()) << "2 s after the last rebuild";
}

TEST_F(HomeRecentTest, ARebuildDropsTheTexturesOfWorksNoLongerListed) {
  const fs::path kept = doc("kept.tamsel");
  app_.settings.settings.home_recent = {recent_entry(kept)};
  add_texture(path_hash(kept));
  add_texture(path_hash(dir_ / "docs" / "old.tamsel"));
  refresh_recent_entries(app_, true);
  EXPECT_EQ(app_.thumbnails.home_thumbnails.size(), 1u);
  EXPECT_TRUE(app_.thumbnails.home_thumbnails.contains(path_hash(kept)));
  app_.settings.settings.home_recent.clear();
  refresh_recent_entries(app_, true);
  EXPECT_TRUE(app_.thumbnails.home_thumbnails.empty());
}

TEST_F(HomeRecentTest, ThumbnailNamesFollowTheExactPathText) {
  EXPECT_EQ(home_thumbnail_file_name(1), "0000000000000001.png");
  EXPECT_EQ(home_thumbnail_file_name(0xcbf29ce484222325ull), "cbf29ce484222325.png");
  EXPECT_NE(home_thumbnail_file_name(path_hash("/art/Cat.tamsel")),
            home_thumbnail_file_name(path_hash("/art/cat.tamsel")));
}

TEST_F(HomeRecentTest, ForgettingRemovesTheEntryItsThumbnailAndItsTextureAndAlwaysSaves) {
  const fs::path a = doc("a.tamsel");
  const fs::path b = doc("b.tamsel");
  const std::string a_thumb = home_thumbnail_file_name(path_hash(a));
  fs::create_directories(dir_ / "thumbs");
  write_test_png(dir_ / "thumbs" / a_thumb, 2);
  // An edited settings file: the name points outside the folder.
  std::ofstream(dir_ / "settings.toml") << "keep";
  app_.settings.settings.home_recent = {recent_entry(a, a_thumb), recent_entry(b, "../settings.toml")};
  refresh_recent_entries(app_, true);
  add_texture(path_hash(a));

  forget_recent_file(app_, a);
  EXPECT_EQ(saves_, 1);
  EXPECT_FALSE(fs::exists(dir_ / "thumbs" / a_thumb));
  EXPECT_FALSE(app_.thumbnails.home_thumbnails.contains(path_hash(a))) << "the forced rebuild drops its texture";
  ASSERT_EQ(app_.home.rows.size(), 1u);

  forget_recent_file(app_, b);
  EXPECT_EQ(saves_, 2);
  EXPECT_TRUE(app_.home.rows.empty());
  EXPECT_TRUE(fs::exists(dir_ / "settings.toml")) << "an unsafe thumbnail name deletes nothing";

  // A path that is not listed still saves and rebuilds.
  app_.settings.settings.home_recent = {recent_entry(b)};
  forget_recent_file(app_, dir_ / "docs" / "never.tamsel");
  EXPECT_EQ(saves_, 3);
  EXPECT_EQ(app_.home.rows.size(), 1u);
}

TEST_F(HomeRecentTest, TheLoaderSkipsFilesOverFourMebibytesAndUnsafeNames) {
  const fs::path folder = dir_ / "thumbs";
  fs::create_directories(folder);
  write_test_png(folder / "0000000000000001.png", 3, 4'194'304);
  write_test_png(folder / "0000000000000002.png", 3, 4'194'305);
  write_test_png(folder / "0000000000000003.png", 5);
  write_test_png(dir_ / "outside.png", 4);
  fs::create_directories(folder / "sub");
  write_test_png(folder / "sub" / "0000000000000004.png", 4);
  const std::vector<HomeThumbnailLoad> jobs = {{"0000000000000001.png", 1}, {"0000000000000002.png", 2},
                                               {"../outside.png", 5},       {"sub/0000000000000004.png", 6},
                                               {"0000000000000009.png", 9}, {"0000000000000003.png", 3}};
  auto [sender, receiver] = make_channel<HomeThumbnailMessage>();
  int redraws = 0;
  home_thumbnail_loader(
      jobs, std::move(sender), [&] { ++redraws; }, folder, {}, fs::file_time_type::clock::now());
  std::vector<std::pair<std::uint64_t, std::uint32_t>> got;
  while (Received<HomeThumbnailMessage> r = receiver.try_recv()) {
    got.push_back({r.value->path_hash, r.value->image.width});
    EXPECT_EQ(r.value->image.pixels.size(), std::size_t{r.value->image.width} * r.value->image.height * 4);
  }
  EXPECT_EQ(got, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{1, 3}, {3, 5}}))
      << "4,194,304 bytes load, 4,194,305 do not; names outside the exact form are not opened";
  EXPECT_EQ(redraws, 2);
}

TEST_F(HomeRecentTest, TheCleanUpDeletesOnlyOldFilesNoEntryNames) {
  const fs::path folder = dir_ / "thumbs";
  fs::create_directories(folder);
  const fs::path cached = doc("cached.tamsel");
  const std::string cached_name = home_thumbnail_file_name(path_hash(cached));
  for (const char* name : {"00000000000000aa.png", "notes.txt"}) {
    write_test_png(folder / name, 2);
    age_file(folder / name);
  }
  write_test_png(folder / cached_name, 2);
  age_file(folder / cached_name);
  write_test_png(folder / "00000000000000bb.png", 2);  // written just now, as by a capture
  std::ofstream(dir_ / "outside.png") << "x";
  age_file(dir_ / "outside.png");
  app_.settings.settings.home_recent = {recent_entry(cached, cached_name),
                                        recent_entry(doc("odd.tamsel"), "../outside.png")};
  refresh_recent_entries(app_, true);
  add_texture(path_hash(cached));

  load_home_thumbnails(app_);
  finish_loader();
  EXPECT_TRUE(uploads_.empty()) << "the one named thumbnail is cached already";
  EXPECT_FALSE(app_.home.thumbnails) << "the finished loader's channel is dropped";
  EXPECT_TRUE(fs::exists(folder / cached_name)) << "named by an entry, though not loaded";
  EXPECT_FALSE(fs::exists(folder / "00000000000000aa.png"));
  EXPECT_FALSE(fs::exists(folder / "notes.txt"));
  EXPECT_TRUE(fs::exists(folder / "00000000000000bb.png")) << "written since the loader began";
  EXPECT_TRUE(fs::exists(dir_ / "outside.png"));
}

TEST_F(HomeRecentTest, ShowingTheHomeScreenStopsPlaybackAndLoadsTheThumbnails) {
  const fs::path a = doc("a.tamsel");
  const std::string a_thumb = home_thumbnail_file_name(path_hash(a));
  fs::create_directories(dir_ / "thumbs");
  write_test_png(dir_ / "thumbs" / a_thumb, 6);
  app_.settings.settings.home_recent = {recent_entry(a, a_thumb)};
  app_.playback.timeline.playing = true;

  toggle_home_screen(app_);
  EXPECT_TRUE(app_.shell.home_visible);
  EXPECT_FALSE(app_.playback.timeline.playing);
  EXPECT_TRUE(app_.frame.redraw_requested);
  ASSERT_EQ(app_.home.rows.size(), 1u);
  finish_loader();
  ASSERT_EQ(uploads_.size(), 1u);
  EXPECT_EQ(uploads_[0].path_hash, path_hash(a));
  EXPECT_EQ(uploads_[0].image.width, 6u);
  EXPECT_TRUE(app_.thumbnails.home_thumbnails.contains(path_hash(a)));

  // Cached now: the next showing loads nothing again.
  toggle_home_screen(app_);
  EXPECT_FALSE(app_.shell.home_visible);
  open_home_screen(app_);
  EXPECT_TRUE(app_.shell.home_visible);
  finish_loader();
  EXPECT_EQ(uploads_.size(), 1u);
}

// The loader's reader: a PNG decodes to straight RGBA8, other bytes fail with
// the reader's text, and a FIFO is refused at once instead of blocking.
TEST(HomeThumbnailReader, PngDecodesOtherBytesAndSpecialFilesFail) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("image_import_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::vector<std::uint8_t> rgba = {10, 20, 30, 40, 50, 60, 70, 80};
  Result<format::Bytes> png = format::encode_rgba_png(rgba, 2, 1);
  ASSERT_TRUE(png.ok());
  std::ofstream(dir / "a.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  std::ofstream(dir / "b.png") << "not a picture";
  ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);

  const Result<RgbaImage> a = load_image_file_for_import(dir / "a.png");
  ASSERT_TRUE(a.ok()) << a.error().message;
  EXPECT_EQ(*a, (RgbaImage{rgba, 2, 1}));
  for (const char* name : {"b.png", "fifo.png", "missing.png"}) {
    const Result<RgbaImage> r = load_image_file_for_import(dir / name);
    ASSERT_FALSE(r.ok()) << name;
    EXPECT_TRUE(r.error().message.starts_with("cannot read this image: ")) << r.error().message;
  }
  fs::remove_all(dir);
}

class HomeCaptureTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    dir_ = fs::path(::testing::TempDir()) / ("home_capture_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    app_ = std::make_unique<AppState>();
    app_->home.thumbs_folder = dir_ / "thumbs";
    app_->services.ui_inputs.load_home_thumbnail_texture = [this](AppState&, const HomeThumbnailMessage& m) {
      uploads_.push_back(m);
    };
  }
  void TearDown() override {
    app_.reset();
    fs::remove_all(dir_);
    GpuTest::TearDown();
  }
  fs::path dir_;
  std::unique_ptr<AppState> app_;
  std::vector<HomeThumbnailMessage> uploads_;
};

TEST_F(HomeCaptureTest, ACaptureRecordsUploadsAndWritesAReadablePng) {
  const fs::path path = "/art/Paper Test.tamsel";
  EXPECT_FALSE(prepare_home_thumbnail_job(*app_, path)) << "no document";
  open_bare_test_document(*app_, device_, 300, 100);
  app_->settings.settings.home_recent = {recent_entry(path)};

  capture_home_thumbnail(*app_, path);
  const std::string name = home_thumbnail_file_name(path_hash(path));
  EXPECT_EQ(app_->settings.settings.home_recent[0].thumb, name);
  ASSERT_EQ(uploads_.size(), 1u);
  const RgbaImage& image = uploads_[0].image;
  EXPECT_EQ(uploads_[0].path_hash, path_hash(path));
  EXPECT_EQ(image.width, 256u);
  EXPECT_EQ(image.height, 85u);
  EXPECT_EQ(image.pixels, std::vector<std::uint8_t>(std::size_t{256} * 85 * 4, 255)) << "white Paper, opaque";

  // The writer thread finishes on its own time.
  const fs::path file = dir_ / "thumbs" / name;
  Result<RgbaImage> back = make_error(ErrorCode::not_found, "not written");
  for (int i = 0; i < 200 && !back.ok(); ++i) {
    std::this_thread::sleep_for(50ms);
    back = load_image_file_for_import(file);
  }
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(*back, image);

  const std::optional<HomeThumbnailJob> job = prepare_home_thumbnail_job(*app_, path);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->destination, file);
  EXPECT_EQ(job->file_name, name);
  EXPECT_EQ(job->image, image);
}

}  // namespace
}  // namespace tamsel::app
