// Run-length packing of retained pixels, audio source names, embedded
// original names and pattern fill limits.
#include <gtest/gtest.h>

#include "paint/brushlib_shared.h"

namespace tamsel::paint {
namespace {

TEST(PackedPixelsRle, PacksRunsFallsBackToRawAndUnpacksStrictly) {
  const std::vector<uint8_t> one_colour(4 * 6, 7);
  const PackedPixels runs = pack_pixels_rle({1, 2, 3, 2}, one_colour);
  EXPECT_EQ(runs.bytes.size(), 9u);
  EXPECT_EQ(runs.region, (PixelRegion{1, 2, 3, 2}));
  EXPECT_EQ(image_to_rgba8(runs), one_colour);

  std::vector<uint8_t> distinct(4 * 6);
  for (std::size_t i = 0; i < distinct.size(); ++i) distinct[i] = static_cast<uint8_t>(i);
  const PackedPixels raw = pack_pixels_rle({0, 0, 3, 2}, distinct);
  EXPECT_EQ(raw.bytes.size(), distinct.size() + 1);
  EXPECT_EQ(raw.bytes[0], 0);
  EXPECT_EQ(image_to_rgba8(raw), distinct);
  EXPECT_EQ(pack_pixels_rle({}, {}).bytes, std::vector<uint8_t>{0});

  // Runs one pixel short, a run of 0, trailing bytes and an unknown method.
  PackedPixels bad = pack_pixels_rle({0, 0, 7, 1}, one_colour);
  EXPECT_FALSE(image_to_rgba8(bad));
  bad = runs;
  bad.bytes[1] = 0;
  EXPECT_FALSE(image_to_rgba8(bad));
  bad = runs;
  bad.bytes.insert(bad.bytes.end(), {1, 2, 3, 4});
  EXPECT_FALSE(image_to_rgba8(bad));
  bad = runs;
  bad.bytes[0] = 2;
  EXPECT_FALSE(image_to_rgba8(bad));
  bad = raw;
  bad.bytes.pop_back();
  EXPECT_FALSE(image_to_rgba8(bad));
}

TEST(SharedNames, AudioSourcesAndEmbeddedOriginals) {
  EXPECT_EQ(path_to_display_string(AudioEmbeddedSource{}), "audio");
  EXPECT_EQ(path_to_display_string(AudioFileSource{"/music/Theme.MP3"}), "Theme.MP3");
  EXPECT_EQ(path_to_display_string(AudioFileSource{"C:\\songs\\a.wav"}), "a.wav");
  EXPECT_EQ(path_to_display_string(AudioFileSource{"/music/.."}), "/music/..");
  const struct {
    AudioSource source;
    std::optional<std::string> ext;
  } cases[] = {
      {AudioFileSource{"/music/Theme.MP3"}, "mp3"},
      {AudioFileSource{"/music/.hidden"}, std::nullopt},
      {AudioFileSource{"/music/pack.tar.gz"}, "gz"},
      {AudioFileSource{"/music/ends."}, ""},
      {AudioFileSource{"/music/"}, std::nullopt},
      {AudioEmbeddedSource{"clip.Ogg"}, "ogg"},
  };
  for (const auto& c : cases) EXPECT_EQ(source_file_extension(c.source), c.ext) << path_to_display_string(c.source);
  EXPECT_EQ(smart_object_original_name("   "), "smart-object-original");
  EXPECT_EQ(smart_object_original_name(std::string("\0 logo.psd \0", 12)), "logo.psd");
}

TEST(SharedLimits, PatternFills) {
  const std::vector<uint8_t> px(2 * 3 * 4);
  EXPECT_TRUE(check_embedded_image_limits({px, 1, 0, 0, 2, 3}));
  EXPECT_FALSE(check_embedded_image_limits({px, 1, 0, 0, 8193, 3}));
  EXPECT_FALSE(check_embedded_image_limits({std::span(px).first(px.size() - 1), 1, 0, 0, 2, 3}));
  EXPECT_FALSE(check_embedded_image_limits({px, 0.5, 0, 0, 2, 3}));
  EXPECT_FALSE(check_embedded_image_limits({px, 1, 1e7, 0, 2, 3}));
  EXPECT_FALSE(check_embedded_image_limits({px, NAN, 0, 0, 2, 3}));
}

}  // namespace
}  // namespace tamsel::paint
