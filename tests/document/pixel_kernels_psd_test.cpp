#include "document/pixel_kernels_psd.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace tamsel::document {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes be_float(std::initializer_list<float> values) {
  Bytes out;
  for (float v : values) {
    const auto b = std::bit_cast<std::uint32_t>(v);
    out.insert(out.end(), {static_cast<std::uint8_t>(b >> 24), static_cast<std::uint8_t>(b >> 16),
                           static_cast<std::uint8_t>(b >> 8), static_cast<std::uint8_t>(b)});
  }
  return out;
}

TEST(PsdSamples, OneBit) {
  bool clipped = false;
  // Width 10: rows of 2 bytes; 5 bytes make 2 rows.
  const Bytes out = convert_psd_channel_samples({0x80, 0x40, 0x00, 0x00, 0xFF}, 1, 10, clipped, true);
  ASSERT_EQ(out.size(), 20u);
  const Bytes row0 = {0, 255, 255, 255, 255, 255, 255, 255, 255, 0};
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 10), row0);
  EXPECT_EQ(Bytes(out.begin() + 10, out.end()), Bytes(10, 255));
  EXPECT_TRUE(convert_psd_channel_samples({0xFF}, 1, 0, clipped, true).empty());
}

TEST(PsdSamples, EightAndSixteenBits) {
  bool clipped = false;
  const Bytes eight = {1, 2, 3};
  EXPECT_EQ(convert_psd_channel_samples(eight, 8, 3, clipped, true), eight);
  // 0x0080 x 255 + 32767 = 65407, below 65535.
  EXPECT_EQ(convert_psd_channel_samples({0x00, 0x00, 0x00, 0x80, 0x00, 0x81, 0xFF, 0xFF, 0x12}, 16, 0, clipped, true),
            (Bytes{0, 0, 1, 255}));
  EXPECT_FALSE(clipped);
}

TEST(PsdSamples, ThirtyTwoBits) {
  bool clipped = false;
  Bytes data = be_float({1.5f, std::numeric_limits<float>::quiet_NaN(), 0.5f, -2.0f});
  data.push_back(7);  // trailing partial sample ignored
  EXPECT_EQ(convert_psd_channel_samples(data, 32, 0, clipped, true), (Bytes{255, 0, 128, 0}));
  EXPECT_TRUE(clipped);
  bool nan_only = false;
  convert_psd_channel_samples(be_float({std::numeric_limits<float>::quiet_NaN(), 1.0f}), 32, 0, nan_only, true);
  EXPECT_FALSE(nan_only);
  bool linear_clip = true;  // never cleared
  EXPECT_EQ(convert_psd_channel_samples(be_float({0.5f}), 32, 0, linear_clip, false), (Bytes{188}));
  EXPECT_TRUE(linear_clip);
}

}  // namespace
}  // namespace tamsel::document
