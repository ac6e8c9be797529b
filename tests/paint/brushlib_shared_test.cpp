// Run-length packing of retained pixels, audio source names, embedded
// original names, pattern fill limits, tip masks from images, the tile
// recency list, the two-finger frame and the shared cancel flag.
#include <gtest/gtest.h>

#include <thread>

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

std::vector<uint8_t> tip_test_image(uint32_t w, uint32_t h, std::array<uint8_t, 4> px) {
  std::vector<uint8_t> out(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < out.size(); i += 4) std::copy(px.begin(), px.end(), out.begin() + long(i));
  return out;
}

TEST(TipMaskFromImage, ReducesLongSidesAndPicksLuminanceOrAlpha) {
  const struct {
    uint32_t w, h, mask_w, mask_h;
  } sizes[] = {{600, 300, 512, 256}, {1, 2000, 1, 512}, {512, 40, 512, 40}, {3, 2, 3, 2}};
  for (const auto& c : sizes) {
    // A uniform grey survives the reduction exactly: the tent weights sum to one.
    auto mask = brush_tip_mask_from_image(tip_test_image(c.w, c.h, {100, 100, 100, 255}), c.w, c.h);
    ASSERT_TRUE(mask.ok()) << c.w << "x" << c.h;
    EXPECT_EQ(mask->width, c.mask_w);
    EXPECT_EQ(mask->height, c.mask_h);
    ASSERT_EQ(mask->pixels.size(), std::size_t{c.mask_w} * c.mask_h);
    EXPECT_TRUE(std::all_of(mask->pixels.begin(), mask->pixels.end(), [](uint8_t v) { return v == 155; }));
  }
  auto white = brush_tip_mask_from_image(tip_test_image(4, 4, {255, 255, 255, 255}), 4, 4);
  auto black = brush_tip_mask_from_image(tip_test_image(4, 4, {0, 0, 0, 255}), 4, 4);
  ASSERT_TRUE(white.ok() && black.ok());
  EXPECT_EQ(white->pixels, std::vector<uint8_t>(16, 0));
  EXPECT_EQ(black->pixels, std::vector<uint8_t>(16, 255));
  // One pixel of alpha 249 switches the whole image to its alpha channel.
  auto image = tip_test_image(4, 4, {0, 0, 0, 255});
  image[4 * 5 + 3] = 249;
  auto alpha = brush_tip_mask_from_image(image, 4, 4);
  ASSERT_TRUE(alpha.ok());
  EXPECT_EQ(alpha->pixels[5], 249);
  EXPECT_EQ(alpha->pixels[0], 255);
  // A dark line across a large white image still marks the reduced tip.
  auto line = tip_test_image(1024, 64, {255, 255, 255, 255});
  for (std::size_t x = 0; x < 1024; ++x) std::fill_n(line.begin() + long((32 * 1024 + x) * 4), 3, 0);
  auto reduced = brush_tip_mask_from_image(line, 1024, 64);
  ASSERT_TRUE(reduced.ok());
  EXPECT_GT(reduced->pixels[16 * 512 + 100], 60);
  EXPECT_EQ(reduced->pixels[2 * 512 + 100], 0);

  EXPECT_FALSE(brush_tip_mask_from_image({}, 0, 4).ok());
  EXPECT_FALSE(brush_tip_mask_from_image(tip_test_image(4, 4, {}), 4, 5).ok());
}

TEST(TileRecency, NewestFollowsTheHeadAndVacantSlotsAreReused) {
  TileRecencyList<int> list;
  auto a = std::make_shared<const int>(1), b = std::make_shared<const int>(2), c = std::make_shared<const int>(3);
  EXPECT_EQ(register_resident_tile(list, a), 1u);
  EXPECT_EQ(register_resident_tile(list, b), 2u);
  EXPECT_EQ(list.slots[0].next, 2u);
  EXPECT_EQ(list.slots[2].next, 1u);
  EXPECT_EQ(list.slots[1].prev, 2u);
  EXPECT_EQ(list.slots[2].prev, 0u);
  // Slot 1 is given up (unlinked by its owner) and taken by the next tile.
  list.slots[2].next = 0;
  list.vacant.push_back(1);
  EXPECT_EQ(register_resident_tile(list, c), 1u);
  EXPECT_EQ(list.slots[1].tile.lock(), c) << "the reused slot drops the old tile's handle";
  EXPECT_EQ(list.slots[0].next, 1u);
  EXPECT_EQ(list.slots[1].next, 2u);
  EXPECT_EQ(list.slots[2].prev, 1u);
  EXPECT_TRUE(list.vacant.empty());
  // The list holds its tiles weakly.
  b.reset();
  EXPECT_TRUE(list.slots[2].tile.expired());

  TileRecencyList<int> headless;
  headless.slots.clear();
  EXPECT_DEATH(register_resident_tile(headless, a), "head slot");
}

TEST(TwoFingerFrames, TheTwoNewestCountingFingers) {
  TwoFingerState st;
  TwoFingerFrame frame;
  frame.valid = true;
  st.order = {1};
  st.positions = {{1, {0, 0}}};
  two_finger_gesture_frame(st, frame);
  EXPECT_FALSE(frame.valid) << "one finger";

  st.order = {1, 2, 3};
  st.positions = {{1, {10, 10}}, {2, {20, 10}}, {3, {20, 10.5f}}};
  two_finger_gesture_frame(st, frame);
  EXPECT_EQ(frame, (TwoFingerFrame{true, 3, 2, 20, 10.25f, 1, std::atan2(-0.5f, 0.0f)}))
      << "newest first; a distance below 1 counts as 1";

  st.ignored = {2};
  two_finger_gesture_frame(st, frame);
  EXPECT_EQ(frame, (TwoFingerFrame{true, 3, 1, 15, 10.25f, std::hypot(10.0f, 0.5f), std::atan2(-0.5f, -10.0f)}));

  st.ignored = {1, 2};
  two_finger_gesture_frame(st, frame);
  EXPECT_FALSE(frame.valid) << "only one finger counts";
  st.ignored.clear();
  st.order = {1, 9};  // 9 has no position
  st.positions = {{1, {0, 0}}, {2, {5, 5}}};
  two_finger_gesture_frame(st, frame);
  EXPECT_FALSE(frame.valid);
}

TEST(SharedFlags, SetWakesTheWaitingWorkerUnlessPoisoned) {
  SharedFlag flag;
  std::thread worker([&flag] {
    std::unique_lock lock(flag.mutex);
    flag.changed.wait(lock, [&flag] { return flag.value; });
  });
  set_shared_flag(flag);
  worker.join();
  EXPECT_TRUE(read_shared_flag(flag));

  SharedFlag poisoned;
  poisoned.poisoned = true;
  set_shared_flag(poisoned);
  EXPECT_FALSE(read_shared_flag(poisoned));
}

}  // namespace
}  // namespace tamsel::paint
