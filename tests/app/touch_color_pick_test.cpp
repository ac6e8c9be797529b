#include "app/touch_color_pick.h"

#include <gtest/gtest.h>

#include <memory>

namespace tamsel::app {
namespace {

// A 20 x 10 flattened canvas whose pixel (x, y) is (x, y, 7, 255).
PickImage pick_test_canvas() {
  auto px = std::make_shared<std::vector<std::uint8_t>>(20 * 10 * 4);
  for (std::uint32_t y = 0; y < 10; ++y) {
    for (std::uint32_t x = 0; x < 20; ++x) {
      std::uint8_t* p = px->data() + (std::size_t{y} * 20 + x) * 4;
      p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = 7, p[3] = 255;
    }
  }
  return {px, 20, 10};
}

// Services over a canvas where every point maps to pixel (3, 4), with records
// of what the pick did.
struct PickHarness {
  TouchPickState state;
  std::optional<ColorPickSession> session;
  TouchPickServices services;
  bool allowed = true;
  bool pen = false;
  std::optional<settings::RgbColor> average{settings::RgbColor{10, 20, 30}};
  std::vector<settings::RgbColor> applied;
  std::uint32_t radius_setting = 5;
  std::uint32_t radius_used = 0;
  int repaints = 0;
  int gradient_saves = 0;
  bool point_picks = true;

  PickHarness() {
    services.pen_in_contact = [this] { return pen; };
    services.long_press_allowed = [this](TouchPoint) { return allowed; };
    services.canvas_pixel = [](TouchPoint) { return std::optional<std::array<std::uint32_t, 2>>{{3, 4}}; };
    services.finish_pending_pixel_work = [] { return std::optional<EyedropperSample>{{pick_test_canvas(), true}}; };
    services.flattened_image = [] { return std::optional<PickImage>{pick_test_canvas()}; };
    services.eyedropper_radius = [this] { return radius_setting; };
    services.average_color_in_area = [this](const EyedropperSample&, std::array<std::uint32_t, 2>, std::uint32_t r) {
      radius_used = r;
      return average;
    };
    services.apply_picked_color = [this](settings::RgbColor c) { applied.push_back(c); };
    services.pick_color_at_point = [this](TouchPoint) { return session.has_value() && point_picks; };
    services.save_gradient_settings_if_changed = [this] { ++gradient_saves; };
    services.repaint = [this] { ++repaints; };
    state.long_press.phase = LongPressPhase::fired;
    state.long_press.touch_id = 4;
    state.touches[4] = {50.0f, 60.0f};
  }

  bool fire(std::uint64_t kind = kTouchPickLongPress) {
    return touch_color_pick_gesture(state, &session, services, {kind, 4, {50.0f, 60.0f}});
  }
};

TEST(TouchColorPick, LongPressPicksTheAverageAndOpensASessionWithTheNeighbourhood) {
  PickHarness h;
  h.radius_setting = 500;  // limited to 300
  EXPECT_TRUE(h.fire());
  ASSERT_EQ(h.applied.size(), 1u);
  EXPECT_EQ(h.applied[0], (settings::RgbColor{10, 20, 30}));
  EXPECT_EQ(h.radius_used, 300u);
  ASSERT_TRUE(h.session.has_value());
  EXPECT_EQ(h.session->neighbourhood.centre, (std::array<std::uint8_t, 4>{3, 4, 7, 255}));
  EXPECT_EQ(h.session->screen_position, (TouchPoint{50.0f, 60.0f}));
  EXPECT_TRUE(h.session->sampled.flag);
  EXPECT_EQ(h.repaints, 1);

  // Moves pick again; the lift picks once more and ends the session.
  EXPECT_TRUE(h.fire(kTouchPickMoved));
  EXPECT_EQ(h.repaints, 2);
  EXPECT_TRUE(h.fire(kTouchPickLifted));
  EXPECT_FALSE(h.session.has_value());
  EXPECT_EQ(h.gradient_saves, 1);
  EXPECT_EQ(h.repaints, 3);
}

TEST(TouchColorPick, TransparentSpotOpensTheSessionWithoutChangingTheColour) {
  PickHarness h;
  h.average.reset();
  EXPECT_TRUE(h.fire());
  EXPECT_TRUE(h.applied.empty());
  EXPECT_TRUE(h.session.has_value());
}

// Each refusal leaves no session and the long press cleared, with the
// touch-active flag following the touches still in contact.
TEST(TouchColorPick, RefusedLongPressClearsThePressAndOpensNothing) {
  struct Case {
    const char* what;
    std::function<void(PickHarness&)> set_up;
  };
  const std::vector<Case> cases = {
      {"pen flag", [](PickHarness& h) { h.state.pen_active = true; }},
      {"pen in contact", [](PickHarness& h) { h.pen = true; }},
      {"over a panel, a preview or a transform", [](PickHarness& h) { h.allowed = false; }},
      {"off the canvas", [](PickHarness& h) { h.services.canvas_pixel = [](TouchPoint) { return std::nullopt; }; }},
      {"no eyedropper image",
       [](PickHarness& h) { h.services.finish_pending_pixel_work = [] { return std::nullopt; }; }},
      {"no flattened image", [](PickHarness& h) { h.services.flattened_image = [] { return std::nullopt; }; }},
      {"flattened image of the wrong size",
       [](PickHarness& h) {
         h.services.flattened_image = [] {
           PickImage image = pick_test_canvas();
           image.height = 11;
           return std::optional<PickImage>{image};
         };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PickHarness h;
    c.set_up(h);
    EXPECT_FALSE(h.fire());
    EXPECT_FALSE(h.session.has_value());
    EXPECT_TRUE(h.applied.empty());
    EXPECT_EQ(h.state.long_press.phase, LongPressPhase::empty);
    EXPECT_TRUE(h.state.touch_active);
    EXPECT_EQ(h.repaints, 0);
  }

  PickHarness no_app;
  EXPECT_FALSE(touch_color_pick_gesture(no_app.state, nullptr, no_app.services, {kTouchPickLongPress, 4, {}}));
  EXPECT_EQ(no_app.state.long_press.phase, LongPressPhase::empty);

  // A second long press while a session is open opens nothing new.
  PickHarness twice;
  ASSERT_TRUE(twice.fire());
  twice.state.long_press.phase = LongPressPhase::fired;
  EXPECT_FALSE(twice.fire());
  EXPECT_EQ(twice.applied.size(), 1u);
}

TEST(TouchColorPick, InterruptionsEndTheSessionWithOneRepaint) {
  PickHarness h;
  ASSERT_TRUE(h.fire());
  h.repaints = 0;
  end_touch_and_pick_state(h.state, &h.session, h.services);
  EXPECT_FALSE(h.session.has_value());
  EXPECT_TRUE(h.state.touches.empty());
  EXPECT_FALSE(h.state.touch_active);
  EXPECT_EQ(h.repaints, 1);
  EXPECT_EQ(h.gradient_saves, 1);
  // Nothing left to end: no repaint.
  end_touch_and_pick_state(h.state, &h.session, h.services);
  EXPECT_EQ(h.repaints, 1);

  // Cancelling the press ends the session it opened, whether the timer saw
  // it fired (through kind 3) or still pending; the colour stays.
  for (const LongPressPhase phase : {LongPressPhase::fired, LongPressPhase::pending}) {
    SCOPED_TRACE(phase == LongPressPhase::fired ? "fired" : "pending");
    PickHarness c;
    ASSERT_TRUE(c.fire());
    c.state.long_press.phase = phase;
    cancel_touch_long_press(c.state, &c.session, c.services);
    EXPECT_FALSE(c.session.has_value());
    EXPECT_EQ(c.state.long_press.phase, LongPressPhase::empty);
    EXPECT_TRUE(c.state.touch_active);
    EXPECT_EQ(c.applied.size(), 1u);
    EXPECT_EQ(c.repaints, 2);
  }
}

TEST(TouchColorPick, NeighbourhoodClampsAtTheCanvasEdge) {
  const PickImage image = pick_test_canvas();
  const auto corner = sample_pixel_neighbourhood(image, 0, 9);
  ASSERT_TRUE(corner.has_value());
  // The top-left sample is (x - 4, y - 4) clamped: (0, 5); the bottom-right (4, 9).
  EXPECT_EQ(corner->samples[0], 0);
  EXPECT_EQ(corner->samples[1], 5);
  EXPECT_EQ(corner->samples[corner->samples.size() - 4], 4);
  EXPECT_EQ(corner->samples[corner->samples.size() - 3], 9);
  EXPECT_EQ(corner->centre, (std::array<std::uint8_t, 4>{0, 9, 7, 255}));
  EXPECT_FALSE(sample_pixel_neighbourhood(image, 20, 0).has_value());
  EXPECT_FALSE(sample_pixel_neighbourhood(PickImage{}, 0, 0).has_value());
}

TEST(TouchColorPick, PickedColourGoesToTheSelectedStopOrTheCurrentColour) {
  std::vector<settings::ToolGradientStop> stops(2);
  stops[1].use_main = true;
  settings::RgbColor current{1, 1, 1};
  EXPECT_TRUE(apply_touch_picked_color({9, 8, 7}, stops, 1, current));
  EXPECT_EQ(stops[1].color, (settings::RgbColor{9, 8, 7}));
  EXPECT_FALSE(stops[1].use_main);
  EXPECT_EQ(current, (settings::RgbColor{1, 1, 1}));
  // A stale stop index falls back to the current colour.
  EXPECT_FALSE(apply_touch_picked_color({5, 5, 5}, stops, 2, current));
  EXPECT_EQ(current, (settings::RgbColor{5, 5, 5}));
}

}  // namespace
}  // namespace tamsel::app
