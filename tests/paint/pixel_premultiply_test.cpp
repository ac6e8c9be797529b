#include "paint/pixel_premultiply.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pixel_threads.h"

namespace tamsel::paint {
namespace {

// The conversion written out step by step in single precision, as the oracle.
float decode_srgb_ref(std::uint8_t c) {
  const float v = static_cast<float>(c) / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}
std::uint8_t encode_to_byte_ref(float u) {
  const float e = u <= 0.0031308f ? u * 12.92f : 1.055f * std::pow(u, 1.0f / 2.4f) - 0.055f;
  const float t = std::clamp(std::clamp(e, 0.0f, 1.0f) * 255.0f + 0.5f, 0.0f, 255.0f);
  return static_cast<std::uint8_t>(t);
}

TEST(PixelPremultiply, EveryColourAlphaPairFollowsTheFormula) {
  for (unsigned a = 0; a < 256; ++a) {
    const float alpha = static_cast<float>(a) / 255.0f;
    for (unsigned c = 0; c < 256; ++c) {
      const auto cb = static_cast<std::uint8_t>(c), ab = static_cast<std::uint8_t>(a);
      std::array<std::uint8_t, 4> pre{cb, 0, 255, ab}, un{cb, 0, 255, ab};
      premultiply_srgb_pixel(pre);
      unpremultiply_srgb_pixel(un);
      std::uint8_t want_pre = cb, want_un = cb;
      if (a == 0) want_pre = 0;
      if (a > 0 && a < 255) {
        want_pre = encode_to_byte_ref(decode_srgb_ref(cb) * alpha);
        want_un = encode_to_byte_ref(std::min(decode_srgb_ref(cb) / alpha, 1.0f));
      }
      ASSERT_EQ(pre[0], want_pre) << c << "," << a;
      ASSERT_EQ(un[0], want_un) << c << "," << a;
      ASSERT_EQ(pre[3], ab);
      ASSERT_EQ(un[3], ab);
    }
  }
}

TEST(PixelPremultiply, ExamplePixels) {
  struct Case {
    bool premultiply;
    std::array<std::uint8_t, 4> in, out;
  };
  const Case cases[] = {
      {true, {255, 255, 255, 128}, {188, 188, 188, 128}},
      {false, {188, 188, 188, 128}, {255, 255, 255, 128}},
      {true, {255, 0, 128, 128}, {188, 0, 93, 128}},
      {false, {188, 0, 93, 128}, {255, 0, 129, 128}},  // round trips are not exact
      {false, {200, 200, 200, 100}, {255, 255, 255, 100}},
      {true, {255, 255, 255, 1}, {13, 13, 13, 1}},
      {false, {13, 13, 13, 1}, {255, 255, 255, 1}},
      {true, {9, 80, 200, 0}, {0, 0, 0, 0}},
      {false, {9, 80, 200, 0}, {9, 80, 200, 0}},
      {true, {9, 80, 200, 255}, {9, 80, 200, 255}},
      {false, {9, 80, 200, 255}, {9, 80, 200, 255}},
  };
  for (const Case& c : cases) {
    auto px = c.in;
    if (c.premultiply) {
      premultiply_srgb_pixel(px);
    } else {
      unpremultiply_srgb_pixel(px);
    }
    EXPECT_EQ(px, c.out) << int(c.in[0]) << "," << int(c.in[3]) << (c.premultiply ? " pre" : " un");
  }
}

TEST(PixelPremultiply, WholeBuffersAreTheSameOnOneAndManyThreads) {
  // Around the 131,072-byte threshold, with a partial pixel at the end that
  // must stay as it is.
  for (const std::size_t size : {std::size_t(0), std::size_t(3), std::size_t(131'071), std::size_t(131'072),
                                 std::size_t(131'076)}) {
    std::vector<std::uint8_t> input(size);
    for (std::size_t i = 0; i < size; ++i) input[i] = static_cast<std::uint8_t>(i * 31 + i / 7);
    const auto [pre_one, pre_many] = on_one_and_many_threads([&] {
      auto b = input;
      par_premultiply_pixels(b);
      return b;
    });
    const auto [un_one, un_many] = on_one_and_many_threads([&] {
      auto b = input;
      par_unpremultiply_pixels(b);
      return b;
    });
    ASSERT_EQ(pre_one, pre_many) << size;
    ASSERT_EQ(un_one, un_many) << size;
    const std::size_t whole = size / 4 * 4;
    for (std::size_t i = whole; i < size; ++i) EXPECT_EQ(pre_one[i], input[i]);
    for (std::size_t p = 0; p + 4 <= whole; p += 4 * 997) {
      std::array<std::uint8_t, 4> px{input[p], input[p + 1], input[p + 2], input[p + 3]};
      premultiply_srgb_pixel(px);
      EXPECT_EQ(0, std::memcmp(px.data(), pre_one.data() + p, 4)) << p;
    }
  }
}

}  // namespace
}  // namespace tamsel::paint
