// A fill layer's pixels: solid, gradient and pattern settings drawn over the
// canvas as premultiplied layer pixels.
#include <gtest/gtest.h>

#include <array>

#include "document/fill_layer_settings.h"
#include "paint/fill_layer_render.h"
#include "paint/pixel_premultiply.h"

namespace tamsel::paint {
namespace {

namespace dm = tamsel::document;

std::array<std::uint8_t, 4> fill_px(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t x,
                                    std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::array<std::uint8_t, 4> premultiplied(std::array<std::uint8_t, 4> p) {
  premultiply_srgb_pixel(p);
  return p;
}

TEST(FillLayerRender, SolidColourCoversTheCanvasPremultiplied) {
  for (const dm::Rgba8 c : {dm::Rgba8{200, 100, 50, 255}, dm::Rgba8{200, 100, 50, 128}}) {
    const auto out = render_fill_layer_rgba({dm::SolidFillSettings{c}}, 300, 2, {});
    ASSERT_EQ(out.size(), 300u * 2 * 4);
    const auto want = premultiplied({c.r, c.g, c.b, c.a});
    EXPECT_EQ(fill_px(out, 300, 0, 0), want);
    EXPECT_EQ(fill_px(out, 300, 299, 1), want);
  }
}

// A new gradient fill runs from the main colour, opaque on the left, to
// transparent on the right; reversing swaps the ends; stops that follow the
// main colour take it at render time.
TEST(FillLayerRender, GradientFollowsItsStopsDirectionReverseAndMainColour) {
  constexpr std::uint32_t w = 256, h = 4;
  dm::GradientFillSettings g = dm::new_gradient_fill_settings({255, 0, 0}, w, h);
  g.dither = 0;
  auto out = render_fill_layer_rgba({g}, w, h, {0, 255, 0});
  EXPECT_EQ(fill_px(out, w, 0, 2), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(fill_px(out, w, w - 1, 2)[3], 0);
  const auto mid = fill_px(out, w, w / 2, 2);
  EXPECT_NEAR(mid[3], 128, 2);
  EXPECT_EQ(mid, premultiplied({255, 0, 0, mid[3]}));  // layer pixels are premultiplied

  g.stops.reverse = 1;
  out = render_fill_layer_rgba({g}, w, h, {0, 255, 0});
  EXPECT_EQ(fill_px(out, w, 0, 2)[3], 0);
  EXPECT_EQ(fill_px(out, w, w - 1, 2), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));

  g.stops.reverse = 0;
  g.stops.stops[0].use_main = 1;
  out = render_fill_layer_rgba({g}, w, h, {0, 255, 0});
  EXPECT_EQ(fill_px(out, w, 0, 2), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));

  dm::set_gradient_fill_direction(g, 1, w, h);  // vertical: a row is one colour
  out = render_fill_layer_rgba({g}, w, h, {0, 255, 0});
  EXPECT_EQ(fill_px(out, w, 0, 0), fill_px(out, w, w - 1, 0));
  EXPECT_NE(fill_px(out, w, 0, 0), fill_px(out, w, 0, h - 1));
}

TEST(FillLayerRender, PatternTilesTheCanvasAndABadPatternLeavesItTransparent) {
  dm::PatternFillSettings p;
  p.width = 2;
  p.height = 1;
  p.pixels = {255, 0, 0, 255, 0, 0, 255, 255};
  const auto out = render_fill_layer_rgba({p}, 5, 2, {});
  for (std::uint32_t x = 0; x < 5; ++x) {
    EXPECT_EQ(fill_px(out, 5, x, 1), fill_px(out, 5, x % 2, 0)) << x;
  }
  EXPECT_NE(fill_px(out, 5, 0, 0), fill_px(out, 5, 1, 0));

  p.pixels.pop_back();  // shorter than width x height x 4
  const auto bad = render_fill_layer_rgba({p}, 5, 2, {});
  EXPECT_EQ(bad, std::vector<std::uint8_t>(5 * 2 * 4, 0));
}

TEST(FillLayerSettings, DirectionsAndPatternPlacementAreChecked) {
  dm::GradientFillSettings g = dm::new_gradient_fill_settings({1, 2, 3}, 1000, 600);
  EXPECT_EQ((std::array<float, 4>{g.start_x, g.start_y, g.end_x, g.end_y}), (std::array<float, 4>{0, 300, 1000, 300}));
  EXPECT_EQ(g.dither, 1);
  EXPECT_EQ(g.shape, 0);
  ASSERT_EQ(g.stops.stops.size(), 2u);
  EXPECT_EQ(g.stops.stops[1].color, (dm::Rgba8{1, 2, 3, 0}));
  dm::set_gradient_fill_direction(g, 1, 1000, 600);
  EXPECT_EQ((std::array<float, 4>{g.start_x, g.start_y, g.end_x, g.end_y}), (std::array<float, 4>{500, 0, 500, 600}));
  for (std::uint8_t diagonal : {2, 200}) {
    dm::set_gradient_fill_direction(g, diagonal, 1000, 600);
    EXPECT_EQ((std::array<float, 4>{g.start_x, g.start_y, g.end_x, g.end_y}), (std::array<float, 4>{0, 0, 1000, 600}));
  }

  struct Case {
    double scale, offset;
    double want_scale, want_offset;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case c : {Case{0.5, 2e6, 1, 1e6}, Case{5000, -2e6, 1000, -1e6}, Case{nan, nan, 100, 0},
                       Case{250, 12.5, 250, 12.5}}) {
    dm::PatternFillSettings p;
    dm::set_pattern_fill_placement(p, c.scale, c.offset, c.offset);
    EXPECT_EQ(p.scale, c.want_scale);
    EXPECT_EQ(p.offset_x, c.want_offset);
    EXPECT_EQ(p.offset_y, c.want_offset);
  }
}

}  // namespace
}  // namespace tamsel::paint
