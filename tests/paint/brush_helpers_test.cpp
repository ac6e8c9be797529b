// Value noise, symmetry, colour jitter and line simplification.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "paint/color_jitter.h"
#include "paint/polyline_simplify.h"
#include "paint/saturating_cast.h"
#include "paint/symmetry.h"
#include "paint/value_noise.h"

namespace tamsel::paint {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

TEST(ValueNoise, CachesCellsAndStaysInRange) {
  ValueNoiseRow row = value_noise_row(9.0f, 0);
  EXPECT_FLOAT_EQ(sample_value_noise_1d(row, 9), value_noise_corner(1, 0));
  sample_value_noise_1d(row, 10);
  const float c0 = row.corners[0];
  const int32_t cell = row.cached_cell;
  sample_value_noise_1d(row, 12);
  EXPECT_EQ(row.cached_cell, cell);
  EXPECT_EQ(row.corners[0], c0);
  for (int32_t y = -20; y < 20; y += 3) {
    PaperGrainRow grain(y);
    for (int32_t x = -50; x < 50; ++x) {
      const float v = grain.sample(x);
      ASSERT_GE(v, 0.0f);
      ASSERT_LE(v, 1.0f);
    }
  }
  // Far-away coordinates saturate instead of overflowing.
  ValueNoiseRow far = value_noise_row(0.25f, INT32_MAX);
  EXPECT_LE(sample_value_noise_1d(far, INT32_MAX), 1.0f);
}

TEST(SaturatingCast, EdgeValues) {
  EXPECT_EQ(saturating_cast<int32_t>(std::nanf("")), 0);
  EXPECT_EQ(saturating_cast<int32_t>(3e9f), INT32_MAX);
  EXPECT_EQ(saturating_cast<int32_t>(-3e9f), INT32_MIN);
  EXPECT_EQ(saturating_cast<uint8_t>(-1.0f), 0);
  EXPECT_EQ(saturating_cast<uint8_t>(300.0f), 255);
  EXPECT_EQ(saturating_cast<int32_t>(-2.7f), -2);
}

TEST(Symmetry, ImagesTable) {
  struct Case {
    SymmetryMode mode;
    uint32_t sectors;
    uint8_t kaleido;
    uint64_t n;
    float x, y, angle;
    uint8_t mirrored;
  };
  const float a = 0.3f;
  const Case cases[] = {
      {SymmetryMode::off, 0, 0, 5, 110, 100, a, 0},
      {SymmetryMode::vertical, 0, 0, 1, 90, 100, kPi - a, 1},
      {SymmetryMode::horizontal, 0, 0, 1, 110, 100, -a, 1},
      {SymmetryMode::both, 0, 0, 1, 90, 100, kPi - a, 1},
      {SymmetryMode::both, 0, 0, 2, 110, 100, -a, 1},
      {SymmetryMode::both, 0, 0, 3, 90, 100, a + kPi, 0},
      {SymmetryMode::both, 0, 0, 7, 90, 100, a + kPi, 0},
      {SymmetryMode::radial, 4, 0, 1, 100, 110, a + kPi / 2, 0},
      {SymmetryMode::radial, 4, 1, 4, 110, 100, -a, 1},
      {SymmetryMode::radial, 4, 1, 5, 100, 110, -a + kPi / 2, 1},
      {SymmetryMode::radial, 0, 0, 1, 90, 100, a + kPi, 0},  // 0 sectors act as 2
      {SymmetryMode::radial, 2, 0, 1, 90, 100, a + kPi, 0},
  };
  for (const auto& c : cases) {
    SymmetrySettings s{100, 100, 0, c.sectors, c.mode, c.kaleido, 0};
    const auto img = map_point_through_symmetry(s, c.n, 110, 100, a);
    const auto label = ::testing::Message() << "mode " << int(c.mode) << " n " << c.n;
    EXPECT_NEAR(img.x, c.x, 1e-3f) << label;
    EXPECT_NEAR(img.y, c.y, 1e-3f) << label;
    EXPECT_NEAR(img.angle, c.angle, 1e-5f) << label;
    EXPECT_EQ(img.mirrored, c.mirrored) << label;
    EXPECT_EQ(map_point_through_symmetry(s, 0, 7, 8, 1).x, 7.0f) << "image 0 is the identity";
  }
}

TEST(Symmetry, ImageCounts) {
  auto count = [](SymmetryMode m, uint32_t sectors, uint8_t k) {
    return symmetry_image_count(SymmetrySettings{0, 0, 0, sectors, m, k, 0});
  };
  EXPECT_EQ(count(SymmetryMode::off, 0, 0), 1u);
  EXPECT_EQ(count(SymmetryMode::vertical, 0, 0), 2u);
  EXPECT_EQ(count(SymmetryMode::both, 0, 0), 4u);
  for (uint32_t s : {0u, 1u, 2u}) EXPECT_EQ(count(SymmetryMode::radial, s, 0), 2u);
  EXPECT_EQ(count(SymmetryMode::radial, 6, 0), 6u);
  EXPECT_EQ(count(SymmetryMode::radial, 6, 1), 12u);
  EXPECT_EQ(count(SymmetryMode::radial, 4000000000u, 1), 48u) << "a forged sector count is capped";
}

TEST(ColorJitter, Table) {
  struct Case {
    const char* what;
    uint32_t in;
    std::array<float, 3> amounts, randoms;
    uint32_t out;
  };
  const Case cases[] = {
      {"red to cyan", pack_rgb(255, 0, 0), {1, 0, 0}, {1, 0, 0}, pack_rgb(0, 255, 255)},
      {"desaturate to grey of value", pack_rgb(200, 100, 50), {0, 1, 0}, {0, -1, 0}, pack_rgb(200, 200, 200)},
      {"value to one", pack_rgb(100, 50, 0), {0, 0, 1}, {0, 0, 1}, pack_rgb(255, 128, 0)},
      {"grey stays grey", pack_rgb(90, 90, 90), {1, 1, 0}, {0.7f, 0, 0}, pack_rgb(90, 90, 90)},
      {"zero amounts keep all bits", 0xAB123456u, {0, 0, 0}, {1, 1, 1}, 0xAB123456u},
  };
  for (const auto& c : cases) EXPECT_EQ(jitter_brush_color(c.in, c.amounts, c.randoms), c.out) << c.what;
  EXPECT_EQ(jitter_brush_color(0xFF0000FFu, {0, 0, 1}, {0, 0, 0}), pack_rgb(255, 0, 0)) << "top byte cleared";
}

TEST(PolylineSimplify, Table) {
  using P = std::vector<Vec2>;
  EXPECT_TRUE(simplify_polyline_indices(P{}, 1).empty());
  EXPECT_EQ(simplify_polyline_indices(P{{3, 3}}, 1), (std::vector<uint64_t>{0}));
  EXPECT_EQ(simplify_polyline_indices(P{{0, 0}, {5, 0}, {10, 0}}, 0.1f), (std::vector<uint64_t>{0, 2}));
  EXPECT_EQ(simplify_polyline_indices(P{{0, 0}, {5, 1}, {10, 0}}, 1.0f), (std::vector<uint64_t>{0, 2}));
  EXPECT_EQ(simplify_polyline_indices(P{{0, 0}, {5, 1.001f}, {10, 0}}, 1.0f), (std::vector<uint64_t>{0, 1, 2}));
  // Closed loop: distances are measured to the first point.
  EXPECT_EQ(simplify_polyline_indices(P{{0, 0}, {3, 0}, {3, 4}, {0, 0}}, 4.5f), (std::vector<uint64_t>{0, 2, 3}));
  // A long zig-zag does not recurse.
  P zig;
  for (int i = 0; i < 5000; ++i) zig.push_back({float(i), float(i % 2) * 5.0f});
  EXPECT_EQ(simplify_polyline_indices(zig, 1.0f).size(), zig.size());
}

}  // namespace
}  // namespace tamsel::paint
