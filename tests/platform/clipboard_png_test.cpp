#include "platform/clipboard_png.h"

#include <gtest/gtest.h>

#include <vector>

namespace tamsel::platform {
namespace {

// A PNG signature and an IHDR chunk of the given size (no pixel data).
std::vector<std::uint8_t> png_header_bytes(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  for (std::uint8_t v : {8, 6, 0, 0, 0, 0, 0, 0, 0}) b.push_back(v);  // depth, colour type, ..., CRC
  return b;
}

TEST(ClipboardPng, HeaderSizeIsReadOrRefused) {
  EXPECT_EQ(read_png_image_size(png_header_bytes(8193, 100))->width, 8193u);
  EXPECT_EQ(read_png_image_size(png_header_bytes(8193, 100))->height, 100u);
  std::vector<std::uint8_t> not_ihdr = png_header_bytes(5, 5);
  not_ihdr[12] = 'J';
  std::vector<std::uint8_t> bad_signature = png_header_bytes(5, 5);
  bad_signature[1] = 'Q';
  const std::vector<std::uint8_t> whole = png_header_bytes(5, 5);
  const std::vector<std::uint8_t> refused[] = {
      {},
      std::vector<std::uint8_t>(whole.begin(), whole.begin() + 20),
      bad_signature,
      not_ihdr,
      png_header_bytes(0, 5),
      png_header_bytes(5, 0),
      png_header_bytes(0x80000000u, 1),
      png_header_bytes(1, 0xffffffffu),
  };
  for (const auto& bytes : refused) {
    auto size = read_png_image_size(bytes);
    ASSERT_FALSE(size.ok()) << bytes.size();
    EXPECT_EQ(size.error().code, ErrorCode::parse);
  }
}

TEST(ClipboardPng, RoundTripKeepsStraightAlpha) {
  // Colour under low and zero alpha must survive: the data is not premultiplied.
  const std::vector<std::uint8_t> rgba = {200, 100, 50, 7, 0, 0, 0, 0, 1, 2, 3, 255,
                                          255, 255, 255, 128, 9, 8, 7, 0, 40, 50, 60, 70};
  auto png = encode_clipboard_png(3, 2, rgba);
  ASSERT_TRUE(png.ok()) << png.error().message;
  auto image = decode_clipboard_png(*png);
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_EQ(image->width, 3u);
  EXPECT_EQ(image->height, 2u);
  EXPECT_FALSE(image->over_edge_limit);
  EXPECT_EQ(image->rgba, rgba);

  EXPECT_EQ(encode_clipboard_png(3, 3, rgba).error().code, ErrorCode::invalid);
}

TEST(ClipboardPng, DecodeStopsAtHeaderPastTheEdgeLimitOrOnDamage) {
  // Only the header is read past the limit: a header alone is enough.
  for (auto [w, h] : {std::pair{8193u, 100u}, std::pair{100u, 8193u}, std::pair{0x7fffffffu, 0x7fffffffu}}) {
    auto image = decode_clipboard_png(png_header_bytes(w, h));
    ASSERT_TRUE(image.ok()) << w << "x" << h;
    EXPECT_TRUE(image->over_edge_limit);
    EXPECT_EQ(image->width, w);
    EXPECT_EQ(image->height, h);
    EXPECT_TRUE(image->rgba.empty());
  }
  // Within the limit a header without pixel data, or cut data, is damage.
  auto png = encode_clipboard_png(2, 1, std::vector<std::uint8_t>(8, 90));
  ASSERT_TRUE(png.ok());
  for (const std::vector<std::uint8_t>& damaged :
       {png_header_bytes(8192, 100), std::vector<std::uint8_t>(png->begin(), png->end() - 20)}) {
    auto image = decode_clipboard_png(damaged);
    ASSERT_FALSE(image.ok());
    EXPECT_EQ(image.error().code, ErrorCode::parse);
  }
}

}  // namespace
}  // namespace tamsel::platform
