// Liquefy dabs: their rectangles and skips, the slot buffer's growth, the
// tiles a dab touches, and the pass on a small canvas copy.

#include "render/liquefy_pass.h"

#include <cmath>
#include <limits>

#include "gpu/startup_resources.h"
#include "render/pipeline_test_support.h"

namespace tamsel::render {
namespace {

using paint::LiquefyMode;
using paint::LiquefySample;

LiquefyStrokeValues liquefy_stroke(LiquefyMode mode, float size = 12.0f, float strength = 1.0f) {
  const paint::LiquefyBrushGeometry g = paint::liquefy_brush_geometry(size);
  return {300, 200, g.radius, strength, mode, false, g.dab_side};
}

TEST(LiquefyDabs, RectanglesAndSkips) {
  // A dab at the corner with r = 6: snapshot (0, 0)-(10, 10), scissor (0, 0)-(7, 7).
  const auto corner = prepare_liquefy_dab(liquefy_stroke(LiquefyMode::pinch), {0, 0, 0, 0, 1, 1, false});
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->copy, (LiquefyRect{0, 0, 10, 10}));
  EXPECT_EQ(corner->scissor, (LiquefyRect{0, 0, 7, 7}));
  EXPECT_EQ(corner->params.snapshot_width, 21.0f);
  EXPECT_EQ(corner->params.mode, 1u);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    LiquefyStrokeValues stroke;
    LiquefySample sample;
    bool drawn;
  };
  const Case cases[] = {
      {"push without motion", liquefy_stroke(LiquefyMode::push), {50, 50, 0, 0, 1, 1, false}, false},
      {"push with motion", liquefy_stroke(LiquefyMode::push), {50, 50, 1, 0, 1, 0, false}, true},
      {"pinch without motion", liquefy_stroke(LiquefyMode::pinch), {50, 50, 0, 0, 1, 1, false}, true},
      {"pinch of weight 0", liquefy_stroke(LiquefyMode::pinch), {50, 50, 0, 0, 1, 0, false}, false},
      {"pressure 0", liquefy_stroke(LiquefyMode::twirl), {50, 50, 1, 1, 0, 1, false}, false},
      {"strength 0", liquefy_stroke(LiquefyMode::expand, 12, 0), {50, 50, 1, 1, 1, 1, false}, false},
      {"position NaN", liquefy_stroke(LiquefyMode::pinch), {nan, 50, 0, 0, 1, 1, false}, false},
      {"outside the canvas", liquefy_stroke(LiquefyMode::pinch), {400, 50, 0, 0, 1, 1, false}, false},
      {"empty canvas", {0, 200, 6, 1, LiquefyMode::pinch, false, 21}, {5, 5, 0, 0, 1, 1, false}, false},
      {"snapshot wider than its texture", {300, 200, 6, 1, LiquefyMode::pinch, false, 9}, {50, 50, 0, 0, 1, 1, false}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(prepare_liquefy_dab(c.stroke, c.sample).has_value(), c.drawn) << c.what;

  // Alt flips the Reverse setting.
  LiquefyStrokeValues reversed = liquefy_stroke(LiquefyMode::pinch);
  reversed.reverse = true;
  EXPECT_EQ(prepare_liquefy_dab(reversed, {50, 50, 0, 0, 1, 1, false})->params.reverse, 1u);
  EXPECT_EQ(prepare_liquefy_dab(reversed, {50, 50, 0, 0, 1, 1, true})->params.reverse, 0u);
  // Push takes the full amount; the others scale it by the sample's weight.
  EXPECT_FLOAT_EQ(prepare_liquefy_dab(liquefy_stroke(LiquefyMode::push, 12, 0.5f), {50, 50, 1, 0, 1, 0.25f, false})->params.amount, 0.5f);
  EXPECT_FLOAT_EQ(prepare_liquefy_dab(liquefy_stroke(LiquefyMode::twirl, 12, 0.5f), {50, 50, 1, 0, 1, 0.25f, false})->params.amount, 0.125f);
}

TEST(LiquefyDabs, SlotsAndTouchedTiles) {
  EXPECT_EQ(liquefy_slot_stride(0), 64u);
  EXPECT_EQ(liquefy_slot_stride(48), 96u);
  EXPECT_EQ(liquefy_slot_stride(256), 256u);
  EXPECT_EQ(liquefy_slot_capacity(64, 64), 64u);
  EXPECT_EQ(liquefy_slot_capacity(64, 65), 128u);
  EXPECT_EQ(liquefy_slot_capacity(64, 200), 256u);
  EXPECT_EQ(liquefy_slot_capacity(256, 3), 256u);

  // A 600 x 520 canvas: 3 x 3 tiles.
  std::vector<std::uint8_t> touched(9, 0);
  mark_liquefy_tiles(touched, 600, {0, 0, 7, 7});
  EXPECT_EQ(touched, (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
  mark_liquefy_tiles(touched, 600, {250, 300, 10, 5});  // crosses x = 256 in the second row
  EXPECT_EQ(touched, (std::vector<std::uint8_t>{1, 0, 0, 1, 1, 0, 0, 0, 0}));
  mark_liquefy_tiles(touched, 600, {511, 511, 2, 2});
  EXPECT_EQ(touched, (std::vector<std::uint8_t>{1, 0, 0, 1, 1, 1, 0, 1, 1}));
}

class LiquefyPassTest : public testing::RenderGpuTest {
 protected:
  static constexpr std::uint32_t kW = 300, kH = 200;

  // A canvas copy: red left of x = 150, blue from there on, all opaque.
  LiquefyTargetView make_target() {
    LiquefyTargetView t;
    t.texture = make_texture("liquefy target", kW, kH, gpu::TextureFormat::rgba8_unorm,
                             gpu::TextureUsage::copy_src | gpu::TextureUsage::copy_dst |
                                 gpu::TextureUsage::render_attachment);
    t.view = t.texture.create_view();
    queue_.write_texture({t.texture, 0, {}}, initial_, {0, kW * 4, kH}, {kW, kH, 1});
    return t;
  }

  std::vector<std::uint8_t> run(const LiquefyStrokeValues& stroke, const std::vector<LiquefySample>& samples,
                                std::uint64_t* capacity = nullptr) {
    LiquefyPipeline pipeline = create_liquefy_pipeline(device_);
    const gpu::CanvasSamplers samplers = gpu::create_canvas_samplers(device_);
    LiquefyStrokeGpu g = create_liquefy_stroke_gpu(device_, pipeline, stroke.dab_side, samplers.linear);
    std::vector<LiquefyDab> dabs;
    for (const LiquefySample& s : samples) {
      if (auto d = prepare_liquefy_dab(stroke, s)) dabs.push_back(*d);
    }
    const LiquefyTargetView targets[] = {make_target(), make_target()};
    draw_liquefy_dabs(device_, queue_, pipeline, g, dabs, targets);
    if (capacity) *capacity = g.slot_capacity;
    const auto first = read_texture(targets[0].texture, 0, {kW, kH, 1});
    EXPECT_EQ(first, read_texture(targets[1].texture, 0, {kW, kH, 1})) << "every target takes the same dabs";
    return first;
  }

  void SetUp() override {
    RenderGpuTest::SetUp();
    initial_.resize(std::size_t{kW} * kH * 4);
    for (std::uint32_t y = 0; y < kH; ++y) {
      for (std::uint32_t x = 0; x < kW; ++x) {
        std::uint8_t* p = &initial_[(std::size_t{y} * kW + x) * 4];
        p[0] = x < 150 ? 255 : 0;
        p[2] = x < 150 ? 0 : 255;
        p[3] = 255;
      }
    }
  }

  std::uint8_t red(const std::vector<std::uint8_t>& img, std::uint32_t x, std::uint32_t y) const {
    return img[(std::size_t{y} * kW + x) * 4];
  }

  std::vector<std::uint8_t> initial_;
};

TEST_F(LiquefyPassTest, PushCarriesPixelsAlongTheMotionOnlyInsideTheBrush) {
  // Size 40 (r = 20): a stroke of pushes to the right across the edge.
  std::vector<LiquefySample> samples;
  for (int i = 0; i < 8; ++i) samples.push_back({150.0f + i * 2, 100, 2, 0, 1, 1, false});
  const auto out = run(liquefy_stroke(LiquefyMode::push, 40), samples);
  EXPECT_EQ(red(out, 155, 100), 255) << "red pushed right over the edge";
  EXPECT_EQ(red(out, 140, 100), 255);
  // Outside the brush and its scissor nothing changed.
  for (const auto& [x, y] : {std::pair{200u, 100u}, {155u, 60u}, {155u, 140u}, {0u, 0u}, {299u, 199u}}) {
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + (y * kW + x) * 4, out.begin() + (y * kW + x) * 4 + 4),
              std::vector<std::uint8_t>(initial_.begin() + (y * kW + x) * 4, initial_.begin() + (y * kW + x) * 4 + 4))
        << x << "," << y;
  }
  ASSERT_TRUE(take_errors().empty());
}

TEST_F(LiquefyPassTest, ModesDirectionsReverseAndManyDabs) {
  // Expand at a point left of the edge pushes the edge away (right); Pinch
  // pulls it in (left); Reverse turns Expand into Pinch.
  const LiquefySample at{140, 100, 0, 0, 1, 1, false};
  const std::vector<LiquefySample> many(70, at);  // more than the 64 first slots
  std::uint64_t capacity = 0;
  const auto expanded = run(liquefy_stroke(LiquefyMode::expand, 40), many, &capacity);
  EXPECT_EQ(capacity, 128u);
  const auto pinched = run(liquefy_stroke(LiquefyMode::pinch, 40), many);
  LiquefyStrokeValues reversed = liquefy_stroke(LiquefyMode::expand, 40);
  reversed.reverse = true;
  const auto reverse_expanded = run(reversed, many);
  EXPECT_EQ(red(expanded, 152, 100), 255);
  EXPECT_EQ(red(pinched, 148, 100), 0);
  EXPECT_EQ(reverse_expanded, pinched);
  // Twirl turns the vertical edge: above and below the centre it leans opposite ways.
  const auto twirled = run(liquefy_stroke(LiquefyMode::twirl, 40), std::vector<LiquefySample>(3, {150, 100, 0, 0, 1, 1, false}));
  EXPECT_NE(red(twirled, 147, 92) == 255, red(twirled, 147, 108) == 255);
  ASSERT_TRUE(take_errors().empty());
}

TEST_F(LiquefyPassTest, NoUsableDabLeavesTheCopyUntouched) {
  const auto out = run(liquefy_stroke(LiquefyMode::push), {{100, 100, 0, 0, 1, 1, false}, {120, 100, 5, 0, 0, 1, false}});
  EXPECT_EQ(out, initial_);
}

}  // namespace
}  // namespace tamsel::render
