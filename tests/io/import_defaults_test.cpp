// An image sequence without a timing sidecar: one frame per image at 12 fps,
// within the same limits as any imported timing.

#include "io/import_defaults.h"

#include <gtest/gtest.h>

namespace tamsel::io {
namespace {

TEST(SequenceDefaultTiming, OneFramePerImageAtTwelveFramesPerSecond) {
  const auto three = sequence_default_timing(3);
  ASSERT_TRUE(three.ok());
  EXPECT_EQ(three->holds, (std::vector<std::uint32_t>{1, 1, 1}));
  EXPECT_EQ(three->frames_per_second, 12u);
  EXPECT_EQ(three->total_frames, 3u);

  EXPECT_TRUE(sequence_default_timing(10'000).ok());
  for (std::size_t refused : {std::size_t{0}, std::size_t{10'001}, std::size_t{1} << 40}) {
    const auto r = sequence_default_timing(refused);
    ASSERT_FALSE(r.ok()) << refused;
    EXPECT_EQ(r.error().message, "Animation timing has an unsupported frame rate or drawing count.");
  }
}

}  // namespace
}  // namespace tamsel::io
