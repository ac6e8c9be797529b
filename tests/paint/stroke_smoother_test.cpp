#include "paint/stroke_smoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "paint/alloc_counter.h"

namespace tamsel::paint {
namespace {

struct Sample {
  float x, y, pressure;
};

// Drives one stroke at 240 Hz and gathers every dab it produces.
std::vector<Dab> run_stroke(StrokeSmoother& s, const BrushData& b, const std::vector<Sample>& samples,
                            double dt = 1.0 / 240.0) {
  std::vector<Dab> all, out;
  double t = 10.0;
  s.current_time = t;
  begin_smoothed_stroke(s, b, samples[0].x, samples[0].y, samples[0].pressure, std::nullopt, out);
  all.insert(all.end(), out.begin(), out.end());
  for (std::size_t i = 1; i + 1 < samples.size(); ++i) {
    t += dt;
    s.current_time = t;
    add_smoothed_stroke_sample(s, b, samples[i].x, samples[i].y, samples[i].pressure, out);
    all.insert(all.end(), out.begin(), out.end());
  }
  t += dt;
  s.current_time = t;
  const Sample& last = samples.back();
  finish_smoothed_stroke(s, b, last.x, last.y, last.pressure, out);
  all.insert(all.end(), out.begin(), out.end());
  return all;
}

std::vector<Sample> line(float x0, float x1, float step, float y = 50) {
  std::vector<Sample> v;
  for (float x = x0; x <= x1 + 1e-3f; x += step) v.push_back({x, y, 1.0f});
  return v;
}

BrushData size20() {
  BrushData b;
  b.size = 20;
  b.spacing = 0.1f;
  return b;
}

TEST(StrokeSmoother, ThousandPixelLineAtSize20Spacing01GivesDabsTwoPixelsApart) {
  StrokeSmoother s;
  auto samples = line(0, 1000, 5);
  samples.push_back(samples.back());  // the release where the last move ended
  const auto dabs = run_stroke(s, size20(), samples);
  ASSERT_GT(dabs.size(), 450u);
  for (std::size_t i = 1; i < dabs.size(); ++i) {
    const float d = std::hypot(dabs[i].x - dabs[i - 1].x, dabs[i].y - dabs[i - 1].y);
    ASSERT_NEAR(d, 2.0f, 1.0f) << "dab " << i;
    ASSERT_NEAR(dabs[i].y, 50.0f, 1e-3f);
    ASSERT_FLOAT_EQ(dabs[i].radius, 10.0f);
  }
  EXPECT_EQ(dabs.front().x, 0.0f);
  EXPECT_GT(dabs.back().x, 997.0f) << "the stroke is drawn up to the release point";
  EXPECT_LE(dabs.back().x, 1000.0f);
}

TEST(StrokeSmoother, EllipticalSpacingAlsoCoversTheLine) {
  StrokeSmoother s;
  BrushData b = size20();
  b.roundness = 0.5f;
  b.angle = 1.5707964f;  // minor axis along the stroke
  const auto dabs = run_stroke(s, b, line(0, 300, 5));
  ASSERT_GT(dabs.size(), 100u);
  for (std::size_t i = 2; i < dabs.size(); ++i) {
    const float d = std::hypot(dabs[i].x - dabs[i - 1].x, dabs[i].y - dabs[i - 1].y);
    ASSERT_NEAR(d, 1.0f, 0.5f) << "dab " << i;
  }
  EXPECT_FALSE(s.spacing_records().empty() && dabs.empty());
}

TEST(StrokeSmoother, ClickGivesOneDabAndNoneWithStartTaper) {
  StrokeSmoother s;
  BrushData b = size20();
  b.taper_end = 50;  // a click has no speed, so no tail either
  std::vector<Dab> all = run_stroke(s, b, {{30, 40, 0.5f}, {30, 40, 0.5f}});
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].x, 30.0f);
  EXPECT_EQ(all[0].y, 40.0f);
  b.taper_start = 10;
  EXPECT_TRUE(run_stroke(s, b, {{30, 40, 0.5f}, {30, 40, 0.5f}}).empty());
}

TEST(StrokeSmoother, SpikeIsHeldThenDroppedWhenThePenComesBack) {
  StrokeSmoother s;
  BrushData b = size20();
  b.stabilizer = 0;
  std::vector<Dab> out, all;
  s.current_time = 1.0;
  begin_smoothed_stroke(s, b, 0, 0, 1, std::nullopt, out);
  double t = 1.0;
  auto add = [&](float x, float y) {
    t += 1.0 / 240.0;
    s.current_time = t;
    add_smoothed_stroke_sample(s, b, x, y, 1, out);
    all.insert(all.end(), out.begin(), out.end());
    return out.size();
  };
  for (int i = 1; i <= 10; ++i) add(i * 2.0f, 0);
  EXPECT_EQ(add(20, 600), 0u) << "a 600 px jump in 1/240 s is held back";
  EXPECT_TRUE(s.spike_pending());
  add(22, 0);
  EXPECT_FALSE(s.spike_pending());
  for (int i = 12; i <= 20; ++i) add(i * 2.0f, 0);
  finish_smoothed_stroke(s, b, 40, 0, 1, out);
  all.insert(all.end(), out.begin(), out.end());
  for (const auto& d : all) EXPECT_LT(std::fabs(d.y), 1.0f) << "the spike was never drawn";
}

TEST(StrokeSmoother, RealJumpIsDrawnWhenTheNextSampleStaysNearIt) {
  StrokeSmoother s;
  BrushData b = size20();
  b.stabilizer = 0;
  std::vector<Dab> out, all;
  s.current_time = 1.0;
  begin_smoothed_stroke(s, b, 0, 0, 1, std::nullopt, out);
  double t = 1.0;
  auto add = [&](float x, float y) {
    t += 1.0 / 240.0;
    s.current_time = t;
    add_smoothed_stroke_sample(s, b, x, y, 1, out);
    all.insert(all.end(), out.begin(), out.end());
  };
  for (int i = 1; i <= 5; ++i) add(i * 2.0f, 0);
  add(10, 600);
  EXPECT_TRUE(s.spike_pending());
  add(12, 610);  // within max(0.35 * jump, 150) of the held sample
  EXPECT_FALSE(s.spike_pending());
  add(14, 620);
  finish_smoothed_stroke(s, b, 16, 630, 1, out);
  all.insert(all.end(), out.begin(), out.end());
  bool reached = false;
  for (const auto& d : all) reached |= d.y > 590.0f;
  EXPECT_TRUE(reached) << "both the held and the new sample are drawn";
}

TEST(StrokeSmoother, SharpTurnRestartsTheWindow) {
  StrokeSmoother s;
  BrushData b = size20();
  b.stabilizer = 0.95f;
  std::vector<Dab> out;
  s.current_time = 0;
  begin_smoothed_stroke(s, b, 0, 0, 1, std::nullopt, out);
  double t = 0;
  auto add = [&](float x, float y) {
    t += 1.0 / 240.0;
    s.current_time = t;
    add_smoothed_stroke_sample(s, b, x, y, 1, out);
  };
  for (int i = 1; i <= 20; ++i) add(i * 3.0f, 0);
  EXPECT_GT(s.window_size(), 10u);
  add(60, 3);  // 90 degrees
  EXPECT_EQ(s.window_size(), 2u);
  // A gentle turn (under about 75 degrees) keeps the window.
  for (int i = 2; i <= 10; ++i) add(60, i * 3.0f);
  const std::size_t before = s.window_size();
  add(62, 33);
  EXPECT_EQ(s.window_size(), before + 1);
}

TEST(StrokeSmoother, SameInputSameDabs) {
  BrushData b = size20();
  b.scatter = 0.5f;
  b.scatter_count = 3;
  b.angle_jitter = 0.5f;
  b.size_dynamics.random = 0.4f;
  b.flow_dynamics.random = 0.4f;
  b.random_flip_h = b.random_flip_v = true;
  b.taper_start = 30;
  b.taper_end = 40;
  std::vector<Sample> samples;
  for (int i = 0; i < 200; ++i) {
    samples.push_back({100 + 80 * std::cos(i * 0.05f), 100 + 60 * std::sin(i * 0.07f), 0.3f + 0.003f * i});
  }
  StrokeSmoother a, c;
  const auto first = run_stroke(a, b, samples);
  const auto again = run_stroke(a, b, samples);  // the same smoother reused
  const auto other = run_stroke(c, b, samples);
  ASSERT_GT(first.size(), 100u);
  EXPECT_EQ(first, again);
  EXPECT_EQ(first, other);
  bool flipped = false;
  for (const auto& d : first) flipped |= d.flip_x || d.flip_y;
  EXPECT_TRUE(flipped);
}

TEST(StrokeSmoother, FastReleaseAddsATailThatThins) {
  StrokeSmoother s;
  BrushData b = size20();
  b.stabilizer = 0;
  b.taper_end = 60;
  const auto fast = run_stroke(s, b, line(0, 300, 20));  // 4800 px/s
  ASSERT_FALSE(fast.empty());
  EXPECT_GT(fast.back().x, 310.0f);
  EXPECT_LT(fast.back().radius, 2.0f);
  EXPECT_GE(fast.back().radius * 2, 0.15f);
  const auto slow = run_stroke(s, b, line(0, 100, 0.5f));  // 120 px/s: no tail
  EXPECT_LE(slow.back().x, 100.0f);
}

TEST(StrokeSmoother, DeadZoneHoldsTheLineStill) {
  StrokeSmoother s;
  BrushData b = size20();
  b.stabilizer_delay = 30;
  std::vector<Dab> out;
  s.current_time = 0;
  begin_smoothed_stroke(s, b, 0, 0, 1, std::nullopt, out);
  EXPECT_EQ(out.size(), 1u);
  for (int i = 1; i <= 10; ++i) {
    s.current_time = i / 240.0;
    add_smoothed_stroke_sample(s, b, i * 2.0f, 0, 1, out);
    EXPECT_TRUE(out.empty()) << i;
  }
}

TEST(StrokeSmoother, WindowStaysBoundedWhileCrawling) {
  StrokeSmoother s;
  BrushData b = size20();
  b.stabilizer = 0.95f;
  s.view_scale = 0.05f;
  std::vector<Dab> out;
  begin_smoothed_stroke(s, b, 0, 0, 1, std::nullopt, out);
  for (int i = 1; i < 3000; ++i) {
    s.current_time = i / 240.0;
    add_smoothed_stroke_sample(s, b, i * 0.01f, 0, 1, out);
  }
  EXPECT_LE(s.window_size(), kSmoothingWindowCap);
  EXPECT_GT(s.window_size(), 400u);
}

TEST(StrokeSmoother, StopFlagEndsEveryOperation) {
  StrokeSmoother s;
  s.stop = std::make_shared<std::atomic<bool>>(false);
  BrushData b = size20();
  std::vector<Dab> out;
  begin_smoothed_stroke(s, b, 0, 0, 1, std::nullopt, out);
  EXPECT_EQ(out.size(), 1u);
  s.stop->store(true);
  add_smoothed_stroke_sample(s, b, 100, 0, 1, out);
  EXPECT_TRUE(out.empty());
  finish_smoothed_stroke(s, b, 200, 0, 1, out);
  EXPECT_TRUE(out.empty());
}

TEST(StrokeSmoother, NoAllocationPerSampleOnceWarm) {
  StrokeSmoother s;
  BrushData b = size20();
  b.roundness = 0.6f;  // elliptical spacing records too
  std::vector<Dab> out;
  out.reserve(4096);
  auto stroke = [&](bool count) {
    s.current_time = 0;
    begin_smoothed_stroke(s, b, 0, 0, 0.5f, std::nullopt, out);
    AllocationCount counter(count);
    for (int i = 1; i < 400; ++i) {
      s.current_time = i / 240.0;
      add_smoothed_stroke_sample(s, b, 3.0f * i, 40 * std::sin(i * 0.03f), 0.5f + 0.001f * i, out);
    }
    return counter.count();
  };
  {
    AllocationCount probe;
    std::vector<int> v(3);
    ASSERT_EQ(probe.count(), 1u) << "the counter sees allocations";
  }
  stroke(false);  // warm-up: the output lists reach their working capacity
  EXPECT_EQ(stroke(true), 0u);
}

TEST(StrokeSmoother, RecordingIsDroppedPastItsCap) {
  StrokeSmoother s;
  s.spike_filter = false;
  s.set_recording(true);
  BrushData b = size20();
  b.stabilizer = 0;
  std::vector<Dab> out;
  begin_smoothed_stroke(s, b, 0, 0, 1, std::nullopt, out);
  for (int i = 1; i < 10; ++i) add_smoothed_stroke_sample(s, b, float(i), 0, 1, out);
  ASSERT_TRUE(s.recording());
  EXPECT_EQ(s.recording()->size(), 10u);
  for (int i = 10; i <= 100001; ++i) add_smoothed_stroke_sample(s, b, float(i % 1000), float(i / 1000), 1, out);
  EXPECT_FALSE(s.recording().has_value());
}

}  // namespace
}  // namespace tamsel::paint
