#include "render/canvas_presentation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace tamsel::render {
namespace {

TEST(CanvasScissor, RoundsInwardsAndClipsToTheSurface) {
  const struct {
    const char* what;
    std::array<float, 4> viewport;
    std::optional<ScissorRect> want;
  } cases[] = {
      {"fractional edges", {10.5f, 20.2f, 100.0f, 50.0f}, ScissorRect{11, 21, 99, 49}},
      {"wholly right of the surface", {2000, 0, 100, 100}, std::nullopt},
      {"negative left", {-30, 0, 100, 100}, ScissorRect{0, 0, 70, 100}},
      {"past the bottom right", {1900, 1000, 100, 100}, ScissorRect{1900, 1000, 20, 80}},
      {"NaN left counts as 0", {std::nanf(""), 0, 100, 100}, std::nullopt},
      {"narrower than a pixel", {10.2f, 10, 0.5f, 10}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(canvas_scissor_rect(c.viewport, {1920, 1080}), c.want) << c.what;
}

// Records which queries were made, so the order of the tests shows.
class FakePointerGate final : public CanvasPointerGate {
 public:
  bool over_ui = false, holds = false, filter = false, modal = false;
  std::optional<ToolbarRect> toolbar;
  mutable std::vector<std::string> asked;
  bool is_screen_point_over_ui(double, double) const override { return note("ui", over_ui); }
  bool gui_holds_pointer() const override { return note("holds", holds); }
  bool filter_dialog_open() const override { return note("filter", filter); }
  bool modal_dialog_open() const override { return note("modal", modal); }
  std::optional<ToolbarRect> selection_toolbar_rect() const override {
    asked.push_back("toolbar");
    return toolbar;
  }
  float pixels_per_point() const override { return 2.0f; }

 private:
  bool note(const char* what, bool answer) const {
    asked.push_back(what);
    return answer;
  }
};

TEST(CanvasPointerBlock, EachTestInOrderWithTheViewportEdgesInside) {
  const std::array<float, 4> viewport{10, 20, 100, 50};
  FakePointerGate gate;
  EXPECT_FALSE(is_pointer_blocked_from_canvas(viewport, gate, 110.0, 70.0));  // right and bottom edges
  EXPECT_EQ(gate.asked, (std::vector<std::string>{"ui", "holds", "filter", "modal", "toolbar"}));

  gate.asked.clear();
  EXPECT_TRUE(is_pointer_blocked_from_canvas(viewport, gate, 110.5, 70.0));
  EXPECT_TRUE(is_pointer_blocked_from_canvas(viewport, gate, std::nan(""), 30.0));
  EXPECT_TRUE(gate.asked.empty()) << "outside the viewport asks nothing else";

  const auto blocked_with = [&](auto set) {
    FakePointerGate g;
    set(g);
    return is_pointer_blocked_from_canvas(viewport, g, 50.0, 40.0);
  };
  EXPECT_TRUE(blocked_with([](FakePointerGate& g) { g.over_ui = true; }));
  EXPECT_TRUE(blocked_with([](FakePointerGate& g) { g.holds = true; }));
  EXPECT_TRUE(blocked_with([](FakePointerGate& g) { g.filter = true; }));
  EXPECT_TRUE(blocked_with([](FakePointerGate& g) { g.modal = true; }));
  // (50, 40) physical is (25, 20) in points at factor 2.
  EXPECT_TRUE(blocked_with([](FakePointerGate& g) { g.toolbar = ToolbarRect{20, 10, 25, 20}; }));
  EXPECT_FALSE(blocked_with([](FakePointerGate& g) { g.toolbar = ToolbarRect{26, 10, 40, 20}; }));
}

TEST(FrameTimeStats, AverageAndDecayingWorstOnlyWhileShown) {
  const Instant start{};
  FrameTimeStats stats{false, 10.0f, 50.0f};
  update_frame_time_stats(stats, start, start + std::chrono::milliseconds(20));
  EXPECT_EQ(stats.frame_time_average_ms, 10.0f);
  EXPECT_EQ(stats.frame_time_worst_ms, 50.0f);

  stats.show_frame_time = true;
  update_frame_time_stats(stats, start, start + std::chrono::milliseconds(20));
  EXPECT_FLOAT_EQ(stats.frame_time_average_ms, 10.5f);
  EXPECT_FLOAT_EQ(stats.frame_time_worst_ms, 49.0f);
  // A slow frame raises the worst at once; a clock that went back counts as 0 ms.
  update_frame_time_stats(stats, start, start + std::chrono::seconds(1) + std::chrono::milliseconds(500));
  EXPECT_FLOAT_EQ(stats.frame_time_worst_ms, 1500.0f);
  const float average = stats.frame_time_average_ms;
  update_frame_time_stats(stats, start + std::chrono::seconds(1), start);
  EXPECT_FLOAT_EQ(stats.frame_time_average_ms, average * 0.95f);
}

TEST(LinearColor, DecodesEachChannelWithTheSrgbCurve) {
  EXPECT_EQ(linear_color_from_srgb8(0x000000), (LinearColor{0, 0, 0, 1}));
  EXPECT_EQ(linear_color_from_srgb8(0xFFFFFF), (LinearColor{1, 1, 1, 1}));
  // Red 10 lies in the linear part (10 / 255 <= 0.04045); green 128 in the power part; blue 0.
  const LinearColor c = linear_color_from_srgb8(0x00800A);
  EXPECT_DOUBLE_EQ(c[0], 10.0 / 255.0 / 12.92);
  EXPECT_DOUBLE_EQ(c[1], std::pow((128.0 / 255.0 + 0.055) / 1.055, 2.4));
  EXPECT_EQ(c[2], 0.0);
  EXPECT_EQ(c[3], 1.0);
  // Bits above the blue byte are not a channel.
  EXPECT_EQ(linear_color_from_srgb8(0xFF000000), (LinearColor{0, 0, 0, 1}));
}

}  // namespace
}  // namespace tamsel::render
