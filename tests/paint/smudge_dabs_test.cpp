#include "paint/smudge_dabs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pixel_threads.h"

namespace tamsel::paint {
namespace {

constexpr std::uint64_t kSmW = 300, kSmH = 80;  // two tiles across, the second cut by the edge

// A session on a canvas whose captured layer is one colour (straight RGBA) everywhere.
struct SmudgeFixture {
  SmudgeSession session;
  StrokeScratch scratch;

  explicit SmudgeFixture(std::array<std::uint8_t, 4> ground, std::uint64_t copies = 1) {
    EXPECT_TRUE(prepare_stroke_scratch(scratch, kSmW, kSmH));
    session.target = SmudgeTarget::layer_pixels;
    session.captured.reset(kSmW, kSmH);
    for (std::uint64_t t = 0; t < session.captured.tile_count(); ++t) {
      std::vector<std::uint8_t> tile(kScratchTileBytes);
      for (std::size_t i = 0; i < tile.size(); i += 4) std::copy(ground.begin(), ground.end(), tile.begin() + i);
      session.captured.put_tile(t, std::move(tile));
    }
    session.copies.assign(copies, SmudgeCopy{});
    session.radius = 10;
  }
};

SharedTip solid_tip() {
  auto tip = std::make_shared<TipImage>();
  tip->width = tip->height = 8;
  tip->pixels.assign(64, 255);
  return tip;
}

Dab dab_at(float x, float y, float radius) {
  Dab d;
  d.x = x, d.y = y, d.radius = radius, d.flow = 1, d.hardness = 1;
  return d;
}

TEST(SmudgeDabs, DabFactorsFollowTheirFormula) {
  struct Case {
    float v, a, b, D, deposit, fade;
  };
  for (const Case c : {Case{0.5f, 1, 10, 10, 0.5f, 0.5f}, Case{0.5f, 1, 10, 0.2f, 0.5f, 1 - std::exp2(-10.0f)},
                       Case{1.0f, 2, 0, 10, 1.0f, 0.0f}, Case{0.5f, 0, 5, 5, 1 - std::pow(0.5f, 0.001f), 0.5f}}) {
    const auto runs = smudge_dab_factors(7, c.v, c.a, c.b, c.D);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].count, 7u);
    EXPECT_FLOAT_EQ(runs[0].deposit, c.deposit);
    EXPECT_FLOAT_EQ(runs[0].fade, c.fade);
  }
}

TEST(SmudgeDabs, SampleExtentsAndCopyCounts) {
  EXPECT_FLOAT_EQ(smudge_sample_radius(100, 0), 15);      // share 0 stands for 0.15
  EXPECT_FLOAT_EQ(smudge_sample_radius(100, 0.01f), 5);   // at least 0.05
  EXPECT_FLOAT_EQ(smudge_sample_radius(2, 0.5f), 1.5f);     // at least 1.5 pixels
  EXPECT_FLOAT_EQ(smudge_sample_radius(5000, 1), 512);    // at most 512
  struct Case {
    SymmetryMode mode;
    std::uint32_t sectors;
    std::uint8_t mirror;
    std::uint64_t copies;
  };
  for (const Case c : {Case{SymmetryMode::off, 0, 0, 1}, Case{SymmetryMode::vertical, 0, 0, 2},
                       Case{SymmetryMode::both, 0, 0, 4}, Case{SymmetryMode::radial, 5, 1, 10},
                       Case{SymmetryMode::radial, 2, 0, 2}}) {
    SymmetrySettings s;
    s.mode = c.mode, s.sectors = c.sectors, s.kaleidoscope = c.mirror;
    EXPECT_EQ(smudge_copy_count(s), c.copies);
  }
}

TEST(SmudgeDabs, RoundTipFollowsHardness) {
  const SharedTip hard = make_round_dab_tip(1);
  ASSERT_EQ(hard->pixels.size(), 128u * 128u);
  for (std::uint64_t j = 0; j < 128; ++j) {
    for (std::uint64_t k = 0; k < 128; ++k) {
      const float d = std::hypot(k + 0.5f - 64, j + 0.5f - 64);
      if (d <= 63.5f) {
        EXPECT_EQ(hard->pixels[j * 128 + k], 255);
      } else if (d >= 64) {
        EXPECT_EQ(hard->pixels[j * 128 + k], 0);
      }
    }
  }
  const SharedTip soft = make_round_dab_tip(0);
  EXPECT_EQ(soft->pixels[63 * 128 + 63], 255);
  for (std::uint64_t k = 64; k < 127; ++k) EXPECT_GE(soft->pixels[63 * 128 + k], soft->pixels[63 * 128 + k + 1]);
  EXPECT_EQ(soft->pixels[0], 0);
}

TEST(SmudgeDabs, PerceptualMixRaisesLightnessByAtMost25) {
  const Rgb grey{119, 119, 119};  // L* about 50
  const Rgb up = perceptual_paint_mix(grey, grey, 0, 1), capped = perceptual_paint_mix(grey, grey, 0, 2);
  EXPECT_EQ(up, capped);
  EXPECT_GT(up[0], 170);
  EXPECT_LT(up[0], 200);
  const Rgb to_fg = perceptual_paint_mix({255, 0, 0}, {0, 0, 255}, 1, 0);
  EXPECT_NEAR(to_fg[2], 255, 1);
  EXPECT_NEAR(to_fg[0], 0, 1);
}

TEST(SmudgeDabs, GroundSamplerSeesLayerUnderStroke) {
  SmudgeFixture f({200, 100, 50, 255});
  const GroundSample g = sample_smudge_ground(f.session, f.scratch, 50, 40, 20, {1, 2, 3});
  EXPECT_NEAR(g.mix_color[0], 200, 1e-3);
  EXPECT_NEAR(g.mix_color[2], 50, 1e-3);
  EXPECT_FLOAT_EQ(g.mix_opacity, 1);
  EXPECT_FLOAT_EQ(g.ground_opacity, 1);
  // A fully covering stroke of another colour is what is visible.
  for (std::size_t i = 0; i < f.scratch.buffers.color.size(); i += 4) {
    f.scratch.buffers.color[i] = 10, f.scratch.buffers.color[i + 3] = 255;
  }
  const GroundSample over = sample_smudge_ground(f.session, f.scratch, 50, 40, 20, {1, 2, 3});
  EXPECT_NEAR(over.mix_color[0], 10, 1e-3);
  EXPECT_NEAR(over.ground_color[0], 200, 1e-3) << "the ground stays the layer under the stroke";
  // Idle sessions and transparent ground answer the fallback.
  SmudgeFixture empty({0, 0, 0, 0});
  const GroundSample none = sample_smudge_ground(empty.session, empty.scratch, 50, 40, 20, {1, 2, 3});
  EXPECT_EQ(none.mix_color, (Rgb{1, 2, 3}));
  EXPECT_EQ(none.mix_opacity, 0);
  f.session.target = SmudgeTarget::idle;
  EXPECT_EQ(sample_smudge_ground(f.session, f.scratch, 50, 40, 20, {4, 5, 6}).mix_color, (Rgb{4, 5, 6}));
  f.session.target = SmudgeTarget::layer_pixels;
  EXPECT_EQ(sample_smudge_ground(f.session, f.scratch, -500, -500, 2, {4, 5, 6}).mix_opacity, 0) << "off canvas";
}

// One opaque dab of the foreground colour: every pixel of the tip's box gets
// it, with full coverage; a second kernel clears what it covers.
TEST(SmudgeDabs, DepositKernelsAgainstHandComputedPixels) {
  const auto deposit = [](float clear) {
    SmudgeFixture f({0, 0, 0, 0});
    SmudgeDeposit d{dab_at(100.5f, 40.5f, 4), nullptr, {30, 60, 90}, 1.0f, clear};
    const SharedTip tip = solid_tip();
    d.tip = tip.get();
    if (clear > 0) begin_opacity_plane(f.scratch);
    const auto box = deposit_smudge_dab(d, f.scratch);
    return std::pair{box, std::move(f.scratch)};
  };
  auto [box, s] = deposit(0);
  ASSERT_TRUE(box);
  const float reach = std::sqrt(32.0f);
  EXPECT_EQ(*box, (DirtyRect{std::uint64_t(std::floor(100.5f - reach)), std::uint64_t(std::floor(40.5f - reach)),
                             std::uint64_t(std::ceil(100.5f + reach)), std::uint64_t(std::ceil(40.5f + reach))}));
  for (std::uint64_t y = 35; y <= 45; ++y) {
    for (std::uint64_t x = 95; x <= 105; ++x) {
      const bool inside = std::abs(x + 0.5f - 100.5f) <= 4 && std::abs(y + 0.5f - 40.5f) <= 4;
      const std::uint8_t* p = &s.buffers.color[(y * kSmW + x) * 4];
      EXPECT_EQ(p[3], inside ? 255 : 0) << x << "," << y;
      if (inside) {
        EXPECT_EQ((std::array<std::uint8_t, 3>{p[0], p[1], p[2]}), (std::array<std::uint8_t, 3>{30, 60, 90}));
      }
    }
  }
  auto [cleared_box, c] = deposit(1);
  ASSERT_TRUE(cleared_box);
  EXPECT_EQ(c.buffers.color[(40 * kSmW + 100) * 4 + 3], 255);
  EXPECT_FLOAT_EQ(c.opacity[40 * kSmW + 100], 0) << "paint laid and cleared at once leaves no opaque paint";
  // Nothing for a dab without radius or strength.
  SmudgeFixture f({0, 0, 0, 0});
  const SharedTip tip = solid_tip();
  EXPECT_FALSE(deposit_smudge_dab({dab_at(10, 10, 0), tip.get(), {1, 1, 1}, 1, 0}, f.scratch));
  EXPECT_FALSE(deposit_smudge_dab({dab_at(10, 10, 5), tip.get(), {1, 1, 1}, 0, 0}, f.scratch));
}

// A batch through the whole model: queued from smoother output, applied on
// one and on eight threads with the same bytes; with paint amount 1 and no
// perceptual mix the laid colour is the foreground colour.
TEST(SmudgeDabs, BatchesGiveTheSameBytesOnAnyThreadCount) {
  const auto run = [](float paint_amount) {
    SmudgeFixture f({200, 40, 40, 255});
    BrushData brush = default_brush();
    brush.tip = make_round_dab_tip(0.8f);
    brush.size = 200;  // large dabs take the pool
    brush.mix_amount = paint_amount;
    f.session.foreground = {0, 0, 255};
    f.session.paint_amount = paint_amount;
    f.session.start_points = std::vector<SmudgeStartPoint>{{0, 100, 40}};
    std::vector<Dab> dabs;
    for (int i = 0; i < 12; ++i) dabs.push_back(dab_at(100 + i * 8.0f, 40, 100));
    queue_smudge_dabs(f.session, brush, SymmetrySettings{}, 0.7f, dabs, {});
    EXPECT_EQ(f.session.batches.size(), 1u);
    apply_smudge_batches(f.session, f.scratch);
    EXPECT_TRUE(f.session.batches.empty());
    return f.scratch.buffers.color;
  };
  const auto [one, many] = on_one_and_many_threads([&] { return run(0.4f); });
  EXPECT_EQ(one, many);
  const std::vector<std::uint8_t> fg = run(1.0f);
  const std::uint8_t* p = &fg[(40 * kSmW + 150) * 4];
  EXPECT_EQ((std::array<std::uint8_t, 3>{p[0], p[1], p[2]}), (std::array<std::uint8_t, 3>{0, 0, 255}));
}

// Starting on transparent ground with no paint leaves the copy unloaded
// until its first dab meets partly opaque ground, which loads it.
TEST(SmudgeDabs, CopiesLoadOnFirstGround) {
  SmudgeFixture f({0, 0, 0, 0});
  std::vector<std::uint8_t> half(kScratchTileBytes);
  for (std::size_t i = 0; i < half.size(); i += 4) half[i] = 250, half[i + 3] = 128;
  f.session.captured.put_tile(1, half);  // x 256..299 is half-opaque red
  f.session.start_points = std::vector<SmudgeStartPoint>{{0, 20, 40}};
  apply_smudge_batches(f.session, f.scratch);
  EXPECT_FALSE(f.session.copies[0].loaded);
  BrushData brush = default_brush();
  brush.tip = solid_tip();
  queue_smudge_dabs(f.session, brush, SymmetrySettings{}, 1, {dab_at(280, 40, 6)}, {});
  apply_smudge_batches(f.session, f.scratch);
  EXPECT_TRUE(f.session.copies[0].loaded);
  EXPECT_NEAR(f.session.copies[0].color[0], 250, 0.5);
  EXPECT_NEAR(f.session.copies[0].alpha, 128 / 255.0f, 1e-3);
}

TEST(SmudgeDabs, TilesToCaptureFollowTheDiscs) {
  SmudgeSession s;
  s.captured.reset(600, 300);  // 3 x 2 tiles
  s.radius = 20;
  s.start_points = std::vector<SmudgeStartPoint>{{0, 254, 10}};  // sampled within 3 px
  EXPECT_EQ(smudge_tiles_to_capture(s), (std::vector<std::uint64_t>{0, 1}));
  s.start_points.reset();
  SmudgeBatch b;
  b.jobs.push_back({dab_at(590, 290, 4), 0});
  b.jobs.push_back({dab_at(-900, 10, 4), 0});  // off canvas: nothing
  s.batches.push_back(b);
  EXPECT_EQ(smudge_tiles_to_capture(s), (std::vector<std::uint64_t>{5}));
  s.captured.put_tile(5, std::vector<std::uint8_t>(kScratchTileBytes));
  EXPECT_TRUE(smudge_tiles_to_capture(s).empty()) << "captured tiles are not read again";
}

}  // namespace
}  // namespace tamsel::paint
