// Touch input through the handler: synthetic finger events change the canvas
// view, a resting finger picks the colour under it, a finger that lands on
// the GUI is the GUI's pointer, and interruptions end touches and picks.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/startup_graphics.h"
#include "handler_test_support.h"
#include "render/view_fit.h"
#include "support/fake_pen_input.h"

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;
using Kind = GuiPointerEvent::Kind;

constexpr Instant kTouchT0 = Instant{} + 3600s;
constexpr std::uint32_t kTouchWindow = 9;
constexpr std::uint32_t kTouchCanvasW = 200, kTouchCanvasH = 100;

class TouchLoop final : public platform::LoopControl {
 public:
  void set_wait() override {}
  void set_wait_until(Instant) override {}
  void exit(int) override {}
};

class TouchWindow final : public HandlerWindow {
 public:
  int redraw_requests = 0;
  std::uint32_t id() const override { return kTouchWindow; }
  void request_redraw() override { ++redraw_requests; }
  void raise() override {}
  bool has_focus() const override { return true; }
  void request_attention() override {}
};

// The canvas's left half is red, the right half transparent (premultiplied).
PickImage half_red_canvas() {
  auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t{kTouchCanvasW} * kTouchCanvasH * 4, 0);
  for (std::uint32_t y = 0; y < kTouchCanvasH; ++y) {
    for (std::uint32_t x = 0; x < kTouchCanvasW / 2; ++x) {
      const std::size_t at = (std::size_t{y} * kTouchCanvasW + x) * 4;
      (*pixels)[at] = 200;
      (*pixels)[at + 3] = 255;
    }
  }
  return {pixels, kTouchCanvasW, kTouchCanvasH};
}

class TouchServices final : public HandlerServices {
 public:
  struct Zoom {
    double factor, x, y;
  };
  std::vector<Zoom> zooms;
  std::vector<GuiPointerEvent> gui;
  PickImage image = half_red_canvas();
  void zoom_view_at_point(AppState&, double factor, double x, double y) override { zooms.push_back({factor, x, y}); }
  void gui_pointer_event(AppState&, const GuiPointerEvent& e) override { gui.push_back(e); }
  std::optional<EyedropperSample> finish_pending_pixel_work(AppState&) override {
    return EyedropperSample{image, true};
  }
  std::optional<PickImage> flattened_canvas_image(AppState&) override { return image; }
  std::optional<std::size_t> editing_stop;
  std::optional<std::size_t> selected_gradient_stop(const AppState&) const override { return editing_stop; }
};

// A 1000 x 800 window with the document's canvas shown in its canvas area.
void prepare_touch_canvas(AppState& app) {
  app.canvas.placement = render::initial_canvas_view(1000, 800, 1.0);
  app.canvas.view = initial_view_transform(app.canvas.placement);
  const auto& p = app.canvas.placement;
  app.canvas.canvas_view_rect = {p.area_x, p.area_y, p.area_width, p.area_height};
  app.documents.document_open = true;
  app.documents.canvas_width = kTouchCanvasW;
  app.documents.canvas_height = kTouchCanvasH;
  app.brush.main_color = {1, 2, 3};
}

class TouchInputTest : public ::testing::Test {
 public:
  // Public: the case tables' steps drive the fixture.
  void SetUp() override {
    handler_ = testing_support::make_handed_over_handler(clock_, services_, window_, prepare_touch_canvas);
  }
  AppState& app() { return *handler_->state(); }
  void touch(std::uint64_t id, platform::TouchPhase phase, double x, double y) {
    platform::WindowEvent e(kTouchWindow, platform::WindowEventKind::touch);
    e.touch = {id, 1, phase};
    e.x = x;
    e.y = y;
    handler_->handle_window_event(loop_, e);
  }
  void event(platform::WindowEventKind kind) { handler_->handle_window_event(loop_, {kTouchWindow, kind}); }
  // The window point over the middle of canvas pixel (x, y), where the
  // window draws it.
  std::array<double, 2> over_pixel(double x, double y) {
    const auto& r = app().canvas.canvas_view_rect;
    const auto p = document::canvas_point_to_view(app().canvas.view, render::view_viewport_side(r[2]),
                                                  render::view_viewport_side(r[3]), kTouchCanvasW, kTouchCanvasH,
                                                  x + 0.5, y + 0.5);
    return {p[0] + r[0], p[1] + r[1]};
  }
  void rest_until_long_press() {
    clock_.advance(kTouchLongPressDelay);
    handler_->run_new_events_timers(loop_);
  }
  bool main_color_is(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return app().brush.main_color == paint::MainColor{r, g, b};
  }

  ManualClock clock_{kTouchT0};
  TouchLoop loop_;
  std::shared_ptr<TouchWindow> window_ = std::make_shared<TouchWindow>();
  std::shared_ptr<TouchServices> services_ = std::make_shared<TouchServices>();
  std::unique_ptr<AppHandler> handler_;
};

using platform::TouchPhase;

TEST_F(TouchInputTest, TwoFingersPanZoomAndTurnTheView) {
  const float pan_before = app().canvas.view.pan_x;
  touch(1, TouchPhase::started, 400, 400);
  touch(2, TouchPhase::started, 500, 400);
  ASSERT_TRUE(handler_->touch_gestures().applies_to_canvas());
  // Both right by 10 (one after the other): the canvas follows them by 10
  // window pixels (the pan is in units of half the canvas viewport), and the
  // two zooms of the steps cancel out.
  touch(1, TouchPhase::moved, 410, 400);
  touch(2, TouchPhase::moved, 510, 400);
  const float half_viewport = app().canvas.canvas_view_rect[2] / 2.0f;
  EXPECT_NEAR((app().canvas.view.pan_x - pan_before) * half_viewport, 10.0f, 1e-3);
  ASSERT_EQ(services_->zooms.size(), 2u);
  EXPECT_NEAR(services_->zooms[0].factor * services_->zooms[1].factor, 1.0, 1e-5);
  // A spread of 0.4 % is below the threshold and zooms nothing.
  touch(2, TouchPhase::moved, 510.4, 400);
  EXPECT_EQ(services_->zooms.size(), 2u);
  // Spreading from 100 to 110 pixels zooms by 1.1 about the midpoint.
  touch(2, TouchPhase::moved, 520, 400);
  ASSERT_EQ(services_->zooms.size(), 3u);
  EXPECT_NEAR(services_->zooms[2].factor, 1.1, 1e-4);
  EXPECT_NEAR(services_->zooms[2].x, 465, 1e-3);
  // Twisting turns the view by half the angle, the other way.
  app().canvas.view.rotation = 0.5f;
  const float r = 110.0f;
  touch(2, TouchPhase::moved, 410 + r * std::cos(0.06), 400 + r * std::sin(0.06));
  EXPECT_NEAR(app().canvas.view.rotation, 0.47f, 1e-4);
  EXPECT_GT(window_->redraw_requests, 0);
}

// The decision is taken when the second finger lands: one outside the canvas
// keeps the whole gesture off the view, even after it moves onto the canvas.
TEST_F(TouchInputTest, GestureWithAFingerOffTheCanvasNeverMovesTheView) {
  const document::CanvasView before = app().canvas.view;
  touch(1, TouchPhase::started, 400, 400);
  touch(2, TouchPhase::started, 5, 5);  // left of the canvas area
  EXPECT_FALSE(handler_->touch_gestures().applies_to_canvas());
  EXPECT_FALSE(handler_->gui_touch()) << "a second finger is never the GUI's pointer";
  touch(2, TouchPhase::moved, 600, 400);
  touch(2, TouchPhase::moved, 700, 450);
  EXPECT_EQ(app().canvas.view.pan_x, before.pan_x);
  EXPECT_EQ(app().canvas.view.rotation, before.rotation);
  EXPECT_TRUE(services_->zooms.empty());
}

TEST_F(TouchInputTest, LoneFingerOnTheGuiIsItsPointerToTheEnd) {
  touch(4, TouchPhase::started, 5, 5);
  touch(4, TouchPhase::moved, 400, 400);  // dragged onto the canvas: still the GUI's
  touch(4, TouchPhase::ended, 400, 400);
  const std::vector<GuiPointerEvent> expected{
      {Kind::moved, 5, 5}, {Kind::pressed, 5, 5}, {Kind::moved, 400, 400}, {Kind::released, 400, 400},
      {Kind::gone, 400, 400}};
  EXPECT_EQ(services_->gui, expected);
  EXPECT_FALSE(handler_->gui_touch());
  EXPECT_EQ(handler_->touch_pick().long_press.phase, LongPressPhase::empty);
  rest_until_long_press();
  EXPECT_FALSE(app().color_pick);
}

TEST_F(TouchInputTest, RestingFingerPicksAndKeepsPickingUntilItLifts) {
  const auto red = over_pixel(20, 50);
  touch(1, TouchPhase::started, red[0], red[1]);
  clock_.advance(kTouchLongPressDelay - 1ms);
  handler_->run_new_events_timers(loop_);
  EXPECT_FALSE(app().color_pick) << "fired before the long-press time";
  rest_until_long_press();
  ASSERT_TRUE(app().color_pick);
  EXPECT_TRUE(main_color_is(200, 0, 0));
  EXPECT_EQ(app().color_pick->neighbourhood.centre[0], 200);

  // Moving over the transparent half picks nothing; the colour stays.
  app().brush.main_color = {9, 9, 9};
  const auto clear = over_pixel(180, 50);
  touch(1, TouchPhase::moved, clear[0], clear[1]);
  EXPECT_TRUE(main_color_is(9, 9, 9));
  touch(1, TouchPhase::moved, red[0], red[1]);
  EXPECT_TRUE(main_color_is(200, 0, 0));
  touch(1, TouchPhase::ended, red[0], red[1]);
  EXPECT_FALSE(app().color_pick);
  EXPECT_FALSE(handler_->touch_pick().touch_active);
}

// A gradient stop being edited takes the colour instead of the current colour.
TEST_F(TouchInputTest, PickIntoTheSelectedGradientStop) {
  services_->editing_stop = 1;
  app().settings.settings.tool_gradient = settings::ToolGradient{{{0, {}, 255, true}, {1, {}, 255, true}}};
  const auto red = over_pixel(20, 50);
  touch(1, TouchPhase::started, red[0], red[1]);
  rest_until_long_press();
  ASSERT_TRUE(app().color_pick);
  const auto& stop = app().settings.settings.tool_gradient->stops[1];
  EXPECT_EQ(stop.color, (settings::RgbColor{200, 0, 0}));
  EXPECT_FALSE(stop.use_main);
  EXPECT_TRUE(main_color_is(1, 2, 3));
  // The changed gradient is saved when the pick ends.
  EXPECT_FALSE(app().settings.dirty);
  touch(1, TouchPhase::ended, red[0], red[1]);
  EXPECT_TRUE(app().settings.dirty);
}

// What cancels a pending long press: afterwards the deadline passes without a pick.
TEST_F(TouchInputTest, PendingLongPressCancellations) {
  struct Case {
    const char* name;
    std::function<void(TouchInputTest&)> act;
  };
  const Case cases[] = {
      {"a second finger lands", [](TouchInputTest& t) { t.touch(2, TouchPhase::started, 600, 400); }},
      {"the finger strays 9 px", [](TouchInputTest& t) {
         const auto p = t.over_pixel(20, 50);
         t.touch(1, TouchPhase::moved, p[0] + 9, p[1]);
       }},
      {"a mouse press", [](TouchInputTest& t) {
         platform::WindowEvent e(kTouchWindow, platform::WindowEventKind::mouse_input);
         e.pressed = true;
         t.handler_->handle_window_event(t.loop_, e);
       }},
      {"focus lost", [](TouchInputTest& t) { t.event(platform::WindowEventKind::unfocused); }},
      {"a filter dialog opens", [](TouchInputTest& t) { t.app().shell.open_filter_dialog = 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const auto red = over_pixel(20, 50);
    touch(1, TouchPhase::started, red[0], red[1]);
    c.act(*this);
    rest_until_long_press();
    EXPECT_FALSE(app().color_pick);
    EXPECT_TRUE(main_color_is(1, 2, 3));
    EXPECT_EQ(handler_->touch_pick().long_press.phase, LongPressPhase::empty);
  }
  // A drift within 8 pixels keeps it.
  SetUp();
  const auto red = over_pixel(20, 50);
  touch(1, TouchPhase::started, red[0], red[1]);
  touch(1, TouchPhase::moved, red[0] + 5, red[1] + 5);
  rest_until_long_press();
  EXPECT_TRUE(app().color_pick);
}

// Once a pick is open, each interruption ends it with a repaint and leaves
// the picked colour alone.
TEST_F(TouchInputTest, InterruptionsEndAnOpenPick) {
  struct Case {
    const char* name;
    std::function<void(TouchInputTest&)> act;
    bool repaints = true;
  };
  const Case cases[] = {
      {"a second finger lands", [](TouchInputTest& t) { t.touch(2, TouchPhase::started, 600, 400); }},
      {"focus lost", [](TouchInputTest& t) { t.event(platform::WindowEventKind::unfocused); }},
      {"resized", [](TouchInputTest& t) { t.event(platform::WindowEventKind::resized); }},
      // (A suspended window is redrawn when it comes back.)
      {"suspended", [](TouchInputTest& t) { t.handler_->handle_suspended(t.loop_); }, false},
      {"the touch is cancelled", [](TouchInputTest& t) { t.touch(1, TouchPhase::cancelled, 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const auto red = over_pixel(20, 50);
    touch(1, TouchPhase::started, red[0], red[1]);
    rest_until_long_press();
    ASSERT_TRUE(app().color_pick);
    answer_redraw(handler_->main_redraw());
    const int before = window_->redraw_requests;
    c.act(*this);
    EXPECT_FALSE(app().color_pick);
    EXPECT_TRUE(main_color_is(200, 0, 0));
    if (c.repaints) {
      EXPECT_GT(window_->redraw_requests, before);
    }
    // The finger moving on afterwards picks nothing more.
    app().brush.main_color = {7, 7, 7};
    touch(1, TouchPhase::moved, red[0] + 1, red[1]);
    EXPECT_TRUE(main_color_is(7, 7, 7));
  }
}

TEST_F(TouchInputTest, QuitIgnoresCanvasTouches) {
  app().quit.request.emplace();
  app().quit.request->hold_deadline = kTouchT0 + 10s;
  touch(1, TouchPhase::started, 400, 400);
  touch(2, TouchPhase::started, 500, 400);
  touch(2, TouchPhase::moved, 520, 400);
  EXPECT_TRUE(services_->zooms.empty());
  EXPECT_EQ(handler_->touch_gestures().touch_count(), 0u);
  EXPECT_EQ(handler_->touch_pick().long_press.phase, LongPressPhase::empty);

  // A quit under way without a hold: the canvas takes no touch either.
  SetUp();
  app().quit.request.emplace();
  touch(1, TouchPhase::started, 400, 400);
  touch(2, TouchPhase::started, 500, 400);
  touch(2, TouchPhase::moved, 520, 400);
  EXPECT_TRUE(services_->zooms.empty());
  rest_until_long_press();
  EXPECT_FALSE(app().color_pick);
}

// The pen touching down takes over from a finger resting on the canvas.
TEST_F(TouchInputTest, PenContactCancelsThePendingLongPress) {
  auto pen = std::make_shared<testing::FakePenInputSource>();
  handler_ = testing_support::make_handed_over_handler(clock_, services_, window_, prepare_touch_canvas, pen);
  const auto red = over_pixel(20, 50);
  touch(1, TouchPhase::started, red[0], red[1]);
  platform::PenSample press;
  press.x = 600;
  press.y = 400;
  press.phase = platform::PointerPhase::press;
  pen->push(press);
  handler_->handle_about_to_wait(loop_);
  EXPECT_EQ(handler_->touch_pick().long_press.phase, LongPressPhase::empty);
  rest_until_long_press();
  EXPECT_FALSE(app().color_pick);
}

TEST(TouchPickAverage, CoverageWeightedDiscClippedToTheImage) {
  // Premultiplied: an opaque red pixel beside a half-covered blue one.
  auto px = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{
      255, 0, 0, 255, 0, 0, 128, 128, 0, 0, 0, 0, 0, 0, 0, 0});
  const PickImage img{px, 2, 2};
  EXPECT_EQ(average_pick_color(img, 0, 0, 0), (settings::RgbColor{255, 0, 0}));
  // Radius 1 reaches the blue pixel and the transparent one below, not the diagonal.
  EXPECT_EQ(average_pick_color(img, 0, 0, 1), (settings::RgbColor{170, 0, 85}));
  EXPECT_FALSE(average_pick_color(img, 1, 1, 0)) << "a transparent spot picks nothing";
  EXPECT_FALSE(average_pick_color(img, 2, 0, 5));
  EXPECT_FALSE(average_pick_color(PickImage{px, 3, 2}, 0, 0, 1)) << "a mis-sized image";
}

}  // namespace
}  // namespace tamsel::app
