// The Clone and Heal dab: its edge and rectangle, the disc mean the heal
// shift comes from, and the row kernel against hand-computed pixels and a
// reference of the compositing formula, and the stroke rectangles it grows.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "paint/clone_dabs.h"
#include "pixel_threads.h"

namespace tamsel::paint {
namespace {

void put_pixel(TiledImage& img, std::uint64_t x, std::uint64_t y, std::array<std::uint8_t, 4> px) {
  img.write_rect({x, y, x, y}, px, 1, x, y);
}

std::array<std::uint8_t, 4> pixel_of(const TiledImage& img, std::uint64_t x, std::uint64_t y) {
  const std::uint8_t* p = img.pixel(x, y);
  return p ? std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]} : std::array<std::uint8_t, 4>{};
}

StrokeScratch clone_test_scratch(std::uint64_t w, std::uint64_t h) {
  StrokeScratch s;
  EXPECT_TRUE(prepare_stroke_scratch(s, w, h));
  return s;
}

std::array<std::uint8_t, 4> stroke_px(const StrokeScratch& s, std::uint64_t x, std::uint64_t y) {
  const std::uint8_t* p = s.buffers.color.data() + (y * s.buffers.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

float& coverage_at(StrokeScratch& s, std::uint64_t x, std::uint64_t y) {
  return s.buffers.coverage[y * s.buffers.width + x];
}

TEST(CloneDabs, EdgeAndRectangle) {
  struct Case {
    float radius, hardness, inner, falloff;
  };
  for (const Case c : {Case{0.3f, 1.0f, 0.0f, 0.3f}, Case{10, 0.5f, 5, 5}, Case{10, 1, 9.5f, 0.5f},
                       Case{4, 0, 0, 4}, Case{4, 7, 3.5f, 0.5f}, Case{4, NAN, 0, 4}, Case{0, 1, 0, 0.001f}}) {
    const DabEdge e = clone_dab_edge(c.radius, c.hardness);
    EXPECT_FLOAT_EQ(e.inner, c.inner) << c.radius << " " << c.hardness;
    EXPECT_FLOAT_EQ(e.falloff, c.falloff) << c.radius << " " << c.hardness;
  }
  EXPECT_EQ(clone_dab_rect({10.5f, 20.2f, 3, 1, 1}, 100, 100), (DirtyRect{7, 17, 14, 24}));
  EXPECT_EQ(clone_dab_rect({1, 98, 5, 1, 1}, 100, 100), (DirtyRect{0, 93, 6, 99})) << "saturated and clipped";
  EXPECT_EQ(clone_dab_rect({-20, 5, 3, 1, 1}, 100, 100), (DirtyRect{0, 2, 0, 8}))
      << "left of the canvas: saturated to column 0, which the disc does not reach";
  EXPECT_FALSE(clone_dab_rect({5, 5, 3, 1, 1}, 0, 0));
}

TEST(CloneDabs, DiscMeanCountsOnlyVisiblePixelsInsideTheCanvas) {
  TiledImage img;
  img.reset(300, 8);
  EXPECT_FALSE(average_disc_colour(img, 4, 4, 3, 0, 0)) << "nothing loaded reads as transparent";
  put_pixel(img, 4, 4, {0, 0, 0, 0});
  EXPECT_FALSE(average_disc_colour(img, 4, 4, 3, 0, 0)) << "a transparent disc has no mean";
  put_pixel(img, 4, 4, {64, 32, 16, 128});
  const auto one = average_disc_colour(img, 4.5f, 4.5f, 0.5f, 0, 0);
  ASSERT_TRUE(one);
  EXPECT_FLOAT_EQ((*one)[0], 127.5f);
  EXPECT_FLOAT_EQ((*one)[1], 63.75f);
  EXPECT_FLOAT_EQ((*one)[2], 31.875f);
  // Half outside the image (left edge), shifted by an offset: the inside pixels only.
  put_pixel(img, 0, 1, {200, 100, 0, 255});
  put_pixel(img, 1, 1, {100, 50, 50, 255});
  put_pixel(img, 2, 1, {9, 9, 9, 255});  // outside the disc
  const auto edge = average_disc_colour(img, 10.0f, 1.5f, 1.6f, -10, 0);
  ASSERT_TRUE(edge);
  EXPECT_FLOAT_EQ((*edge)[0], 150.0f);
  EXPECT_FLOAT_EQ((*edge)[1], 75.0f);
  EXPECT_FLOAT_EQ((*edge)[2], 25.0f);
  // A disc across the tile border reads both tiles.
  put_pixel(img, 255, 6, {10, 10, 10, 255});
  put_pixel(img, 256, 6, {30, 30, 30, 255});
  EXPECT_FLOAT_EQ((*average_disc_colour(img, 256.0f, 6.5f, 0.6f, 0, 0))[0], 20.0f);
}

// The Part's compositing of one pixel, written out on its own.
std::array<std::uint8_t, 4> clone_reference(std::array<std::uint8_t, 4> src, std::array<std::uint8_t, 4> prev,
                                            float V, float c, float opacity, std::array<float, 3> shift, float* W_out) {
  const float s = src[3] / 255.0f;
  const float a = std::clamp(s * c * opacity, 0.0f, 1.0f);
  const float W = V + (1 - V) * a;
  *W_out = W;
  std::array<std::uint8_t, 4> out{};
  for (int ch = 0; ch < 3; ++ch) {
    const float value = std::clamp(src[ch] / s + shift[ch], 0.0f, 255.0f);
    out[ch] = static_cast<std::uint8_t>(std::clamp(0.5f + (a * value + (1 - a) * V * prev[ch]) / W, 0.0f, 255.0f));
  }
  out[3] = static_cast<std::uint8_t>(std::clamp(0.5f + 255 * W, 0.0f, 255.0f));
  return out;
}

TEST(CloneDabs, HardDabCopiesTheSourceAtItsOffsetExactly) {
  // 8 x 8 canvas; the source is the left half, each pixel a colour of its own.
  TiledImage src;
  src.reset(8, 8);
  StrokeScratch scratch = clone_test_scratch(8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 4; ++x) put_pixel(src, x, y, {std::uint8_t(10 * x + 1), std::uint8_t(20 * y + 2), 77, 255});
  }
  put_pixel(src, 1, 1, {0, 0, 0, 0});  // transparent source pixel
  CloneDabJob job;
  job.dab = {6, 4, 3, 1, 1};  // a hard disc around (6, 4)
  job.edge = clone_dab_edge(3, 1);
  job.dx = -4;
  job.dy = -2;
  job.source = &src;
  const auto rect = clone_dab_rect(job.dab, 8, 8);
  ASSERT_TRUE(rect);
  EXPECT_TRUE(apply_clone_dab(job, *rect, scratch));
  EXPECT_EQ(scratch.stroke_rect, rect);
  EXPECT_EQ(scratch.pending_upload, rect);
  // Pixel (6, 4) copies source (2, 2); (5, 3) copies (1, 1), which is transparent.
  EXPECT_EQ(stroke_px(scratch, 6, 4), (std::array<std::uint8_t, 4>{21, 42, 77, 255}));
  EXPECT_EQ(stroke_px(scratch, 4, 5), (std::array<std::uint8_t, 4>{1, 62, 77, 255}));
  EXPECT_EQ(stroke_px(scratch, 5, 3), (std::array<std::uint8_t, 4>{})) << "transparent source leaves it untouched";
  EXPECT_EQ(coverage_at(scratch, 5, 3), 0.0f);
  // Row 0 at column 6 sources row -2: outside the canvas, untouched.
  job.dab = {6, 1, 3, 1, 1};
  EXPECT_TRUE(apply_clone_dab(job, *clone_dab_rect(job.dab, 8, 8), scratch));
  EXPECT_EQ(stroke_px(scratch, 6, 0), (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ(stroke_px(scratch, 6, 2), (std::array<std::uint8_t, 4>{21, 2, 77, 255}));
  EXPECT_EQ(scratch.stroke_rect, (DirtyRect{3, 0, 7, 7})) << "the stroke rectangle holds both dabs";
  // A dab whose every source pixel lies off the canvas changes nothing and grows nothing.
  scratch.pending_upload.reset();
  job.dx = 40;
  EXPECT_FALSE(apply_clone_dab(job, *clone_dab_rect(job.dab, 8, 8), scratch));
  EXPECT_FALSE(scratch.pending_upload);
}

TEST(CloneDabs, SoftHealedDabFollowsTheCompositingFormula) {
  TiledImage src;
  src.reset(40, 40);
  StrokeScratch scratch = clone_test_scratch(40, 40);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const auto a = static_cast<std::uint8_t>(40 + 5 * x);
      put_pixel(src, x, y, {std::uint8_t(a * 3 / 4), std::uint8_t(a / 2), std::uint8_t(a / 5), a});
    }
  }
  // An earlier dab left coverage and colour behind.
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      coverage_at(scratch, x, y) = 0.25f;
      std::uint8_t* p = scratch.buffers.color.data() + (y * 40 + x) * 4;
      p[0] = 90, p[1] = 180, p[2] = 30, p[3] = 64;
    }
  }
  const StrokeScratch before = scratch;
  CloneDabJob job;
  job.dab = {20.3f, 19.6f, 9, 0.7f, 0.4f};
  job.edge = clone_dab_edge(9, 0.4f);
  job.dx = 6;
  job.dy = -3;
  job.heal_shift = {-30.5f, 12.0f, 300.0f};
  job.source = &src;
  const DirtyRect rect = *clone_dab_rect(job.dab, 40, 40);
  EXPECT_TRUE(apply_clone_dab(job, rect, scratch));
  int checked = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const float d = std::hypot(x + 0.5f - job.dab.x, y + 0.5f - job.dab.y);
      float c = 0;
      if (d <= job.edge.inner) {
        c = 1;
      } else if (d < job.dab.radius) {
        const float t = (d - job.edge.inner) / job.edge.falloff;
        c = 1 - t * t * (3 - 2 * t);
      }
      const bool inside = x >= 0 && y - 3 >= 0 && x + 6 < 40 && c > 0;
      if (!inside) {
        EXPECT_EQ(stroke_px(scratch, x, y), stroke_px(before, x, y)) << x << "," << y;
        continue;
      }
      float W = 0;
      const auto want = clone_reference(pixel_of(src, x + 6, y - 3), stroke_px(before, x, y), 0.25f, c, 0.7f,
                                        job.heal_shift, &W);
      const auto got = stroke_px(scratch, x, y);
      for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(got[ch], want[ch], 1) << x << "," << y << " channel " << ch;
      EXPECT_NEAR(coverage_at(scratch, x, y), W, 1e-5f);
      ++checked;
    }
  }
  EXPECT_GT(checked, 150);
}

TEST(CloneDabs, RowsOnThePoolGiveTheSameBytes) {
  // A 241 x 241 dab rectangle (58,081 pixels) goes to the pool with 8 threads.
  constexpr std::uint64_t kSide = 600;
  std::vector<std::uint8_t> whole(kSide * kSide * 4);
  for (std::uint64_t y = 0; y < kSide; ++y) {
    for (std::uint64_t x = 0; x < kSide; ++x) {
      std::uint8_t* p = whole.data() + (y * kSide + x) * 4;
      p[3] = static_cast<std::uint8_t>(128 + (x * 7 + y * 3) % 128);
      p[0] = static_cast<std::uint8_t>((x * 13) % (p[3] + 1));
      p[1] = static_cast<std::uint8_t>((y * 5) % (p[3] + 1));
      p[2] = static_cast<std::uint8_t>((x + y) % (p[3] + 1));
    }
  }
  TiledImage src;
  src.reset(kSide, kSide);
  src.write_rect({0, 0, kSide - 1, kSide - 1}, whole, kSide, 0, 0);
  const auto run = [&] {
    StrokeScratch scratch = clone_test_scratch(kSide, kSide);
    CloneDabJob job;
    job.dab = {300.2f, 280.7f, 120, 0.9f, 0.3f};
    job.edge = clone_dab_edge(120, 0.3f);
    job.dx = -150;
    job.dy = 90;
    job.source = &src;
    const DirtyRect rect = *clone_dab_rect(job.dab, kSide, kSide);
    EXPECT_TRUE(apply_clone_dab(job, rect, scratch));
    return scratch.buffers.color;
  };
  const auto [one, many] = on_one_and_many_threads(run);
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(one, many);
}

}  // namespace
}  // namespace tamsel::paint
