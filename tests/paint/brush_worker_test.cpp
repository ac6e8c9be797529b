#include "paint/brush_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/panic.h"
#include "common/parallel.h"
#include "paint/dab_generation.h"
#include "paint/stroke_tiles.h"

namespace tamsel::paint {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kW = 300, kH = 200;

std::vector<StrokeSample> wavy_stroke() {
  std::vector<StrokeSample> s;
  for (int i = 0; i < 120; ++i) {
    const float t = static_cast<float>(i);
    s.push_back({0, 0, 1.0 + i / 240.0, 20 + 2.2f * t, 100 + 40 * std::sin(t * 0.05f), 0.4f + 0.004f * t});
  }
  return s;
}

BrushData test_brush() {
  BrushData b;
  b.size = 18;
  b.hardness = 0.6f;
  b.flow = 0.7f;
  b.paper_grain = 0.3f;
  return b;
}

BeginStroke begin_msg(const StrokeSample& first, const BrushData& b, bool record = false) {
  BeginStroke m;
  m.first = first;
  m.brush = std::make_unique<BrushData>(b);
  m.view_scale = 1;
  m.r = 200;
  m.g = 30;
  m.b = 90;
  m.record_samples = record;
  return m;
}

struct Collected {
  std::vector<Region> regions;
  std::vector<Cursor> cursors;
  std::optional<StrokeEnd> end;
  bool disconnected = false;
  bool end_was_last = true;
};

Collected collect_until_end(BrushWorkerHandle& h) {
  Collected c;
  const auto deadline = MonotonicClock::now() + 20s;
  while (!c.end) {
    auto r = h.recv_until(deadline);
    if (r.status == RecvStatus::disconnected) {
      c.disconnected = true;
      break;
    }
    if (!r) break;
    if (auto* x = std::get_if<Region>(&*r.value)) c.regions.push_back(std::move(*x));
    if (auto* x = std::get_if<Cursor>(&*r.value)) c.cursors.push_back(*x);
    if (auto* x = std::get_if<StrokeEnd>(&*r.value)) c.end = std::move(*x);
  }
  return c;
}

// The same stroke smoothed and stamped directly on this thread.
StrokeBuffers stamp_directly(const std::vector<StrokeSample>& s, const BrushData& b) {
  StrokeBuffers buf;
  EXPECT_TRUE(ensure_stroke_buffers(buf, kW, kH));
  StrokeSmoother sm;
  std::vector<Dab> dabs;
  StrokeState state;
  const RegionSink none;
  const uint32_t color = 200 | (30 << 8) | (90 << 16);
  auto set = [&](const StrokeSample& x) {
    sm.current_tilt_x = x.tilt_x;
    sm.current_tilt_y = x.tilt_y;
    sm.current_time = x.time;
  };
  set(s[0]);
  begin_smoothed_stroke(sm, b, s[0].x, s[0].y, s[0].pressure, std::nullopt, dabs);
  generate_stroke_dabs(none, b, color, dabs, SymmetrySettings{0, 0, 0, 6, SymmetryMode::off, 0, 1}, buf, state);
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    set(s[i]);
    add_smoothed_stroke_sample(sm, b, s[i].x, s[i].y, s[i].pressure, dabs);
    generate_stroke_dabs(none, b, color, dabs, SymmetrySettings{}, buf, state);
  }
  set(s.back());
  finish_smoothed_stroke(sm, b, s.back().x, s.back().y, s.back().pressure, dabs);
  generate_stroke_dabs(none, b, color, dabs, SymmetrySettings{}, buf, state);
  return buf;
}

TEST(BrushWorker, StrokeThroughTheWorkerEqualsDirectStamping) {
  auto h = spawn_brush_worker(kW, kH);
  ASSERT_TRUE(h);
  const auto s = wavy_stroke();
  const BrushData b = test_brush();
  ASSERT_TRUE(h->send(begin_msg(s[0], b, true)));
  for (std::size_t i = 1; i + 1 < s.size(); ++i) ASSERT_TRUE(h->send(SampleMsg{s[i]}));
  ASSERT_TRUE(h->send(EndStroke{s.back()}));
  Collected c = collect_until_end(*h);
  ASSERT_TRUE(c.end);
  ASSERT_TRUE(c.end->rect);
  ASSERT_FALSE(c.regions.empty());
  EXPECT_FALSE(c.cursors.empty());

  // Paint the regions onto a canvas in order; their union is the stroke's rectangle.
  std::vector<uint8_t> canvas(std::size_t{kW} * kH * 4, 0);
  std::optional<DirtyRect> uni;
  for (const Region& r : c.regions) {
    uni = merge_rects(uni, DirtyRect{r.x, r.y, r.x + r.width - 1, r.y + r.height - 1});
    for (uint32_t y = 0; y < r.height; ++y) {
      std::memcpy(&canvas[((r.y + y) * kW + r.x) * 4], &r.pixels[y * r.width * 4], r.width * 4);
    }
  }
  EXPECT_EQ(uni, c.end->rect);

  StrokeBuffers direct;
  {
    ScopedSerialPool serial;
    direct = stamp_directly(s, b);
  }
  EXPECT_EQ(canvas, direct.color);

  // The stroke-end record carries the tiles under the stroke in the document's
  // packed form, with the same pixels.
  const auto under = tiles_under_rect(*c.end->rect);
  ASSERT_EQ(c.end->tiles.size(), under.size());
  std::vector<uint8_t> want(document::kTileBytes);
  for (std::size_t i = 0; i < under.size(); ++i) {
    const PackedStrokeTile& t = c.end->tiles[i];
    EXPECT_EQ(t.column, under[i].column);
    EXPECT_EQ(t.row, under[i].row);
    ASSERT_TRUE(t.packed);
    const auto got = document::unpack_tile_strict(*t.packed);
    ASSERT_TRUE(got);
    ASSERT_TRUE(copy_stroke_tile_rgba(direct, t.column, t.row, want));
    EXPECT_EQ(*got, want) << "tile " << t.column << "," << t.row;
  }

  ASSERT_TRUE(c.end->samples);
  EXPECT_EQ(c.end->samples->back(), s.back()) << "the release sample closes the recording";
}

TEST(BrushWorker, ClickWithNothingDrawnEndsWithoutRegion) {
  auto h = spawn_brush_worker(kW, kH);
  ASSERT_TRUE(h);
  BrushData b = test_brush();
  b.taper_start = 20;  // a click draws no dab
  ASSERT_TRUE(h->send(begin_msg({0, 0, 1, 50, 50, 1}, b)));
  ASSERT_TRUE(h->send(EndStroke{{0, 0, 1.01, 50, 50, 1}}));
  Collected c = collect_until_end(*h);
  ASSERT_TRUE(c.end);
  EXPECT_FALSE(c.end->rect);
  EXPECT_TRUE(c.regions.empty());
  EXPECT_FALSE(c.end->samples) << "no sample list unless asked";
}

TEST(BrushWorker, PostCorrectionRedrawsAndCoversBothStrokes) {
  auto h = spawn_brush_worker(kW, kH);
  ASSERT_TRUE(h);
  for (uint8_t curve : {0, 1}) {
    BrushData b = test_brush();
    b.post_correct = 1;
    b.post_correct_curve = curve;
    const auto s = wavy_stroke();
    ASSERT_TRUE(h->send(begin_msg(s[0], b)));
    for (std::size_t i = 1; i + 1 < s.size(); ++i) ASSERT_TRUE(h->send(SampleMsg{s[i]}));
    ASSERT_TRUE(h->send(EndStroke{s.back()}));
    Collected c = collect_until_end(*h);
    ASSERT_TRUE(c.end) << int(curve);
    ASSERT_TRUE(c.end->rect);
    const Region& last = c.regions.back();
    EXPECT_EQ((DirtyRect{last.x, last.y, last.x + last.width - 1, last.y + last.height - 1}), *c.end->rect)
        << "the final union region covers the old and the new stroke";
  }
}

TEST(BrushWorker, DroppingTheHandleMidStrokeJoinsQuickly) {
  auto h = spawn_brush_worker(2048, 2048);
  ASSERT_TRUE(h);
  BrushData b = test_brush();
  b.size = 1500;
  b.spacing = 0.001f;  // a heavy stroke: thousands of huge dabs
  b.size_dynamics.by_pressure = false;
  ASSERT_TRUE(h->send(begin_msg({0, 0, 1, 100, 1000, 1}, b)));
  for (int i = 1; i < 400; ++i) h->send(SampleMsg{{0, 0, 1 + i / 240.0, 100.0f + i * 4, 1000, 1}});
  ASSERT_TRUE(h->recv_until(MonotonicClock::now() + 10s)) << "the worker is busy painting";
  const auto t0 = std::chrono::steady_clock::now();
  h->shut_down();
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_LT(took, 1s);
  EXPECT_FALSE(h->running());
  EXPECT_FALSE(h->send(SampleMsg{}));
}

TEST(BrushWorker, FailureInsideTheWorkerDisconnectsInsteadOfCrashing) {
  // A canvas above the stroke buffer limit: the worker cannot make its buffers
  // at the first stroke and ends; the UI sees the channel disconnect.
  auto previous = take_panic_hook();
  set_panic_hook([](const PanicInfo&) {});
  auto h = spawn_brush_worker(60000, 60000);
  ASSERT_TRUE(h);
  h->send(begin_msg({0, 0, 1, 5, 5, 1}, test_brush()));
  Collected c = collect_until_end(*h);
  set_panic_hook(previous);
  EXPECT_TRUE(c.disconnected);
  EXPECT_FALSE(c.end);
  EXPECT_FALSE(h->send(SampleMsg{})) << "the worker is gone";
}

TEST(BrushWorker, SetValueChangesTheSizeForTheRestOfTheStroke) {
  auto h = spawn_brush_worker(kW, kH);
  ASSERT_TRUE(h);
  BrushData b = test_brush();
  b.stabilizer = 0;
  b.size_dynamics.by_pressure = false;
  ASSERT_TRUE(h->send(begin_msg({0, 0, 1, 20, 30, 1}, b)));
  ASSERT_TRUE(h->send(SetValue{60}));
  for (int i = 1; i < 60; ++i) h->send(SampleMsg{{0, 0, 1 + i / 240.0, 20.0f + i * 4, 30, 1}});
  ASSERT_TRUE(h->send(EndStroke{{0, 0, 1.3, 260, 30, 1}}));
  Collected c = collect_until_end(*h);
  ASSERT_TRUE(c.end && c.end->rect);
  EXPECT_LE(c.end->rect->y1, 61u);
  EXPECT_GE(c.end->rect->y1, 58u) << "dabs after SetValue have radius 30";
}

}  // namespace
}  // namespace tamsel::paint

namespace tamsel::paint {
namespace {

TEST(BrushWorker, RibbonTapLeavesOneDab) {
  auto h = spawn_brush_worker(kW, kH);
  ASSERT_TRUE(h);
  BrushData b = test_brush();
  b.ribbon = true;
  auto tip = std::make_shared<TipImage>();
  tip->width = tip->height = 8;
  tip->pixels.assign(64, 255);
  b.tip = tip;
  ASSERT_TRUE(h->send(begin_msg({0, 0, 1, 80, 60, 1}, b)));
  ASSERT_TRUE(h->send(EndStroke{{0, 0, 1.05, 80, 60, 1}}));
  Collected c = collect_until_end(*h);
  ASSERT_TRUE(c.end);
  ASSERT_EQ(c.regions.size(), 1u);
  ASSERT_TRUE(c.end->rect);
  const Region& r = c.regions[0];
  EXPECT_EQ((DirtyRect{r.x, r.y, r.x + r.width - 1, r.y + r.height - 1}), *c.end->rect);
  EXPECT_LE(r.x, 80u);
  EXPECT_GE(r.x + r.width, 80u);
}

TEST(BrushWorker, SameStartSameStrokeColourJitter) {
  BrushData b = test_brush();
  b.stroke_color_jitter = {0.5f, 0.5f, 0.5f};
  std::vector<uint8_t> first;
  for (int run = 0; run < 2; ++run) {
    auto h = spawn_brush_worker(kW, kH);
    ASSERT_TRUE(h);
    ASSERT_TRUE(h->send(begin_msg({0, 0, 1, 100, 100, 1}, b)));
    ASSERT_TRUE(h->send(EndStroke{{0, 0, 1.01, 100, 100, 1}}));
    Collected c = collect_until_end(*h);
    ASSERT_FALSE(c.regions.empty());
    const Region& r = c.regions[0];
    const std::vector<uint8_t> rgb(r.pixels.begin(), r.pixels.begin() + 3);
    if (run == 0) {
      first = rgb;
      EXPECT_NE(rgb, (std::vector<uint8_t>{200, 30, 90})) << "the stroke colour was jittered";
    } else {
      EXPECT_EQ(rgb, first);
    }
  }
}

}  // namespace
}  // namespace tamsel::paint

namespace tamsel::paint {
namespace {

TEST(BrushWorker, WildPositionsStayBounded) {
  auto h = spawn_brush_worker(kW, kH);
  ASSERT_TRUE(h);
  BrushData b = test_brush();
  b.stabilizer = 0;
  ASSERT_TRUE(h->send(begin_msg({0, 0, 1, 10, 10, 1}, b)));
  ASSERT_TRUE(h->send(SampleMsg{{0, 0, 1.01, std::nanf(""), 10, 1}}));
  // Clamped: a long but finite run of dabs (twice, so the spike filter takes the jump as real).
  ASSERT_TRUE(h->send(SampleMsg{{0, 0, 1.02, 1e30f, 10, 1}}));
  ASSERT_TRUE(h->send(SampleMsg{{0, 0, 1.025, 1e30f, 10, 1}}));
  ASSERT_TRUE(h->send(EndStroke{{0, 0, 1.03, 1e30f, 10, 1}}));
  Collected c = collect_until_end(*h);
  ASSERT_TRUE(c.end);
  ASSERT_TRUE(c.end->rect);
  EXPECT_EQ(c.end->rect->x1, kW - 1u);
}

}  // namespace
}  // namespace tamsel::paint
