// The encode and write steps of the save and export orchestration: which
// failure stops what, and the staged write of finished bytes.

#include "io/save_steps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"

namespace tamsel::io {
namespace {

const RgbaImage kSaveStepPixels{{255, 0, 0, 255, 0, 0, 255, 128}, 2, 1};
const RgbaImage kSaveStepShortPixels{{1, 2, 3}, 2, 1};  // fewer bytes than 2 x 1 x 4

bool save_step_is_png(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() > 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

TEST(SaveSteps, ThumbnailPngGivesNoneForPixelsItCannotEncode) {
  const auto png = thumbnail_png_step(kSaveStepPixels);
  ASSERT_TRUE(png);
  EXPECT_TRUE(save_step_is_png(*png));
  EXPECT_FALSE(thumbnail_png_step(kSaveStepShortPixels));
  EXPECT_FALSE(thumbnail_png_step(RgbaImage{}));
}

TEST(SaveSteps, ImageAndThumbnailPassOnTheFirstFailure) {
  int renders = 0;
  const auto render = [&](RgbaImage image) {
    return [&renders, image]() -> std::optional<RgbaImage> {
      ++renders;
      return image.width ? std::optional<RgbaImage>(image) : std::nullopt;
    };
  };

  const auto both = image_and_thumbnail_png(kSaveStepPixels, render(kSaveStepPixels));
  ASSERT_TRUE(both.ok()) << both.error().message;
  EXPECT_TRUE(save_step_is_png(both->image_png));
  ASSERT_TRUE(both->thumbnail_png);
  EXPECT_TRUE(save_step_is_png(*both->thumbnail_png));

  const auto no_thumbnail = image_and_thumbnail_png(kSaveStepPixels, render(RgbaImage{}));
  ASSERT_TRUE(no_thumbnail.ok());
  EXPECT_FALSE(no_thumbnail->thumbnail_png);

  EXPECT_FALSE(image_and_thumbnail_png(kSaveStepPixels, render(kSaveStepShortPixels)).ok());

  renders = 0;
  EXPECT_FALSE(image_and_thumbnail_png(kSaveStepShortPixels, render(kSaveStepPixels)).ok());
  EXPECT_EQ(renders, 0) << "a failed image encode renders no thumbnail";
}

TEST(SaveSteps, StagedWriteReplacesTheDestinationWhole) {
  tamsel::testing::TempDir dir;
  const auto destination = dir.path() / "out.png";
  std::ofstream(destination) << "an older and longer file";
  ASSERT_TRUE(staged_write_step(destination, {'n', 'e', 'w'}).ok());
  std::ifstream in(destination, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");

  const Status refused = staged_write_step(dir.path() / "missing" / "out.png", {'x'});
  EXPECT_FALSE(refused.ok());
}

}  // namespace
}  // namespace tamsel::io
