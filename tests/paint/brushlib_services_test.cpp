// The enclosure search and its budget, palette name cleaning, the neutral
// filter test and the commit of a staged export.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>
#include <variant>

#include "paint/brushlib_enclose.h"
#include "paint/brushlib_services.h"

namespace tamsel::paint {
namespace {

// A white canvas with a black square outline (2 px) from 10 to 29, a black
// speck ring inside at 16..22, and a selection over 5..34.
struct EncloseScene {
  static constexpr uint64_t kSide = 40;
  std::vector<uint8_t> px = std::vector<uint8_t>(kSide * kSide * 4, 255);
  std::vector<uint8_t> sel = std::vector<uint8_t>(kSide * kSide, 0);
  void black(uint64_t x, uint64_t y) { px[(y * kSide + x) * 4] = px[(y * kSide + x) * 4 + 1] = px[(y * kSide + x) * 4 + 2] = 0; }
  EncloseScene() {
    for (uint64_t y = 10; y < 30; ++y) {
      for (uint64_t x = 10; x < 30; ++x) {
        if (x < 12 || x >= 28 || y < 12 || y >= 28) black(x, y);
      }
    }
    for (uint64_t y = 5; y < 35; ++y) {
      for (uint64_t x = 5; x < 35; ++x) sel[y * kSide + x] = 1;
    }
  }
  std::variant<EnclosureError, EnclosedRegions> search(EnclosureLimits limits = {}, PixelRect rect = {5, 5, 34, 34}) {
    WorkBudget budget = start_work_budget(limits);
    return find_enclosed_regions(px, kSide, kSide, false, sel, rect, 10, 1, budget);
  }
};

TEST(EncloseSearch, FillsWhatNoContourSpreadReaches) {
  EncloseScene scene;
  auto result = scene.search();
  ASSERT_TRUE(std::holds_alternative<EnclosedRegions>(result));
  const EnclosedRegions& r = std::get<EnclosedRegions>(result);
  // The white inside of the outline (12..27) is enclosed; the outline itself
  // is reached from the contour's white only where it matches: not at all.
  auto at = [&](uint64_t x, uint64_t y) { return r.mask[(y - 5) * 30 + (x - 5)]; };
  EXPECT_EQ(at(20, 20), 1);
  EXPECT_EQ(at(10, 10), 1) << "the black outline matches no contour pixel";
  EXPECT_EQ(at(6, 6), 0) << "the white ring touching the selection edge is left alone";
  EXPECT_EQ(r.count, 20u * 20u);

  // A selection whose every region touches its edge encloses nothing.
  EncloseScene open;
  for (uint64_t i = 0; i < open.px.size(); ++i) open.px[i] = 255;
  auto none = open.search();
  ASSERT_TRUE(std::holds_alternative<EnclosedRegions>(none));
  EXPECT_EQ(std::get<EnclosedRegions>(none).count, 0u);
}

TEST(EncloseSearch, LimitsNameWhatStoppedTheSearch) {
  EncloseScene scene;
  struct Case {
    const char* what;
    EnclosureLimits limits;
    PixelRect rect;
    EnclosureError error;
  };
  EnclosureLimits memory, contour, steps, units, time;
  memory.working_bytes = 100;
  contour.contour_pixels = 10;
  steps.steps = 50;
  units.work_units = 50;
  time.time = std::chrono::nanoseconds(0);
  const Case cases[] = {
      {"memory", memory, {5, 5, 34, 34}, EnclosureError::working_memory},
      {"contour", contour, {5, 5, 34, 34}, EnclosureError::contour_pixels},
      {"steps", steps, {5, 5, 34, 34}, EnclosureError::processing},
      {"units", units, {5, 5, 34, 34}, EnclosureError::processing},
      {"reversed rectangle", {}, {30, 5, 10, 34}, EnclosureError::sizes},
      {"rectangle off the canvas", {}, {5, 5, 40, 34}, EnclosureError::sizes},
  };
  for (const Case& c : cases) {
    auto r = scene.search(c.limits, c.rect);
    ASSERT_TRUE(std::holds_alternative<EnclosureError>(r)) << c.what;
    EXPECT_EQ(std::get<EnclosureError>(r), c.error) << c.what;
  }
  // The deadline is checked on the first charge and then every 1024 units.
  WorkBudget b = start_work_budget(time);
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(charge_work(b, 1), EnclosureError::deadline);
  WorkBudget open = start_work_budget({});
  EXPECT_FALSE(charge_work(open, 5));
  EXPECT_EQ(open.next_clock_check, 5u + 1024);
  EXPECT_EQ(charge_work(open, std::numeric_limits<uint64_t>::max()), EnclosureError::processing);
  EXPECT_EQ(enclosure_error_body(EnclosureError::deadline), enclosure_error_body(EnclosureError::processing));
  EXPECT_EQ(enclosure_error_body(EnclosureError::contour_pixels),
            "This selection has too many contour pixels. No fill was applied. Use a smaller or simpler enclosure.");
}

TEST(PaletteNames, CleanedToOneShortLine) {
  const struct {
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"  Warm   tones  ", "Warm tones"},
      {"Warm\ttones\r\nmore", "Warm tones more"},
      {"\x01\x02\x7f", std::nullopt},
      {"", std::nullopt},
      {" \t ", std::nullopt},
      {"\x01Name", "Name"},
      {std::string(200, 'a'), std::string(128, 'a')},
      {std::string(127, 'a') + "   b", std::string(127, 'a') + "b"},
      {std::string(126, 'a') + " bc", std::string(126, 'a') + " b"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {std::string(130, '\0').replace(0, 1, "\xE3\x81\x82"), "\xE3\x81\x82"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_palette_name(c.in), c.out) << c.in;
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "\xC3\xA9";
  EXPECT_EQ(clean_palette_name(wide)->size(), 256u) << "128 characters of two bytes each";
}

TEST(NeutralFilters, OnlyIdentitySettingsAreNeutral) {
  filter::Levels levels;
  levels.channels[1].gamma = 2;
  filter::Levels per_channel = levels;
  per_channel.per_channel = true;
  filter::Curves identity;
  for (auto& c : identity.curves) c.count = 2, c.points[1] = {1, 1};
  filter::Curves three = identity;
  three.curves[2].count = 3, three.curves[2].points[1] = {0.5f, 0.5f}, three.curves[2].points[2] = {1, 1};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    FilterParams params;
    bool neutral;
  } cases[] = {
      {filter::GaussianBlur{0.4f}, true},     {filter::GaussianBlur{0.5f}, false},
      {filter::Posterize{255}, false},        {filter::Posterize{256}, true},
      {levels, true},                         {per_channel, false},
      {identity, true},                       {three, false},
      {filter::MotionBlur{0, 1}, true},       {filter::MotionBlur{0, 2}, false},
      {filter::Sharpen{nan, 1, 0}, false},    {filter::Emboss{0, 0}, true},
      {filter::HueSaturation{}, true},        {filter::HueSaturation{nan, 0, 0}, false},
      {filter::BrightnessContrast{}, true},   {filter::ColorBalance{}, true},
      {filter::Median{0, 50}, true},          {filter::LensBlur{1}, false},
      {filter::Invert{}, false},              {filter::Threshold{}, false},
      {filter::Halftone{}, false},            {filter::ColorToAlpha{}, false},
      {filter::GradientMap{}, false},         {filter::EdgeDetect{}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(filter_params_are_neutral(cases[i].params), cases[i].neutral) << "case " << i;
  }
}

class StagedExportCommit : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("brushlib-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dest()) << "old";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dest() const { return dir_ / "anim.png"; }
  StagedExport stage(std::string_view bytes) {
    auto save = platform::prepare_staged_save(dest());
    EXPECT_TRUE(save) << save.error().message;
    EXPECT_TRUE(platform::write_all(save->staging.file.get(), bytes));
    StagedExport e;
    e.buffer.assign(bytes.begin(), bytes.end());
    e.destination = std::move(save->destination);
    e.staging_identity = save->staging_identity;
    e.staging_path = save->staging.path;
    e.destination_path = dest();
    e.staging_file = std::move(save->staging.file);
    return e;
  }
  std::string read(const std::filesystem::path& p) const {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::filesystem::path dir_;
};

TEST_F(StagedExportCommit, PublishesOrRemovesOnlyItsOwnStagingFile) {
  StagedExport ok = stage("new");
  ASSERT_TRUE(commit_staged_export(std::move(ok)));
  EXPECT_EQ(read(dest()), "new");

  // The destination replaced meanwhile: refused, the staging file removed.
  StagedExport moved = stage("lost");
  const auto staging = moved.staging_path;
  std::filesystem::remove(dest());
  std::ofstream(dest()) << "someone else's";
  auto failed = commit_staged_export(std::move(moved));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message.rfind("write failed: ", 0), 0u) << failed.error().message;
  EXPECT_FALSE(std::filesystem::exists(staging));
  EXPECT_EQ(read(dest()), "someone else's");

  // A staging file swapped for another file is kept and named.
  StagedExport swapped = stage("mine");
  const auto kept = swapped.staging_path;
  std::filesystem::remove(kept);
  std::ofstream(kept) << "not mine";
  std::filesystem::remove(dest());
  std::ofstream(dest()) << "changed";
  failed = commit_staged_export(std::move(swapped));
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message.find("retained the staging file at " + kept.string()), std::string::npos)
      << failed.error().message;
  EXPECT_EQ(read(kept), "not mine");
}

}  // namespace
}  // namespace tamsel::paint
