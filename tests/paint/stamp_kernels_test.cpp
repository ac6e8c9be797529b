#include "paint/stamp_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/parallel.h"

namespace tamsel::paint {
namespace {

struct Canvas {
  uint64_t w, h;
  std::vector<float> cov;
  std::vector<uint8_t> col;
  Canvas(uint64_t w_, uint64_t h_) : w(w_), h(h_), cov(w_ * h_, 0.0f), col(w_ * h_ * 4, 0) {}
  StampTarget target() { return {cov.data(), col.data(), w, h, w, w * 4}; }
  StampContext context() const {
    StampContext c;
    c.width = w;
    c.height = h;
    c.r = 10;
    c.g = 20;
    c.b = 30;
    return c;
  }
  float coverage(uint64_t x, uint64_t y) const { return cov[y * w + x]; }
  const uint8_t* pixel(uint64_t x, uint64_t y) const { return &col[(y * w + x) * 4]; }
};

Dab dab_at(float x, float y, float r, float flow, float hardness = 1, float feather = 0) {
  Dab d;
  d.x = x;
  d.y = y;
  d.radius = r;
  d.flow = flow;
  d.hardness = hardness;
  d.feather = feather;
  return d;
}

TEST(StampKernels, OverlapBuildsUpOrTakesTheStrongest) {
  for (bool darken : {false, true}) {
    Canvas cv(32, 32);
    auto ctx = cv.context();
    ctx.darken_overlap = darken;
    const Dab d = dab_at(16, 16, 8, 0.5f);
    ASSERT_TRUE(stamp_round_dab_rows(d, ctx, cv.target()));
    stamp_round_dab_rows(d, ctx, cv.target());
    EXPECT_FLOAT_EQ(cv.coverage(16, 16), darken ? 0.5f : 0.75f);
  }
}

TEST(StampKernels, AlphaFollowsCoverageAndBoxGetsStrokeColour) {
  Canvas cv(32, 32);
  const auto rect = stamp_round_dab_rows(dab_at(16, 16, 6, 0.5f), cv.context(), cv.target());
  ASSERT_TRUE(rect);
  EXPECT_EQ(*rect, (DirtyRect{10, 10, 22, 22}));
  EXPECT_EQ(cv.pixel(16, 16)[3], 128);
  EXPECT_EQ(cv.pixel(16, 16)[0], 10);
  EXPECT_EQ(cv.pixel(10, 10)[2], 30) << "the whole box takes the stroke colour";
  EXPECT_EQ(cv.pixel(10, 10)[3], 0);
  stamp_round_dab_rows(dab_at(16, 16, 6, 1.0f), cv.context(), cv.target());
  EXPECT_EQ(cv.pixel(16, 16)[3], 255);
}

TEST(StampKernels, PerStampColoursMixByAddedCoverage) {
  Canvas cv(16, 16);
  auto ctx = cv.context();
  ctx.per_stamp_jitter = 1;
  Dab red = dab_at(8, 8, 4, 0.5f);
  red.r = 255;
  Dab blue = dab_at(8, 8, 4, 0.5f);
  blue.b = 255;
  stamp_round_dab_rows(red, ctx, cv.target());
  stamp_round_dab_rows(blue, ctx, cv.target());
  EXPECT_FLOAT_EQ(cv.coverage(8, 8), 0.75f);
  const uint8_t* p = cv.pixel(8, 8);
  EXPECT_EQ(p[0], 170);  // 255 + (0 - 255) / 3
  EXPECT_EQ(p[2], 85);
}

TEST(StampKernels, EdgesHardnessFeatherAndSupersampling) {
  // Feather 0, hardness 1: a hard edge, every pixel fully in or out.
  Canvas hard(16, 16);
  stamp_round_dab_rows(dab_at(8, 8, 3, 1), hard.context(), hard.target());
  for (float v : hard.cov) EXPECT_TRUE(v == 0.0f || v == 1.0f) << v;
  // Feather 0.5 on radius 3: supersampled, so rim pixels get partial values.
  Canvas soft(16, 16);
  stamp_round_dab_rows(dab_at(8, 8, 3, 1, 1, 0.5f), soft.context(), soft.target());
  int partial = 0;
  for (float v : soft.cov) partial += v > 0.0f && v < 1.0f;
  EXPECT_GT(partial, 4);
  // Hardness 1 with feather 1.5 on a large dab: a soft rim about 1.5 px wide.
  Canvas rim(64, 64);
  stamp_round_dab_rows(dab_at(32, 32, 20, 1, 1, 1.5f), rim.context(), rim.target());
  EXPECT_EQ(rim.coverage(32 + 17, 32), 1.0f);
  EXPECT_GT(rim.coverage(32 + 19, 32), 0.0f);
  EXPECT_LT(rim.coverage(32 + 19, 32), 1.0f);
}

TEST(StampKernels, ClippingAndEmptyDabs) {
  Canvas cv(16, 16);
  EXPECT_FALSE(stamp_round_dab_rows(dab_at(-20, 8, 4, 1), cv.context(), cv.target()));
  EXPECT_FALSE(stamp_round_dab_rows(dab_at(8, 8, 0, 1), cv.context(), cv.target()));
  EXPECT_FALSE(stamp_round_dab_rows(dab_at(8, 8, 4, 0), cv.context(), cv.target()));
  EXPECT_FALSE(stamp_round_dab_rows(dab_at(100, 8, 4, 1), cv.context(), cv.target()));
  EXPECT_FALSE(stamp_round_dab_rows(dab_at(std::nanf(""), 8, 4, 1), cv.context(), cv.target()));
  const auto r = stamp_round_dab_rows(dab_at(1, 1, 4, 1), cv.context(), cv.target());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->x0, 0u);
  EXPECT_EQ(r->y0, 0u);
  for (float v : cv.cov) EXPECT_LE(v, 1.0f);
}

TEST(StampKernels, TipImageSpansDiameterAndRoundness) {
  TipImage tip;
  tip.width = 200;
  tip.height = 100;
  tip.pixels.assign(200 * 100, 255);
  for (float roundness : {1.0f, 0.5f}) {
    Canvas cv(64, 64);
    Dab d = dab_at(32, 32.25f, 10, 1);  // off the half-pixel grid: no pixel centre on the edge
    d.roundness = roundness;
    ASSERT_TRUE(stamp_tip_image_dab_rows(d, tip, cv.context(), cv.target()));
    int cols = 0, rows = 0;
    for (uint64_t x = 0; x < 64; ++x) cols += cv.coverage(x, 32) > 0;
    for (uint64_t y = 0; y < 64; ++y) rows += cv.coverage(32, y) > 0;
    EXPECT_EQ(cols, 20);
    EXPECT_EQ(rows, roundness == 1 ? 10 : 5);
  }
  TipImage empty;
  Canvas cv(8, 8);
  EXPECT_FALSE(stamp_tip_image_dab_rows(dab_at(4, 4, 3, 1), empty, cv.context(), cv.target()));
}

TEST(StampKernels, PaperTextureIsRegisteredToTheCanvas) {
  BrushTexture tex;
  tex.width = 8;
  tex.height = 8;
  tex.pixels.assign(64, 255);
  tex.pixels[2 * 8 + 5] = 0;
  tex.scale = 2;
  tex.strength = 1;
  EXPECT_FLOAT_EQ(sample_paper_texture(tex, 10, 4), 0.0f);
  EXPECT_FLOAT_EQ(sample_paper_texture(tex, 10 + 16, 4 - 16), 0.0f) << "wraps";
  EXPECT_FLOAT_EQ(sample_paper_texture(tex, 0, 0), 1.0f);
  tex.strength = 0.25f;
  EXPECT_FLOAT_EQ(sample_paper_texture(tex, 10, 4), 0.75f);
  BrushTexture none;
  EXPECT_EQ(sample_paper_texture(none, 3, 3), 1.0f);
  EXPECT_EQ(sample_second_tip(none, 0.5f, 0.5f), 1.0f);
}

// Many dabs, large and small, with grain, texture, dual tip and jitter.
void paint_scene(Canvas& cv) {
  auto ctx = cv.context();
  ctx.paper_grain = 0.6f;
  auto tex = std::make_shared<BrushTexture>();
  tex->width = tex->height = 16;
  for (int i = 0; i < 256; ++i) tex->pixels.push_back(static_cast<uint8_t>((i * 37) & 255));
  tex->scale = 1.5f;
  tex->strength = 0.7f;
  tex->mode = TextureMode::height;
  ctx.paper_texture = tex;
  ctx.texture_rotation = 0.3f;
  ctx.dual_tip = tex;
  ctx.per_stamp_jitter = 1;
  TipImage tip;
  tip.width = 33;
  tip.height = 17;
  for (int i = 0; i < 33 * 17; ++i) tip.pixels.push_back(static_cast<uint8_t>((i * 91) & 255));
  for (int i = 0; i < 40; ++i) {
    Dab d = dab_at(20.0f + i * 11.3f, 30.0f + (i % 7) * 40.0f, i % 5 == 0 ? 130.0f : 2.0f + i, 0.4f, 0.5f, 1.0f);
    d.roundness = (i % 3 == 0) ? 0.4f : 1.0f;
    d.angle = 0.2f * i;
    d.r = static_cast<uint8_t>(i * 6);
    d.flip_x = i & 1;
    if (i % 4 == 1) {
      stamp_tip_image_dab_rows(d, tip, ctx, cv.target());
    } else {
      stamp_round_dab_rows(d, ctx, cv.target());
    }
  }
}

TEST(StampKernels, OneTwoAndEightThreadsAreBitIdentical) {
  Canvas serial(512, 300);
  {
    ScopedSerialPool one;
    paint_scene(serial);
  }
  for (std::size_t threads : {1u, 2u, 8u}) {
    Canvas cv(512, 300);
    run_with_pool_threads(threads, [&] { paint_scene(cv); });
    EXPECT_EQ(cv.col, serial.col) << threads << " threads";
    EXPECT_EQ(0, std::memcmp(cv.cov.data(), serial.cov.data(), cv.cov.size() * sizeof(float))) << threads;
  }
  int painted = 0;
  for (float v : serial.cov) painted += v > 0;
  EXPECT_GT(painted, 50000);
}

}  // namespace
}  // namespace tamsel::paint
