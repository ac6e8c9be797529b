// The brush preview: a light-on-dark sine stroke, the same for the same brush.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "paint/brush_preview.h"
#include "paint/builtin_presets.h"

namespace tamsel::paint {
namespace {

// Pixels of the image that the stroke touched at all.
std::size_t preview_inked_pixels(const RgbaImage& img) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < img.pixels.size(); i += 4) n += img.pixels[i] != 3 ? 1 : 0;
  return n;
}

BrushData preview_round_brush() {
  BrushData b = default_brush();
  b.auto_spacing = false;
  b.roundness = 1;
  return b;
}

TEST(BrushPreview, OpaqueLightOnDarkAndDeterministic) {
  struct Case {
    const char* what;
    BrushData brush;
  };
  BrushData elliptical = default_brush();
  elliptical.roundness = 0.4f;
  BrushData scattered = preview_round_brush();
  scattered.scatter = 0.8f;
  scattered.scatter_count = 3;
  scattered.angle_jitter = 0.5f;
  scattered.random_flip_h = true;
  BrushData tipped = preview_round_brush();
  tipped.tip = std::make_shared<TipImage>(TipImage{std::vector<uint8_t>(16 * 16, 255), 16, 16});
  tipped.extra_tips = {tipped.tip};
  const Case cases[] = {{"round", preview_round_brush()},
                        {"elliptical", elliptical},
                        {"scattered", scattered},
                        {"tip images", tipped}};
  for (const Case& c : cases) {
    for (auto [w, h] : {std::pair{220u, 44u}, {128u, 34u}}) {
      const RgbaImage img = render_brush_preview_stroke(c.brush, w, h);
      ASSERT_EQ(img.pixels.size(), std::size_t{w} * h * 4) << c.what;
      EXPECT_EQ(img.width, w);
      bool opaque = true, in_palette = true;
      for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
        opaque = opaque && img.pixels[i + 3] == 255;
        in_palette = in_palette && img.pixels[i] >= 3 && img.pixels[i] <= 232 && img.pixels[i + 2] >= 4 &&
                     img.pixels[i + 2] <= 242;
      }
      EXPECT_TRUE(opaque && in_palette) << c.what;
      EXPECT_GT(preview_inked_pixels(img), std::size_t{w} * h / 20) << c.what;
      EXPECT_EQ(render_brush_preview_stroke(c.brush, w, h), img) << c.what << ": the same brush, the same pixels";
    }
  }
}

TEST(BrushPreview, ClampsAndEdgeSizes) {
  BrushData b = preview_round_brush();
  b.size = 200;
  b.flow = 1;
  const RgbaImage full = render_brush_preview_stroke(b, 220, 44);
  // Full cover reaches the brightest colour; flow and opacity above 1 count as 1.
  const uint8_t brightest[] = {232, 235, 242};
  EXPECT_NE(std::search(full.pixels.begin(), full.pixels.end(), std::begin(brightest), std::end(brightest)),
            full.pixels.end());
  b.flow = 3;
  b.opacity = 2;
  EXPECT_EQ(render_brush_preview_stroke(b, 220, 44), full);
  b.size = 90;
  b.flow = 1;
  b.opacity = 1;
  EXPECT_EQ(render_brush_preview_stroke(b, 220, 44), full) << "brushes of 90 px and more get the largest radius";

  // A ribbon brush without a tip image previews like the same brush without it.
  BrushData ribbon = preview_round_brush();
  ribbon.ribbon = true;
  EXPECT_EQ(render_brush_preview_stroke(ribbon, 128, 44), render_brush_preview_stroke(preview_round_brush(), 128, 44));

  // Another name reseeds the scatter.
  BrushData s1 = preview_round_brush();
  s1.scatter = 1;
  BrushData s2 = s1;
  s2.name = "Other";
  EXPECT_NE(render_brush_preview_stroke(s1, 128, 44), render_brush_preview_stroke(s2, 128, 44));

  // Narrower than twice the margin still draws.
  EXPECT_GT(preview_inked_pixels(render_brush_preview_stroke(preview_round_brush(), 8, 44)), 0u);
  EXPECT_TRUE(render_brush_preview_stroke(b, 0, 44).pixels.empty());
  EXPECT_TRUE(render_brush_preview_stroke(b, kBrushPreviewMaxPixels, 2).pixels.empty());
}

TEST(BrushPreview, BuiltInPresetsAllDraw) {
  for (const BrushData& b : builtin_brush_presets()) {
    EXPECT_GT(preview_inked_pixels(render_brush_preview_stroke(b, 128, 34)), 0u) << b.name;
  }
}

}  // namespace
}  // namespace tamsel::paint
