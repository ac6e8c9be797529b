#include "document/tile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tamsel::document {
namespace {

std::vector<uint8_t> tile_of_runs(std::size_t runs) {
  // `runs` runs of alternating pixels covering the tile; the last run takes the rest.
  std::vector<uint8_t> rgba(kTileBytes, 0);
  for (std::size_t i = 0; i < kTilePixels; ++i) {
    const std::size_t run = std::min(i, runs - 1);
    rgba[4 * i] = uint8_t(run % 2 ? 200 : 10);
    rgba[4 * i + 3] = 255;
  }
  return rgba;
}

std::vector<uint8_t> runs_tile(std::initializer_list<std::pair<uint32_t, uint32_t>> runs) {
  std::vector<uint8_t> out{kPackMethodRuns};
  for (auto [n, px] : runs) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(n >> (8 * k)));
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(px >> (8 * k)));
  }
  return out;
}

TEST(PackTile, TransparentTileIsNineBytes) {
  const std::vector<uint8_t> zero(kTileBytes, 0);
  EXPECT_EQ(pack_tile_rle(zero), (std::vector<uint8_t>{1, 0, 0, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(*packed_blank_tile(), pack_tile_rle(zero));
  EXPECT_EQ(packed_blank_tile().get(), packed_blank_tile().get()) << "one shared blank form";
}

TEST(PackTile, RunFormOnlyWhenShorterThanRaw) {
  struct Case {
    std::size_t runs;
    std::size_t size;
    uint8_t method;
  } cases[] = {
      {1, 9, 1},
      {32767, 1 + 8 * 32767, 1},           // 262,137 bytes stays in run form
      {32768, kPackedRawBytes, 0},         // 262,145 bytes: not shorter, raw
      {65536, kPackedRawBytes, 0},         // every pixel differs from the next
  };
  for (const auto& c : cases) {
    const auto rgba = tile_of_runs(c.runs);
    const auto packed = pack_tile_rle(rgba);
    EXPECT_EQ(packed.size(), c.size) << c.runs;
    EXPECT_EQ(packed[0], c.method) << c.runs;
    auto back = unpack_tile_strict(packed);
    ASSERT_TRUE(back) << c.runs;
    EXPECT_EQ(*back, rgba) << c.runs;
  }
}

TEST(PackTile, RunsStoreLengthAndPixelLittleEndian) {
  std::vector<uint8_t> rgba(kTileBytes, 0);
  for (std::size_t i = 0; i < 3; ++i) std::memcpy(rgba.data() + 4 * i, "\x01\x02\x03\x04", 4);
  const auto packed = pack_tile_rle(rgba);
  EXPECT_EQ(packed, (std::vector<uint8_t>{1, 3, 0, 0, 0, 1, 2, 3, 4, 0xFD, 0xFF, 0, 0, 0, 0, 0, 0}));
}

TEST(UnpackTile, StrictRejectsEveryMalformedForm) {
  const std::vector<uint8_t> ok_raw = [] {
    std::vector<uint8_t> v(kPackedRawBytes, 7);
    v[0] = 0;
    return v;
  }();
  ASSERT_TRUE(unpack_tile_strict(ok_raw));
  auto sized_raw = [](std::size_t n) {
    std::vector<uint8_t> v(n, 0);
    return v;
  };
  auto with_extra_byte = runs_tile({{65536, 0}});
  with_extra_byte.push_back(0);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } bad[] = {
      {"empty", {}},
      {"raw one byte short", sized_raw(kPackedRawBytes - 1)},
      {"raw one byte long", sized_raw(kPackedRawBytes + 1)},
      {"runs one pixel short", runs_tile({{65535, 0}})},
      {"runs one extra byte", with_extra_byte},
      {"runs past the end", runs_tile({{65536, 0}, {1, 0}})},
      {"single run too long", runs_tile({{65537, 0}})},
      {"huge run length", runs_tile({{0xFFFFFFFFu, 0}})},
      {"method 2", {2, 0, 0, 1, 0, 0, 0, 0, 0}},
      {"method byte only", {1}},
  };
  for (const auto& c : bad) EXPECT_FALSE(unpack_tile_strict(c.bytes)) << c.name;
  // A zero-length run adds nothing and is accepted.
  EXPECT_TRUE(unpack_tile_strict(runs_tile({{0, 5}, {65536, 0}})));
}

TEST(UnpackTile, LenientAlwaysGivesOneTile) {
  std::vector<uint8_t> short_raw{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  auto out = unpack_tile_or_zero_fill(short_raw);
  ASSERT_EQ(out.size(), kTileBytes);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 9, short_raw.begin() + 1));
  EXPECT_TRUE(std::all_of(out.begin() + 9, out.end(), [](uint8_t b) { return b == 0; }));

  std::vector<uint8_t> long_raw(300000, 9);
  long_raw[0] = 0;
  out = unpack_tile_or_zero_fill(long_raw);
  EXPECT_EQ(out.size(), kTileBytes);
  EXPECT_EQ(out.back(), 9);

  // Runs beyond the 65,536th pixel are ignored; a cut run stops at the end.
  out = unpack_tile_or_zero_fill(runs_tile({{65000, 0x01010101}, {1000, 0x02020202}, {5, 0x03030303}}));
  EXPECT_EQ(out.size(), kTileBytes);
  EXPECT_EQ(out[4 * 64999], 1);
  EXPECT_EQ(out[4 * 65535], 2);

  // Too few pixels: the rest is zero; a trailing partial run is ignored.
  auto partial = runs_tile({{2, 0xFFFFFFFF}});
  partial.push_back(4);
  out = unpack_tile_or_zero_fill(partial);
  EXPECT_EQ(out[7], 0xFF);
  EXPECT_EQ(out[8], 0);

  EXPECT_EQ(unpack_tile_or_zero_fill({}), std::vector<uint8_t>(kTileBytes, 0));
  EXPECT_EQ(unpack_tile_or_zero_fill(std::vector<uint8_t>{3, 1, 2}), std::vector<uint8_t>(kTileBytes, 0));
}

TEST(TileDevice, ConstructorsKeepPackedFormsAndRefuseBadBytes) {
  CpuTileDevice dev;
  auto blank = dev.new_blank_tile();
  EXPECT_EQ(blank->packed().get(), packed_blank_tile().get());
  EXPECT_FALSE(blank->gpu_newer());
  EXPECT_FALSE(blank->residency());

  EXPECT_EQ(dev.tile_from_packed_bytes(std::make_shared<const PackedTile>(runs_tile({{65535, 0}}))), nullptr);
  auto from_packed = dev.tile_from_packed_bytes(std::make_shared<const PackedTile>(runs_tile({{65536, 0x04030201}})));
  ASSERT_NE(from_packed, nullptr);
  EXPECT_EQ(from_packed->rgba()[0], 1);

  // Short RGBA slices are zero-padded.
  auto padded = dev.tile_from_rgba_bytes(std::vector<uint8_t>{9, 9, 9, 9});
  const auto px = padded->rgba();
  EXPECT_EQ(px[3], 9);
  EXPECT_EQ(px[4], 0);
}

TEST(TileDevice, SolidColorIsPremultipliedInLinearLight) {
  EXPECT_EQ(solid_color_pixel({1, 1, 1, 1}), (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(solid_color_pixel({0, 0, 0, 0}), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  // Half alpha white: linear 0.5 encodes to 188 in sRGB.
  EXPECT_EQ(solid_color_pixel({1, 1, 1, 0.5}), (std::array<uint8_t, 4>{188, 188, 188, 128}));
  // Out-of-range and NaN values are clamped, never undefined.
  EXPECT_EQ(solid_color_pixel({2, -1, std::nan(""), 7}), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  CpuTileDevice dev;
  auto t = dev.solid_color_tile({1, 0, 0, 1});
  EXPECT_EQ(t->packed()->size(), 9u);
}

}  // namespace
}  // namespace tamsel::document
