#include "paint/blur_dabs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "paint/pixel_box_blur.h"
#include "pixel_threads.h"

namespace tamsel::paint {
namespace {

constexpr std::uint64_t kBlW = 300, kBlH = 90;  // 2 x 1 tiles, the second cut by the edge

// A target image premultiplied in gamma space, with a transparent band at the bottom.
std::vector<std::uint8_t> blur_target_image() {
  std::mt19937 rng(7);
  std::vector<std::uint8_t> img(kBlW * kBlH * 4);
  for (std::size_t i = 0; i < img.size(); i += 4) {
    const std::uint8_t a = (i / 4) / kBlW >= 80 ? 0 : static_cast<std::uint8_t>(rng() % 256);
    for (int k = 0; k < 3; ++k) img[i + k] = static_cast<std::uint8_t>(rng() % (a + 1u));
    img[i + 3] = a;
  }
  return img;
}

// Loads tiles from a dense image, counting the tiles it was asked for.
struct DenseLoader {
  const std::vector<std::uint8_t>* image;
  std::vector<std::uint64_t> asked;
  bool fail = false;
  bool operator()(std::span<const std::uint64_t> tiles, TiledImage& source) {
    if (fail) return false;
    for (std::uint64_t t : tiles) {
      asked.push_back(t);
      const DirtyRect r = scratch_tile_rect(t, source.tiles_across(), kBlW, kBlH);
      source.write_rect(r, *image, kBlW, 0, 0);
    }
    return true;
  }
};

Dab blur_dab(float x, float y, float radius, float opacity, float hardness) {
  Dab d;
  d.x = x, d.y = y, d.radius = radius, d.flow = opacity, d.hardness = hardness;
  return d;
}

// The dab kernel as written, pixel by pixel, from a dense blurred image.
void reference_blur_dab(const Dab& d, const std::vector<std::uint8_t>& blurred, std::vector<float>& cov,
                        std::vector<std::uint8_t>& color) {
  if (!(d.radius > 0) || !(d.flow > 0)) return;
  const float inner = std::min(std::clamp(d.hardness, 0.0f, 1.0f) * d.radius, std::max(d.radius - 0.5f, 0.0f));
  const float falloff = std::max(d.radius - inner, 0.001f);
  const auto lo = [](float v) { return std::uint64_t(std::max(0.0f, std::floor(v))); };
  for (std::uint64_t y = lo(d.y - d.radius); y <= std::min<std::uint64_t>(std::ceil(d.y + d.radius), kBlH - 1); ++y) {
    for (std::uint64_t x = lo(d.x - d.radius); x <= std::min<std::uint64_t>(std::ceil(d.x + d.radius), kBlW - 1); ++x) {
      const float dist = std::hypot(x + 0.5f - d.x, y + 0.5f - d.y);
      float t = dist <= inner ? 1 : dist >= d.radius ? 0 : 0;
      if (dist > inner && dist < d.radius) {
        const float s = (dist - inner) / falloff;
        t = 1 - (3 - 2 * s) * s * s;
      }
      const std::uint8_t* b = &blurred[(y * kBlW + x) * 4];
      const float ab = b[3] / 255.0f;
      const float o = std::clamp(t * d.flow * ab, 0.0f, 1.0f);
      if (!(o > 0)) continue;
      float& v = cov[y * kBlW + x];
      const float v2 = v + (1 - v) * o;
      if (!(v2 > 0.00001f)) continue;
      std::uint8_t* p = &color[(y * kBlW + x) * 4];
      for (int k = 0; k < 3; ++k) {
        p[k] = std::uint8_t(std::clamp((o * std::min(b[k] / ab, 255.0f) + (1 - o) * v * p[k]) / v2 + 0.5f, 0.0f, 255.0f));
      }
      p[3] = std::uint8_t(std::clamp(v2 * 255 + 0.5f, 0.0f, 255.0f));
      v = v2;
    }
  }
}

void dense_blur(std::vector<std::uint8_t>& img, std::uint32_t r, const DirtyRect& rect) {
  std::vector<std::uint8_t> band;
  const std::vector<std::uint8_t> src = img;
  const std::uint64_t y_start = box_blur_row_pass(src, kBlW, kBlH, r, rect, band);
  box_blur_column_pass(img, kBlW, r, rect, band, y_start);
}

TEST(BlurDabs, RadiusFollowsSizeOrValue) {
  struct Case {
    float size, value;
    std::uint64_t radius;
  };
  for (const Case c : {Case{100, 0, 17}, Case{3, 0, 1}, Case{2, 0, 1}, Case{200, 0, 24}, Case{50, 2.5f, 3},
                       Case{50, 30, 24}, Case{-5, 0, 1}, Case{NAN, 0, 1}}) {
    EXPECT_EQ(blur_radius_for(c.size, c.value), c.radius) << c.size << " " << c.value;
  }
}

// Two overlapping batches over a two-tile canvas against a dense reference:
// the whole target box-blurred, the overlap blurred once more, then the
// kernel applied pixel by pixel. Identical bytes, on one and on eight threads.
TEST(BlurDabs, BatchesMatchDenseReference) {
  const std::vector<std::uint8_t> target = blur_target_image();
  const std::vector<Dab> first = {blur_dab(240, 40, 30, 0.8f, 0.5f), blur_dab(270, 50, 12, 1.0f, 1.0f)};
  const std::vector<Dab> second = {blur_dab(280, 60, 20, 0.6f, 0.2f)};
  const auto run = [&] {
    BlurStroke stroke;
    StrokeScratch scratch;
    EXPECT_TRUE(prepare_stroke_scratch(scratch, kBlW, kBlH));
    begin_blur_stroke(stroke, kBlW, kBlH, 5);
    DenseLoader loader{&target, {}, false};
    const BlurSourceLoader load = std::ref(loader);
    stroke.queue = first;
    const BlurStep a = apply_blur_dabs(stroke, SymmetrySettings{}, scratch, load);
    stroke.queue = second;
    const BlurStep b = apply_blur_dabs(stroke, SymmetrySettings{}, scratch, load);
    EXPECT_FALSE(a.failed || b.failed);
    EXPECT_EQ(loader.asked, (std::vector<std::uint64_t>{0, 1})) << "each tile is read once per stroke";
    EXPECT_EQ(scratch.stroke_rect, merge_rects(a.changed, b.changed));
    return scratch.buffers.color;
  };
  const auto [one, many] = on_one_and_many_threads(run);
  EXPECT_EQ(one, many);

  std::vector<std::uint8_t> blurred = target;
  dense_blur(blurred, 5, {0, 0, kBlW - 1, kBlH - 1});
  std::vector<float> cov(kBlW * kBlH, 0);
  std::vector<std::uint8_t> color(kBlW * kBlH * 4, 0);
  for (const Dab& d : first) reference_blur_dab(d, blurred, cov, color);
  // The second batch's box (260..300, 40..80) overlaps the first's (210..282, 10..70).
  dense_blur(blurred, 5, {260, 40, 282, 70});
  for (const Dab& d : second) reference_blur_dab(d, blurred, cov, color);
  EXPECT_EQ(one, color);
}

TEST(BlurDabs, NothingChangesWithoutPaintOrReach) {
  const std::vector<std::uint8_t> target = blur_target_image();
  BlurStroke stroke;
  StrokeScratch scratch;
  ASSERT_TRUE(prepare_stroke_scratch(scratch, kBlW, kBlH));
  begin_blur_stroke(stroke, kBlW, kBlH, 3);
  DenseLoader loader{&target, {}, false};
  // A dab over the transparent band changes nothing; a dab of radius 0 or
  // opacity 0 is ignored and widens no batch.
  stroke.queue = {blur_dab(150, 88, 1.5f, 1, 1), blur_dab(10, 10, 0, 1, 1), blur_dab(10, 10, 5, 0, 1)};
  const BlurStep step = apply_blur_dabs(stroke, SymmetrySettings{}, scratch, std::ref(loader));
  EXPECT_FALSE(step.changed);
  EXPECT_FALSE(scratch.stroke_rect);
  EXPECT_EQ(stroke.previous_batch, (DirtyRect{148, 86, 152, 89}));
  EXPECT_TRUE(stroke.queue.empty());
  // A failed read abandons the step.
  loader.fail = true;
  begin_blur_stroke(stroke, kBlW, kBlH, 3);
  stroke.queue = {blur_dab(40, 40, 8, 1, 1)};
  EXPECT_TRUE(apply_blur_dabs(stroke, SymmetrySettings{}, scratch, std::ref(loader)).failed);
}

// A mask without tiles reads white, and blurring leaves it white.
TEST(BlurDabs, WhiteStaysWhite) {
  BlurStroke stroke;
  StrokeScratch scratch;
  ASSERT_TRUE(prepare_stroke_scratch(scratch, kBlW, kBlH));
  begin_blur_stroke(stroke, kBlW, kBlH, 24);
  const BlurSourceLoader white = [](std::span<const std::uint64_t> tiles, TiledImage& source) {
    for (std::uint64_t t : tiles) source.put_tile(t, std::vector<std::uint8_t>(kScratchTileBytes, 255));
    return true;
  };
  SymmetrySettings mirror;
  mirror.mode = SymmetryMode::vertical;
  mirror.center_x = 150;
  stroke.queue = {blur_dab(20, 45, 10, 1, 1)};
  const SymmetryImage other = map_point_through_symmetry(mirror, 1, 20, 45, 0);
  ASSERT_GT(other.x, 150) << "the mirrored copy lands on the other side";
  const BlurStep step = apply_blur_dabs(stroke, mirror, scratch, white);
  ASSERT_TRUE(step.changed);
  EXPECT_EQ(step.changed->x1, std::uint64_t(std::ceil(other.x + 10)));
  for (const std::uint64_t x : {std::uint64_t{20}, std::uint64_t(other.x)}) {
    const std::uint8_t* p = &scratch.buffers.color[(std::uint64_t(other.y) * kBlW + x) * 4];
    EXPECT_EQ((std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]}), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  }
}

}  // namespace
}  // namespace tamsel::paint
