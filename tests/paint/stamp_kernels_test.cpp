#include "paint/stamp_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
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

// Many dabs, large and small, with grain, texture, dual tip and jitter; or,
// when `plain`, round single-colour dabs of every size on a bare canvas.
struct Scene {
  StampContext ctx;
  TipImage tip;
  std::vector<StampJob> jobs;
};

Scene make_scene(const Canvas& cv, bool plain) {
  Scene sc;
  sc.ctx = cv.context();
  sc.tip.width = 33;
  sc.tip.height = 17;
  for (int i = 0; i < 33 * 17; ++i) sc.tip.pixels.push_back(static_cast<uint8_t>((i * 91) & 255));
  if (!plain) {
    sc.ctx.paper_grain = 0.6f;
    auto tex = std::make_shared<BrushTexture>();
    tex->width = tex->height = 16;
    for (int i = 0; i < 256; ++i) tex->pixels.push_back(static_cast<uint8_t>((i * 37) & 255));
    tex->scale = 1.5f;
    tex->strength = 0.7f;
    tex->mode = TextureMode::height;
    sc.ctx.paper_texture = tex;
    sc.ctx.texture_rotation = 0.3f;
    sc.ctx.dual_tip = tex;
    sc.ctx.per_stamp_jitter = 1;
  }
  for (int i = 0; i < 40; ++i) {
    Dab d = dab_at(20.0f + i * 11.3f, 30.0f + (i % 7) * 40.0f, i % 5 == 0 ? 130.0f : 2.0f + i, 0.4f, 0.5f, 1.0f);
    d.roundness = (!plain && i % 3 == 0) ? 0.4f : 1.0f;
    d.angle = 0.2f * i;
    d.r = static_cast<uint8_t>(i * 6);
    d.flip_x = i & 1;
    if (plain) d.feather = (i % 2) ? 0.5f : 0.0f;
    sc.jobs.push_back({d, (!plain && i % 4 == 1) ? &sc.tip : nullptr});
  }
  return sc;
}

void paint_scene(Canvas& cv, bool plain = false) {
  const Scene sc = make_scene(cv, plain);
  for (const StampJob& j : sc.jobs) {
    if (j.tip) {
      stamp_tip_image_dab_rows(j.dab, *j.tip, sc.ctx, cv.target());
    } else {
      stamp_round_dab_rows(j.dab, sc.ctx, cv.target());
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

TEST(StampKernels, BatchesEqualOneDabAfterAnotherAtAnyThreadCount) {
  for (bool plain : {false, true}) {
    Canvas serial(512, 300);
    std::optional<DirtyRect> expected;
    {
      ScopedSerialPool one;
      const Scene sc = make_scene(serial, plain);
      for (const StampJob& j : sc.jobs) {
        expected = merge_rects(expected, j.tip ? stamp_tip_image_dab_rows(j.dab, *j.tip, sc.ctx, serial.target())
                                               : stamp_round_dab_rows(j.dab, sc.ctx, serial.target()));
      }
    }
    for (std::size_t threads : {1u, 2u, 8u}) {
      Canvas cv(512, 300);
      const Scene sc = make_scene(cv, plain);
      std::optional<DirtyRect> got;
      run_with_pool_threads(threads, [&] { got = stamp_dab_batch(sc.jobs, sc.ctx, cv.target()); });
      EXPECT_EQ(got, expected) << threads << " threads, plain " << plain;
      EXPECT_EQ(cv.col, serial.col) << threads << " threads, plain " << plain;
      EXPECT_EQ(0, std::memcmp(cv.cov.data(), serial.cov.data(), cv.cov.size() * sizeof(float))) << threads;
    }
  }
  Canvas cv(64, 64);
  const Scene sc = make_scene(cv, true);
  std::atomic<bool> stop{true};
  EXPECT_FALSE(stamp_dab_batch(sc.jobs, sc.ctx, cv.target(), &stop));
  EXPECT_FALSE(stamp_dab_batch({}, sc.ctx, cv.target()));
}

// The plain round dab (one colour, no texture) against the rules written out
// pixel by pixel: circle profile, nine samples below radius 5 with a rim
// feather, paint building up, alpha from coverage, colour over the whole box.
TEST(StampKernels, PlainRoundDabsFollowTheRulesBitForBit) {
  auto profile = [](float d, float r, float inner, float falloff) {
    if (d <= inner) return 1.0f;
    if (d >= r) return 0.0f;
    const float t = (d - inner) / falloff;
    return 1.0f - t * t * (3.0f - 2.0f * t);
  };
  struct Case {
    float x, y, r, flow, hardness, feather;
  };
  const Case cases[] = {{10.3f, 9.7f, 1.0f, 0.3f, 0.85f, 0.5f},  {30.0f, 12.5f, 4.9f, 0.8f, 0.2f, 1.5f},
                        {3.2f, 40.1f, 10.0f, 0.5f, 1.0f, 0.0f},  {60.6f, 61.2f, 23.7f, 0.3f, 0.85f, 0.5f},
                        {-2.0f, 30.0f, 6.0f, 1.0f, 0.0f, 0.5f},  {79.5f, 1.0f, 7.3f, 0.6f, 0.5f, 0.0f},
                        {40.0f, 40.0f, 2.5f, 0.9f, 0.85f, 0.5f}, {41.0f, 40.5f, 17.0f, 0.4f, 0.7f, 1.0f}};
  constexpr uint64_t W = 77, H = 70;  // a width that leaves row tails
  Canvas cv(W, H);
  std::vector<float> cov(W * H, 0.0f);
  std::vector<uint8_t> col(W * H * 4, 0);
  const StampContext ctx = cv.context();
  for (const Case& k : cases) {
    const Dab d = dab_at(k.x, k.y, k.r, k.flow, k.hardness, k.feather);
    stamp_round_dab_rows(d, ctx, cv.target());
    const float inner = std::min(k.hardness * k.r, std::max(k.r - k.feather, 0.0f));
    const float falloff = std::max(k.r - inner, 0.001f);
    const bool ss = k.feather > 0 && k.r < 5;
    const auto x0 = static_cast<uint64_t>(std::max(std::floor(k.x - k.r), 0.0f));
    const auto y0 = static_cast<uint64_t>(std::max(std::floor(k.y - k.r), 0.0f));
    const uint64_t x1 = std::min(static_cast<uint64_t>(std::ceil(k.x + k.r)), W - 1);
    const uint64_t y1 = std::min(static_cast<uint64_t>(std::ceil(k.y + k.r)), H - 1);
    for (uint64_t y = y0; y <= y1; ++y) {
      for (uint64_t x = x0; x <= x1; ++x) {
        const float dx = static_cast<float>(x) + 0.5f - k.x, dy = static_cast<float>(y) + 0.5f - k.y;
        float sigma = 0;
        if (ss) {
          for (float oy : {-1.0f / 3.0f, 0.0f, 1.0f / 3.0f}) {
            for (float ox : {-1.0f / 3.0f, 0.0f, 1.0f / 3.0f}) {
              sigma += profile(std::sqrt((dx + ox) * (dx + ox) + (dy + oy) * (dy + oy)), k.r, inner, falloff);
            }
          }
          sigma *= 0.11111111f;
        } else {
          sigma = profile(std::sqrt(dx * dx + dy * dy), k.r, inner, falloff);
        }
        const float c = sigma * k.flow;
        float& cvv = cov[y * W + x];
        if (c > 0) cvv = cvv + (1 - cvv) * c;
        uint8_t* p = &col[(y * W + x) * 4];
        p[0] = 10;
        p[1] = 20;
        p[2] = 30;
        const float a = cvv * 255.0f + 0.5f;
        p[3] = a >= 255.0f ? 255 : static_cast<uint8_t>(a);
      }
    }
  }
  EXPECT_EQ(0, std::memcmp(cv.cov.data(), cov.data(), cov.size() * sizeof(float)));
  EXPECT_EQ(cv.col, col);
}

}  // namespace
}  // namespace tamsel::paint
