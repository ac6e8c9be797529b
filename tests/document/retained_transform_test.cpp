#include "document/retained_transform.h"

#include <gtest/gtest.h>

#include <cstring>

#include "document/tile.h"

namespace tamsel::document {
namespace {

std::vector<uint8_t> packed_runs(std::initializer_list<std::pair<uint32_t, uint32_t>> runs) {
  std::vector<uint8_t> b{1};
  for (auto [n, px] : runs) {
    const std::size_t at = b.size();
    b.resize(at + 8);
    std::memcpy(b.data() + at, &n, 4);
    std::memcpy(b.data() + at + 4, &px, 4);
  }
  return b;
}

TEST(PackedImage, RawAndRunFormsUnpackToExactlyTheImage) {
  std::vector<uint8_t> raw{0, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(unpack_packed_image(raw, 2, 1), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(unpack_packed_image(raw, 1, 1), std::nullopt);
  EXPECT_EQ(unpack_packed_image(packed_runs({{2, 0x04030201}, {1, 0x08070605}}), 3, 1),
            (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8}));
  struct Refused {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t w, h;
  };
  const Refused refused[] = {
      {"empty", {}, 1, 1},
      {"method 2", {2, 0, 0, 0, 0}, 1, 1},
      {"a zero run", packed_runs({{0, 1}, {1, 1}}), 1, 1},
      {"runs past the image", packed_runs({{2, 1}}), 1, 1},
      {"runs short of it", packed_runs({{1, 1}}), 2, 1},
      {"a trailing half run", {1, 1, 0, 0, 0}, 1, 1},
      {"a huge image from a few bytes", packed_runs({{UINT32_MAX, 1}}), UINT32_MAX, UINT32_MAX},
  };
  for (const Refused& r : refused) {
    EXPECT_EQ(unpack_packed_image(r.bytes, r.w, r.h), std::nullopt) << r.name;
    EXPECT_FALSE(packed_image_is_valid(r.bytes, r.w, r.h)) << r.name;
  }
}

TEST(PackedImage, PackingRoundTripsAndFallsBackToRawWhenRunsAreLonger) {
  const std::vector<uint8_t> flat(5 * 3 * 4, 9);  // one run of 15 pixels
  std::vector<uint8_t> noisy(4 * 4);
  for (std::size_t i = 0; i < noisy.size(); ++i) noisy[i] = static_cast<uint8_t>(i);  // every pixel differs
  const auto flat_packed = pack_rgba8_image(flat);
  EXPECT_EQ(flat_packed, packed_runs({{15, 0x09090909}}));
  EXPECT_EQ(unpack_packed_image(flat_packed, 5, 3), flat);
  const auto noisy_packed = pack_rgba8_image(noisy);
  EXPECT_EQ(noisy_packed.size(), 1 + noisy.size());
  EXPECT_EQ(noisy_packed[0], 0);
  EXPECT_EQ(unpack_packed_image(noisy_packed, 2, 2), noisy);
}

// The budget counts packed bytes as kept: the source, each present original
// tile and 8 bytes per warp point.
TEST(RetainedTransformBudget, EstimateAddsPackedBytesAndWarpPoints) {
  RetainedTransform t;
  t.source_pixels.assign(100, 0);
  t.original_tiles = {{0, std::vector<uint8_t>(40)}, {1, std::nullopt}, {2, std::vector<uint8_t>(2)}};
  EXPECT_EQ(retained_transform_size_estimate(t), 142u);
  RetainedWarpParams warp;
  warp.points.assign(6, {0, 0});
  t.params = warp;
  EXPECT_EQ(retained_transform_size_estimate(t), 190u);
  EXPECT_EQ(retained_tile_indices(t), (std::vector<uint64_t>{0, 1, 2}));
}

// The fingerprint follows pixels and indices, not the packing that carries them.
TEST(RetainedTransformFingerprint, SamePixelsSameFingerprint) {
  std::vector<uint8_t> pixels(kTileBytes, 0);
  pixels[5] = 200;
  auto runs = std::make_shared<const PackedTile>(pack_tile_rle(pixels));
  PackedTile raw_bytes{kPackMethodRaw};
  raw_bytes.insert(raw_bytes.end(), pixels.begin(), pixels.end());
  auto raw = std::make_shared<const PackedTile>(std::move(raw_bytes));
  pixels[5] = 201;
  auto painted = std::make_shared<const PackedTile>(pack_tile_rle(pixels));
  const uint64_t base = fingerprint_tiles_fnv1a({{3, runs}, {4, nullptr}});
  EXPECT_EQ(fingerprint_tiles_fnv1a({{3, raw}, {4, nullptr}}), base);
  EXPECT_NE(fingerprint_tiles_fnv1a({{3, painted}, {4, nullptr}}), base);
  EXPECT_NE(fingerprint_tiles_fnv1a({{3, runs}, {4, runs}}), base);
  EXPECT_NE(fingerprint_tiles_fnv1a({{2, runs}, {4, nullptr}}), base);
}

}  // namespace
}  // namespace tamsel::document
