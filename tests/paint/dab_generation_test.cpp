#include "paint/dab_generation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/parallel.h"

#include "paint/color_jitter.h"

namespace tamsel::paint {
namespace {

struct Fixture {
  StrokeBuffers buf;
  StrokeState state;
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::pair<Sender<BrushWorkerOutput>, Receiver<BrushWorkerOutput>> ch = make_channel<BrushWorkerOutput>();
  Fixture(uint64_t w = 200, uint64_t h = 200) { EXPECT_TRUE(ensure_stroke_buffers(buf, w, h)); }
  RegionSink sink() { return {&ch.first, stop.get()}; }
  int regions() {
    int n = 0;
    while (auto r = ch.second.try_recv()) n += std::holds_alternative<Region>(*r.value);
    return n;
  }
  int painted() const {
    int n = 0;
    for (float v : buf.coverage) n += v > 0;
    return n;
  }
};

Dab small_dab(float x, float y) {
  Dab d;
  d.x = x;
  d.y = y;
  d.radius = 2;
  d.flow = 1;
  d.hardness = 1;
  return d;
}

TEST(DabGeneration, EmptyBatchDoesNothing) {
  Fixture f;
  std::vector<Dab> none;
  generate_stroke_dabs(f.sink(), BrushData{}, 0xFF, none, SymmetrySettings{}, f.buf, f.state);
  EXPECT_EQ(f.regions(), 0);
  EXPECT_FALSE(f.state.dirty);
}

TEST(DabGeneration, SymmetryImageCountsAreStamped) {
  struct Case {
    uint32_t sectors;
    uint8_t kaleido;
    int images;
  };
  const Case cases[] = {{0, 0, 2}, {1, 0, 2}, {2, 1, 4}, {6, 0, 6}, {6, 1, 12}};
  Fixture one;
  std::vector<Dab> d{small_dab(160.3f, 110.1f)};
  generate_stroke_dabs(one.sink(), BrushData{}, 0, d, SymmetrySettings{}, one.buf, one.state);
  const int single = one.painted();
  ASSERT_GT(single, 4);
  for (const auto& c : cases) {
    Fixture f;
    SymmetrySettings s{100, 100, 0, c.sectors, SymmetryMode::radial, c.kaleido, 1};
    std::vector<Dab> batch{small_dab(160.3f, 110.1f)};
    generate_stroke_dabs(f.sink(), BrushData{}, 0, batch, s, f.buf, f.state);
    const auto label = ::testing::Message() << c.sectors << " sectors, kaleidoscope " << int(c.kaleido);
    // Images land at sub-pixel offsets, so each covers a pixel or two more or less.
    EXPECT_NEAR(f.painted(), single * c.images, 3 * c.images) << label;
    for (int n = 0; n < c.images; ++n) {
      const auto img = map_point_through_symmetry(s, n, 160.3f, 110.1f, 0);
      const auto x = static_cast<uint64_t>(img.x), y = static_cast<uint64_t>(img.y);
      EXPECT_GT(f.buf.coverage[y * 200 + x], 0.0f) << label << " image " << n;
    }
    EXPECT_EQ(f.regions(), 1) << "one region per batch";
  }
}

TEST(DabGeneration, ColourJitterOnlyWhenAsked) {
  Fixture f;
  f.state.random_state = 77;
  std::vector<Dab> batch{small_dab(50, 50), small_dab(80, 50)};
  const uint32_t red = pack_rgb(255, 0, 0);
  generate_stroke_dabs(f.sink(), BrushData{}, red, batch, SymmetrySettings{}, f.buf, f.state);
  EXPECT_EQ(f.state.random_state, 77u);
  EXPECT_EQ(batch[0].r, 255);
  EXPECT_EQ(f.buf.color[(50 * 200 + 50) * 4], 255);

  BrushData jitter;
  jitter.stamp_color_jitter = {1, 0, 0};
  std::vector<Dab> again{small_dab(50, 50), small_dab(80, 50)};
  generate_stroke_dabs(f.sink(), jitter, red, again, SymmetrySettings{}, f.buf, f.state);
  EXPECT_NE(f.state.random_state, 77u);
  EXPECT_NE(pack_rgb(again[0].r, again[0].g, again[0].b), pack_rgb(again[1].r, again[1].g, again[1].b));
}

std::shared_ptr<const TipImage> flat_tip(uint8_t v) {
  auto t = std::make_shared<TipImage>();
  t->width = t->height = 4;
  t->pixels.assign(16, v);
  return t;
}

TEST(DabGeneration, TipCycleCarriesAcrossBatchesAndCopiesUseTheDabsTip) {
  Fixture f;
  BrushData b;
  b.tip = flat_tip(255);
  b.extra_tips = {flat_tip(128), flat_tip(64)};
  b.tip_set_cycle = true;
  const float expect[] = {1.0f, 128 / 255.0f, 64 / 255.0f, 1.0f, 128 / 255.0f};
  SymmetrySettings mirror{100, 100, 0, 0, SymmetryMode::vertical, 0, 1};
  for (int i = 0; i < 5; ++i) {
    std::vector<Dab> batch{small_dab(20.0f + 15 * i, 40)};
    generate_stroke_dabs(f.sink(), b, 0, batch, mirror, f.buf, f.state);
    const auto x = static_cast<uint64_t>(20 + 15 * i);
    EXPECT_NEAR(f.buf.coverage[40 * 200 + x], expect[i], 1e-5f) << "dab " << i;
    EXPECT_NEAR(f.buf.coverage[40 * 200 + (199 - x)], expect[i], 1e-5f) << "mirror copy of dab " << i;
  }
  EXPECT_EQ(f.state.tip_cycle, 5u);

  Fixture g;
  BrushData no_extra;
  no_extra.tip_set_cycle = true;  // no extra tips: round dabs, no counting
  std::vector<Dab> batch{small_dab(20, 20)};
  generate_stroke_dabs(g.sink(), no_extra, 0, batch, SymmetrySettings{}, g.buf, g.state);
  EXPECT_EQ(g.state.tip_cycle, 0u);
  EXPECT_EQ(g.buf.coverage[20 * 200 + 20], 1.0f);
}

TEST(DabGeneration, MirroredCopiesTurnAndFlipTheTip) {
  // A tip painted only in its top-left quadrant shows how a copy is oriented:
  // with mirror_tips the copy under a vertical mirror is reflected (top-right);
  // without, it is the reflection angle alone, half a turn (bottom-right).
  auto quadrant = std::make_shared<TipImage>();
  quadrant->width = quadrant->height = 8;
  quadrant->pixels.assign(64, 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) quadrant->pixels[y * 8 + x] = 255;
  }
  BrushData b;
  b.tip = quadrant;
  for (uint8_t mirror : {1, 0}) {
    Fixture f;
    SymmetrySettings s{100, 100, 0, 0, SymmetryMode::vertical, 0, mirror};
    std::vector<Dab> batch{small_dab(60.5f, 100.5f)};
    batch[0].radius = 8;
    generate_stroke_dabs(f.sink(), b, 0, batch, s, f.buf, f.state);
    auto cov = [&](uint64_t x, uint64_t y) { return f.buf.coverage[y * 200 + x]; };
    EXPECT_GT(cov(56, 96), 0.5f) << "original: top-left";
    EXPECT_EQ(cov(64, 104), 0.0f);
    // The copy is centred at (139.5, 100.5).
    const auto label = ::testing::Message() << "mirror_tips " << int(mirror);
    EXPECT_GT(cov(143, mirror ? 96 : 104), 0.5f) << label;
    EXPECT_EQ(cov(143, mirror ? 104 : 96), 0.0f) << label;
    EXPECT_EQ(cov(135, 96), 0.0f) << label;
  }
}

TEST(DabGeneration, RibbonDrawsBetweenDabs) {
  Fixture f;
  BrushData b;
  b.ribbon = true;
  b.tip = flat_tip(255);
  std::vector<Dab> first{small_dab(20, 50)};
  first[0].radius = 5;
  generate_stroke_dabs(f.sink(), b, 0, first, SymmetrySettings{}, f.buf, f.state);
  EXPECT_EQ(f.painted(), 0) << "the first ribbon dab draws nothing";
  EXPECT_EQ(f.regions(), 0);
  std::vector<Dab> second{small_dab(60, 50)};
  second[0].radius = 5;
  generate_stroke_dabs(f.sink(), b, 0, second, SymmetrySettings{}, f.buf, f.state);
  EXPECT_EQ(f.buf.coverage[50 * 200 + 40], 1.0f);
  EXPECT_EQ(f.regions(), 1);
  EXPECT_FLOAT_EQ(f.state.ribbon.distance, 40.0f);
  std::vector<Dab> tiny{small_dab(60.00001f, 50)};
  generate_stroke_dabs(f.sink(), b, 0, tiny, SymmetrySettings{}, f.buf, f.state);
  EXPECT_GT(f.state.ribbon.distance, 40.0f) << "a tiny segment still counts its length";
}

TEST(DabGeneration, StopFlagEndsTheCallWithoutSending) {
  Fixture f;
  f.stop->store(true);
  std::vector<Dab> batch{small_dab(50, 50)};
  generate_stroke_dabs(f.sink(), BrushData{}, 0, batch, SymmetrySettings{}, f.buf, f.state);
  EXPECT_EQ(f.painted(), 0);
  EXPECT_EQ(f.regions(), 0);
}

TEST(StrokeBuffers, EnsureClearAndCopy) {
  StrokeBuffers b;
  ASSERT_TRUE(ensure_stroke_buffers(b, 10, 8));
  b.coverage[5] = 0.5f;
  b.color[20] = 9;
  ASSERT_TRUE(ensure_stroke_buffers(b, 10, 8));
  EXPECT_EQ(b.coverage[5], 0.5f) << "right-sized buffers keep their pixels";
  auto big = ensure_stroke_buffers(b, 100000, 100000);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().code, ErrorCode::limit);

  std::fill(b.coverage.begin(), b.coverage.end(), 1.0f);
  std::fill(b.color.begin(), b.color.end(), 7);
  clear_stroke_buffers_in_rect(nullptr, b, std::nullopt);
  EXPECT_EQ(b.coverage[0], 1.0f);
  clear_stroke_buffers_in_rect(nullptr, b, DirtyRect{2, 1, 4, 3});
  for (uint64_t y = 0; y < 8; ++y) {
    for (uint64_t x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x <= 4 && y >= 1 && y <= 3;
      EXPECT_EQ(b.coverage[y * 10 + x], inside ? 0.0f : 1.0f);
      EXPECT_EQ(b.color[(y * 10 + x) * 4 + 3], inside ? 0 : 7);
    }
  }
  b.color[(1 * 10 + 2) * 4] = 42;
  auto r = copy_stroke_region(nullptr, b, DirtyRect{2, 1, 4, 3});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->pixels.size(), 3u * 3u * 4u);
  EXPECT_EQ(r->pixels[0], 42);
  std::atomic<bool> stop{true};
  EXPECT_FALSE(copy_stroke_region(&stop, b, DirtyRect{2, 1, 4, 3}));
  clear_stroke_buffers_in_rect(&stop, b, DirtyRect{0, 0, 9, 7});
  EXPECT_EQ(b.coverage[0], 1.0f) << "a set stop flag stops before the first row";
}

// A batch of scattered dabs with radial kaleidoscope copies and colour jitter
// (hundreds of small stamps in one call) leaves the same pixels, rectangle and
// random state at 1, 2 and 8 pool threads.
TEST(DabGeneration, BatchesAreBitIdenticalAcrossThreadCounts) {
  BrushData b;
  b.stamp_color_jitter = {0.3f, 0.2f, 0.1f};
  SymmetrySettings s;
  s.center_x = 150;
  s.center_y = 140;
  s.mode = SymmetryMode::radial;
  s.sectors = 8;
  s.kaleidoscope = 1;
  auto batch = [] {
    std::vector<Dab> d;
    for (int i = 0; i < 60; ++i) {
      Dab x = small_dab(150 + 90 * std::cos(i * 0.7f), 140 + 80 * std::sin(i * 1.3f));
      x.radius = 1.5f + (i % 9) * 4.0f;
      x.flow = 0.35f;
      x.hardness = 0.6f;
      x.feather = 0.5f;
      d.push_back(x);
    }
    return d;
  };
  Fixture one(300, 280);
  {
    ScopedSerialPool serial;
    auto d = batch();
    generate_stroke_dabs(one.sink(), b, 0x3366CC, d, s, one.buf, one.state);
  }
  ASSERT_GT(one.painted(), 20000);
  for (std::size_t threads : {1u, 2u, 8u}) {
    Fixture f(300, 280);
    run_with_pool_threads(threads, [&] {
      auto d = batch();
      generate_stroke_dabs(f.sink(), b, 0x3366CC, d, s, f.buf, f.state);
    });
    EXPECT_EQ(f.buf.color, one.buf.color) << threads;
    EXPECT_EQ(f.buf.coverage, one.buf.coverage) << threads;
    EXPECT_EQ(f.state.dirty, one.state.dirty) << threads;
    EXPECT_EQ(f.state.random_state, one.state.random_state) << threads;
    EXPECT_EQ(f.regions(), 1) << threads;
  }
}

}  // namespace
}  // namespace tamsel::paint
