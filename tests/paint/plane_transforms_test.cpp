#include "paint/plane_transforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "pixel_threads.h"

namespace tamsel::paint {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes numbered_plane(std::uint32_t w, std::uint32_t h, std::uint32_t bpp) {
  Bytes out(std::size_t(w) * h * bpp);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return out;
}

Bytes random_plane(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& v : out) v = static_cast<std::uint8_t>(rng());
  return out;
}

// Where source (x, y) of a w x h plane goes, straight from the orientation table.
std::array<std::uint32_t, 2> oriented_position(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                                               PlaneOrientation o) {
  switch (o) {
    case PlaneOrientation::rotate_cw: return {h - 1 - y, x};
    case PlaneOrientation::rotate_ccw: return {y, w - 1 - x};
    case PlaneOrientation::rotate_180: return {w - 1 - x, h - 1 - y};
    case PlaneOrientation::flip_horizontal: return {w - 1 - x, y};
    case PlaneOrientation::flip_vertical: return {x, h - 1 - y};
  }
  return {};
}

TEST(PlaneTransforms, OrientationsFollowTheirTableForBothPixelSizes) {
  constexpr std::uint32_t w = 5, h = 3;
  for (std::uint32_t bpp : {1u, 4u}) {
    const Bytes src = numbered_plane(w, h, bpp);
    for (int code = 0; code <= 4; ++code) {
      const auto o = static_cast<PlaneOrientation>(code);
      const Bytes out = bpp == 1 ? orient_byte_plane(src, w, h, o) : orient_rgba_plane(src, w, h, o);
      const auto [dw, dh] = oriented_size(w, h, o);
      ASSERT_EQ(out.size(), src.size());
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
          const auto [x2, y2] = oriented_position(x, y, w, h, o);
          ASSERT_LT(x2, dw);
          ASSERT_LT(y2, dh);
          for (std::uint32_t c = 0; c < bpp; ++c)
            ASSERT_EQ(out[(std::size_t(y2) * dw + x2) * bpp + c], src[(std::size_t(y) * w + x) * bpp + c])
                << "code " << code << " bpp " << bpp << " at " << x << "," << y;
        }
    }
  }
  // A 3 x 2 plane turned clockwise is 2 x 3 with the old top-left at the top right.
  const Bytes turned = orient_byte_plane(Bytes{1, 2, 3, 4, 5, 6}, 3, 2, PlaneOrientation::rotate_cw);
  EXPECT_EQ(turned, (Bytes{4, 1, 5, 2, 6, 3}));
}

TEST(PlaneTransforms, TransformsNameTheirOrientation) {
  struct Case {
    CanvasTransform t;
    std::optional<PlaneOrientation> o;
  };
  const Case cases[] = {
      {{-1, 1, 7, 0, true}, PlaneOrientation::rotate_cw},
      {{1, -1, 0, 7, true}, PlaneOrientation::rotate_ccw},
      {{-1, -1, 7, 7, false}, PlaneOrientation::rotate_180},
      {{-1, 1, 7, 0, false}, PlaneOrientation::flip_horizontal},
      {{1, -1, 0, 7, false}, PlaneOrientation::flip_vertical},
      {{1, 1, 3, 4, false}, std::nullopt},
      {{1, 1, 0, 0, true}, std::nullopt},
      {{-2, 1, 0, 0, false}, std::nullopt},
      {{-0.0f, 1, 0, 0, false}, std::nullopt},  // a zero scale is not a unit scale
  };
  for (const Case& c : cases) EXPECT_EQ(transform_orientation(c.t), c.o);
  EXPECT_EQ(offset_toward_zero(-2.7f), -2);
  EXPECT_EQ(offset_toward_zero(NAN), 0);
  EXPECT_EQ(offset_toward_zero(1e30f), INT64_MAX);
}

TEST(PlaneTransforms, TranslationsFillOrRepeatTheirMargins) {
  // 4 x 2 moved left by one into the same size.
  const Bytes src = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(translate_byte_plane(src, 4, 2, 4, 2, -1, 0, false), (Bytes{2, 3, 4, 0, 6, 7, 8, 0}));
  EXPECT_EQ(translate_byte_plane(src, 4, 2, 4, 2, -1, 0, true), (Bytes{2, 3, 4, 255, 6, 7, 8, 255}));
  // Grown to 5 x 3 with one new column on the left and a new row at the bottom.
  EXPECT_EQ(translate_byte_plane(src, 4, 2, 5, 3, 1, 0, true), (Bytes{255, 1, 2, 3, 4, 255, 5, 6, 7, 8, 255, 255,
                                                                       255, 255, 255}));
  // Entirely outside: all fill.
  EXPECT_EQ(translate_byte_plane(src, 4, 2, 2, 2, 10, -10, false), Bytes(4, 0));

  Bytes rgba;
  for (std::uint8_t v : src) rgba.insert(rgba.end(), {v, v, v, 255});
  const auto red = [](const Bytes& p) {
    Bytes r;
    for (std::size_t i = 0; i < p.size(); i += 4) r.push_back(p[i] == 0 && p[i + 3] == 0 ? 0 : p[i]);
    return r;
  };
  EXPECT_EQ(red(translate_rgba_plane(rgba, 4, 2, 4, 2, -1, 0, false)), (Bytes{2, 3, 4, 0, 6, 7, 8, 0}));
  // The edge repeats outward on every side with the extend flag.
  EXPECT_EQ(red(translate_rgba_plane(rgba, 4, 2, 6, 3, 1, 1, true)),
            (Bytes{1, 1, 2, 3, 4, 4, 1, 1, 2, 3, 4, 4, 5, 5, 6, 7, 8, 8}));
  EXPECT_EQ(red(translate_rgba_plane(rgba, 4, 2, 4, 2, -1, 0, true)), (Bytes{2, 3, 4, 4, 6, 7, 8, 8}));
  // Far outside with extend: every pixel is the nearest corner.
  EXPECT_EQ(red(translate_rgba_plane(rgba, 4, 2, 2, 1, -100, 0, true)), (Bytes{4, 4}));
}

TEST(PlaneTransforms, TransformByteplaneChoosesResampleOrientOrMove) {
  const Bytes src = {10, 20, 30, 40};
  EXPECT_EQ(transform_byte_plane(src, 2, 2, 1, 1, {0.5f, 0.5f, 0, 0, false}), (Bytes{25}));
  EXPECT_EQ(transform_byte_plane(src, 2, 2, 2, 2, {-1, 1, 2, 0, false}), (Bytes{20, 10, 40, 30}));
  EXPECT_EQ(transform_byte_plane(src, 2, 2, 3, 2, {1, 1, 1.9f, 0, false}), (Bytes{255, 10, 20, 255, 30, 40}));
}

TEST(PlaneTransforms, EmptyTilesAreNotPacked) {
  // 300 x 10: two tiles across, the second cut by the canvas edge.
  Bytes mask(300 * 10, 255);
  auto tiles = pack_mask_plane_into_tiles(mask, 300, 10);
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_FALSE(tiles[0] || tiles[1]);
  mask[9 * 300 + 299] = 254;
  tiles = pack_mask_plane_into_tiles(mask, 300, 10);
  ASSERT_FALSE(tiles[0]);
  ASSERT_TRUE(tiles[1]);
  const Bytes unpacked = document::unpack_tile_or_zero_fill(*tiles[1]);
  const std::size_t at = (9 * 256 + 43) * 4;
  EXPECT_EQ(Bytes(unpacked.begin() + at, unpacked.begin() + at + 4), (Bytes{254, 254, 254, 255}));
  EXPECT_EQ(Bytes(unpacked.begin() + at + 4, unpacked.begin() + at + 8), (Bytes{255, 255, 255, 255}));

  // Colour under alpha 0 is nothing; one alpha byte makes a tile whose outside is 0.
  Bytes rgba(300 * 10 * 4, 0);
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 200;
  auto pixel_tiles = pack_rgba_into_tiles(rgba, 300, 10);
  EXPECT_FALSE(pixel_tiles[0] || pixel_tiles[1]);
  rgba[(5 * 300 + 260) * 4 + 3] = 1;
  pixel_tiles = pack_rgba_into_tiles(rgba, 300, 10);
  ASSERT_TRUE(pixel_tiles[1]);
  EXPECT_FALSE(pixel_tiles[0]);
  const Bytes px = document::unpack_tile_or_zero_fill(*pixel_tiles[1]);
  EXPECT_EQ(px[(5 * 256 + 4) * 4 + 3], 1);
  EXPECT_EQ(px[(5 * 256 + 43) * 4], 200);
  EXPECT_EQ(px[(5 * 256 + 44) * 4], 0);  // past the canvas edge
}

// ---- resampling against references computed here, in double precision,
// from the rules alone: bilinear between pixel centres when growing either
// side, otherwise the rounded mean of every source pixel a destination pixel
// covers (weighted by alpha for the colour of layer pixels).

struct Sample {
  std::uint32_t i0, i1;
  double f;
};
Sample reference_tap(std::uint32_t x, std::uint32_t s, std::uint32_t d) {
  const double pos = std::clamp((x + 0.5) * (double(s) / d) - 0.5, 0.0, double(s - 1));
  const auto i0 = static_cast<std::uint32_t>(pos);
  return {i0, std::min(i0 + 1, s - 1), pos - i0};
}
// Pixels overlapping [x s / d, (x + 1) s / d); the frame form's boxes end
// where the next one starts (rounded down) so that they never overlap.
std::array<std::uint32_t, 2> covered(std::uint32_t x, std::uint32_t s, std::uint32_t d, bool disjoint) {
  const auto first = static_cast<std::uint32_t>(std::floor(double(x) * s / d));
  const double end_at = double(x + 1) * s / d;
  const auto end = static_cast<std::uint32_t>(disjoint ? std::floor(end_at) : std::ceil(end_at));
  return {first, std::max(end, first + 1)};
}

Bytes reference_resample(const Bytes& src, std::uint32_t sw, std::uint32_t sh, std::uint32_t dw, std::uint32_t dh,
                         std::uint32_t bpp, bool alpha_weighted, bool disjoint = false) {
  Bytes out(std::size_t(dw) * dh * bpp);
  const bool grow = dw > sw || dh > sh;
  const auto at = [&](std::uint32_t x, std::uint32_t y, std::uint32_t c) {
    return double(src[(std::size_t(y) * sw + x) * bpp + c]);
  };
  for (std::uint32_t y = 0; y < dh; ++y)
    for (std::uint32_t x = 0; x < dw; ++x) {
      std::vector<std::pair<double, std::array<std::uint32_t, 2>>> taps;  // weight, source pixel
      if (grow) {
        const Sample tx = reference_tap(x, sw, dw), ty = reference_tap(y, sh, dh);
        taps = {{(1 - tx.f) * (1 - ty.f), {tx.i0, ty.i0}},
                {tx.f * (1 - ty.f), {tx.i1, ty.i0}},
                {(1 - tx.f) * ty.f, {tx.i0, ty.i1}},
                {tx.f * ty.f, {tx.i1, ty.i1}}};
      } else {
        const auto bx = covered(x, sw, dw, disjoint), by = covered(y, sh, dh, disjoint);
        const double n = double(bx[1] - bx[0]) * (by[1] - by[0]);
        for (std::uint32_t v = by[0]; v < by[1]; ++v)
          for (std::uint32_t u = bx[0]; u < bx[1]; ++u) taps.push_back({1.0 / n, {u, v}});
      }
      std::uint8_t* o = out.data() + (std::size_t(y) * dw + x) * bpp;
      double alpha = 0;
      if (alpha_weighted)
        for (const auto& [wgt, p] : taps) alpha += wgt * at(p[0], p[1], 3);
      for (std::uint32_t c = 0; c < bpp; ++c) {
        double v = 0;
        if (alpha_weighted && c < 3) {
          if (alpha <= 0) continue;
          for (const auto& [wgt, p] : taps) v += wgt * at(p[0], p[1], 3) * at(p[0], p[1], c);
          v /= alpha;
        } else {
          for (const auto& [wgt, p] : taps) v += wgt * at(p[0], p[1], c);
        }
        o[c] = static_cast<std::uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
      }
    }
  return out;
}

int largest_difference(const Bytes& a, const Bytes& b) {
  int most = 0;
  for (std::size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
  return most;
}

TEST(PlaneTransforms, ResamplingMatchesTheReferenceForEachFilter) {
  struct Size {
    std::uint32_t sw, sh, dw, dh;
  };
  // Shrinking both ways (area), growing one or both ways (bilinear), odd ratios.
  const Size sizes[] = {{9, 7, 4, 3}, {8, 8, 2, 2}, {7, 5, 7, 2}, {4, 3, 9, 7}, {5, 5, 12, 3}, {3, 2, 3, 5}};
  std::uint32_t seed = 1;
  for (const Size& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh);
    const bool grow = s.dw > s.sw || s.dh > s.sh;
    // Bilinear weights are single precision in the kernels: a half may round either way.
    const int tolerance = grow ? 1 : 0;
    const Bytes bytes = random_plane(std::size_t(s.sw) * s.sh, seed++);
    EXPECT_LE(largest_difference(resample_byte_plane(bytes, s.sw, s.sh, s.dw, s.dh),
                                 reference_resample(bytes, s.sw, s.sh, s.dw, s.dh, 1, false)),
              tolerance);
    const Bytes rgba = random_plane(std::size_t(s.sw) * s.sh * 4, seed++);
    EXPECT_LE(largest_difference(resample_rgba_frame(rgba, s.sw, s.sh, s.dw, s.dh),
                                 reference_resample(rgba, s.sw, s.sh, s.dw, s.dh, 4, false, true)),
              tolerance);
    EXPECT_LE(largest_difference(resample_rgba_plane(rgba, s.sw, s.sh, s.dw, s.dh),
                                 reference_resample(rgba, s.sw, s.sh, s.dw, s.dh, 4, true)),
              1);
  }
  // A hand-worked table: 4 x 1 to 2 x 1 averages pairs (rounded), 2 x 1 to
  // 4 x 1 samples -0.25, 0.25, 0.75, 1.25 between 0 and 101.
  EXPECT_EQ(resample_byte_plane(Bytes{0, 1, 100, 200}, 4, 1, 2, 1), (Bytes{1, 150}));
  EXPECT_EQ(resample_byte_plane(Bytes{0, 101}, 2, 1, 4, 1), (Bytes{0, 25, 76, 101}));
  EXPECT_EQ(resample_byte_plane(Bytes{1, 2}, 0, 1, 4, 1), Bytes(4, 0));
}

TEST(PlaneTransforms, ResamplingGivesTheSameBytesAtAnyThreadCount) {
  const Bytes rgba = random_plane(std::size_t(300) * 200 * 4, 99);
  const auto [one, many] = on_one_and_many_threads([&] { return resample_rgba_plane(rgba, 300, 200, 613, 97); });
  EXPECT_EQ(one, many);
  const auto [one_area, many_area] = on_one_and_many_threads([&] { return resample_byte_plane(rgba, 600, 400, 77, 51); });
  EXPECT_EQ(one_area, many_area);
}

TEST(PlaneTransforms, FittingWithin2048KeepsSmallImagesAndScalesLargeOnes) {
  RgbaPlane square{Bytes(std::size_t(2048) * 2048 * 4, 7), 2048, 2048};
  const RgbaPlane kept = fit_image_within_2048(square);
  EXPECT_EQ(kept.width, 2048u);
  EXPECT_EQ(kept.pixels, square.pixels);

  RgbaPlane wide{Bytes(std::size_t(4096) * 1000 * 4), 4096, 1000};
  for (std::size_t i = 0; i < wide.pixels.size(); i += 4) {
    const std::size_t x = (i / 4) % 4096;
    wide.pixels[i] = static_cast<std::uint8_t>(x / 16);  // a ramp across
    wide.pixels[i + 1] = 90, wide.pixels[i + 2] = 30, wide.pixels[i + 3] = 255;
  }
  const RgbaPlane fitted = fit_image_within_2048(std::move(wide));
  ASSERT_EQ(fitted.width, 2048u);
  ASSERT_EQ(fitted.height, 500u);
  // Flat channels stay flat; the ramp keeps its level where it is straight.
  for (std::size_t i = 0; i < fitted.pixels.size(); i += 4) {
    ASSERT_EQ(fitted.pixels[i + 1], 90);
    ASSERT_EQ(fitted.pixels[i + 3], 255);
  }
  const std::size_t mid = (250 * 2048 + 1000) * 4;  // source columns 2000..2001 hold 125
  EXPECT_NEAR(fitted.pixels[mid], 125, 1);
  // A 1-pixel-high strip never becomes 0 pixels high.
  const RgbaPlane strip = fit_image_within_2048({Bytes(std::size_t(5000) * 1 * 4, 1), 5000, 1});
  EXPECT_EQ(strip.width, 2048u);
  EXPECT_EQ(strip.height, 1u);
}

}  // namespace
}  // namespace tamsel::paint
