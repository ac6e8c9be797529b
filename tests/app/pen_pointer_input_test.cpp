#include "app/pen_pointer_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "paint/brush_stroke_input.h"
#include "paint/brush_worker.h"
#include "support/fake_pen_input.h"

namespace tamsel::app {
namespace {

using platform::PenSample;
using platform::PointerPhase;

// The application as the pen routing sees it: a 400x300 canvas area at
// (100, 50) with a panel over x < 150 and a selection toolbar at (300, 60).
class FakePenHost : public PenInputHost {
 public:
  CanvasViewportRect canvas_viewport() const override { return {100, 50, 400, 300}; }
  bool is_screen_point_over_ui(double x, double) const override { return x < 150; }
  bool any_popup_open() const override { return popup; }
  bool filter_dialog_open() const override { return false; }
  bool layer_effects_editor_open() const override { return false; }
  bool is_over_selection_toolbar(double x, double y) const override {
    return std::abs(x - 300) < 10 && std::abs(y - 60) < 10;
  }
  float pixels_per_point() const override { return 2.0f; }
  const paint::PressureCurve& default_pressure_curve() const override { return default_curve; }
  std::span<const DevicePressureCurve> device_pressure_curves() const override { return profiles; }
  CanvasHover& canvas_hover() override { return hover; }
  void update_pointer_hover(double x, double y) override { hover.current = {x, y}; }
  void push_gui_event(const GuiPointerEvent& e) override { gui.push_back(e); }
  void dispatch_tool_press(const platform::CanvasPointerSample& s) override { tool.push_back(s); }
  void request_main_redraw() override { ++redraws; }

  bool popup = false;
  paint::PressureCurve default_curve = paint::PressureCurve::make_gamma(1.0f);
  std::vector<DevicePressureCurve> profiles;
  CanvasHover hover;
  std::vector<GuiPointerEvent> gui;
  std::vector<platform::CanvasPointerSample> tool;
  int redraws = 0;
};

PenSample pen_at(double x, double y, PointerPhase phase, float pressure = 0.5f, std::uint16_t device = 0) {
  PenSample s;
  s.x = x;
  s.y = y;
  s.phase = phase;
  s.pressure = pressure;
  s.device = device;
  return s;
}

// A contact keeps the destination of its press to its release, whichever way
// it is dragged.
TEST(PenPointerInput, ContactStaysWithWhereItBegan) {
  FakePenHost host;
  PenInputState st;
  // Down on the panel, dragged onto the canvas: the GUI gets the whole drag.
  handle_pointer_input(st, host, pen_at(120, 100, PointerPhase::press));
  handle_pointer_input(st, host, pen_at(300, 200, PointerPhase::move));
  handle_pointer_input(st, host, pen_at(310, 210, PointerPhase::release));
  using K = GuiPointerEvent::Kind;
  const std::vector<GuiPointerEvent> gui{
      {K::moved, 60, 50}, {K::pressed, 60, 50}, {K::moved, 150, 100}, {K::released, 155, 105}, {K::gone, 155, 105}};
  EXPECT_EQ(host.gui, gui) << "positions in points (2 pixels per point)";
  EXPECT_TRUE(host.tool.empty()) << "no stroke starts";
  EXPECT_FALSE(st.pen_contact_to_gui);

  // Down on the canvas, dragged over the panel: every sample reaches the tool.
  host.gui.clear();
  handle_pointer_input(st, host, pen_at(300, 200, PointerPhase::press));
  handle_pointer_input(st, host, pen_at(120, 100, PointerPhase::move));
  handle_pointer_input(st, host, pen_at(110, 100, PointerPhase::release, 0.0f));
  ASSERT_EQ(host.tool.size(), 3u);
  EXPECT_EQ(host.tool[1].x, 120);
  EXPECT_EQ(host.tool[2].phase, PointerPhase::release);
  EXPECT_TRUE(host.gui.empty());

  // A popup takes a press anywhere.
  host.popup = true;
  handle_pointer_input(st, host, pen_at(300, 200, PointerPhase::press));
  EXPECT_TRUE(st.pen_contact_to_gui);
}

TEST(PenPointerInput, HoverOffTheCanvasClearsTheCursorWithOneRedrawOnlyWhenShown) {
  FakePenHost host;
  PenInputState st;
  PenSample hover = pen_at(300, 200, PointerPhase::move);
  hover.hover = true;
  handle_pointer_input(st, host, hover);
  ASSERT_TRUE(host.hover.current);
  host.hover.brush_cursor = std::array<double, 2>{300, 200};
  hover.x = 302;
  hover.y = 61;  // over the selection toolbar
  handle_pointer_input(st, host, hover);
  EXPECT_FALSE(host.hover.current);
  EXPECT_FALSE(host.hover.brush_cursor);
  EXPECT_EQ(host.redraws, 1);
  handle_pointer_input(st, host, hover);
  EXPECT_EQ(host.redraws, 1) << "nothing shown, nothing to redraw";
  EXPECT_TRUE(host.tool.empty());
}

TEST(PenPointerInput, PressureCurvesByDevice) {
  using paint::PressureCurve;
  struct Case {
    const char* what;
    PressureCurve curve;
    float in, out;
  };
  const Case cases[] = {
      {"gamma 1 leaves it", PressureCurve::make_gamma(1.0f), 0.3f, 0.3f},
      {"gamma 10 acts as 4", PressureCurve::make_gamma(10.0f), 0.5f, 0.0625f},
      {"gamma 0.1 acts as 0.25", PressureCurve::make_gamma(0.1f), 0.0625f, 0.5f},
      {"a release passes unchanged", PressureCurve::make_gamma(2.0f), 0.0f, 0.0f},
      {"a gamma that is not finite leaves it", PressureCurve::make_gamma(NAN), 0.3f, 0.3f},
      {"points interpolate", PressureCurve::make_points({{0, 0}, {1, 1}}), 0.25f, 0.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(apply_pen_pressure_curve(c.curve, c.in), c.out);
  }
  FakePenHost host;
  host.default_curve = PressureCurve::make_gamma(2.0f);
  host.profiles.push_back({"Profiled Pen", PressureCurve::make_gamma(0.5f)});
  const std::uint16_t profiled = platform::pointer_device_number("Profiled Pen");
  const std::uint16_t other = platform::pointer_device_number("Other Pen");
  PenInputState st;
  handle_pointer_input(st, host, pen_at(300, 200, PointerPhase::press, 0.25f, profiled));
  handle_pointer_input(st, host, pen_at(300, 200, PointerPhase::move, 0.25f, other));
  handle_pointer_input(st, host, pen_at(300, 200, PointerPhase::move, 0.25f, 0));
  ASSERT_EQ(host.tool.size(), 3u);
  EXPECT_FLOAT_EQ(host.tool[0].pressure, 0.5f) << "the device's own profile";
  EXPECT_FLOAT_EQ(host.tool[1].pressure, 0.0625f) << "no profile: the default curve";
  EXPECT_FLOAT_EQ(host.tool[2].pressure, 0.0625f) << "unknown device: the default curve";
  EXPECT_EQ(st.last_pen_device, other) << "device 0 does not replace the last known one";
}

// Recording starts at the press and skips the release; the 4,001st pressure
// of a device is not recorded; another device starts the list again with its
// own curve.
TEST(PenPointerInput, CalibrationRecordsRawCanvasPressures) {
  FakePenHost host;
  host.profiles.push_back({"Calibrated Pen", paint::PressureCurve::make_gamma(3.0f)});
  const std::uint16_t a = platform::pointer_device_number("Calibrated Pen");
  const std::uint16_t b = platform::pointer_device_number("Second Pen");
  PenInputState st;
  st.calibration.emplace();
  st.calibration->device = a;
  handle_pointer_input(st, host, pen_at(300, 200, PointerPhase::press, 0.4f, a));
  handle_pointer_input(st, host, pen_at(300, 200, PointerPhase::move, 1.5f, a));
  handle_pointer_input(st, host, pen_at(300, 200, PointerPhase::move, 0.0f, a));
  handle_pointer_input(st, host, pen_at(300, 200, PointerPhase::release, 0.7f, a));
  EXPECT_EQ(st.calibration->pressures, (std::vector<float>{0.4f, 1.0f})) << "raw, capped at 1, no zero or release";
  EXPECT_FLOAT_EQ(host.tool[0].pressure, std::pow(0.4f, 3.0f)) << "the tool still gets the curve";

  st.calibration->pressures.assign(kMaxCalibrationPressures - 2, 0.5f);
  const int redraws = host.redraws;
  for (int i = 0; i < 3; ++i) handle_pointer_input(st, host, pen_at(300, 200, PointerPhase::move, 0.6f, a));
  EXPECT_EQ(st.calibration->pressures.size(), kMaxCalibrationPressures);
  EXPECT_EQ(host.redraws, redraws + 2) << "a full list asks for no redraw";

  handle_pointer_input(st, host, pen_at(300, 200, PointerPhase::move, 0.2f, b));
  EXPECT_EQ(st.calibration->device, b);
  EXPECT_EQ(st.calibration->pressures, std::vector<float>{0.2f});
  EXPECT_EQ(st.calibration->curve, paint::PressureCurve::make_gamma(1.0f)) << "the default curve of the new device";

  st.pen_contact_to_gui = true;  // a GUI contact records nothing
  handle_pointer_input(st, host, pen_at(120, 100, PointerPhase::move, 0.3f, b));
  EXPECT_EQ(st.calibration->pressures.size(), 1u);
}

// Fake pen samples through the handler's path into a real brush worker: the
// worker records the samples it received, in order, with the canvas position
// under the view, the pressure after the device's curve, the tilt and the time.
TEST(PenPointerInput, PenSamplesReachTheBrushWorkerInOrderWithTheirMapping) {
  auto worker = paint::spawn_brush_worker(256, 256);
  ASSERT_TRUE(worker.ok());
  paint::StrokeViewMapping mapping;
  mapping.viewport_x = 100;
  mapping.viewport_y = 50;
  mapping.viewport_width = 400;
  mapping.viewport_height = 300;
  mapping.canvas_width = 256;
  mapping.canvas_height = 256;
  mapping.view.scale_x = 256.0f / 400.0f;  // the canvas shown 1:1 in the middle of the area
  mapping.view.scale_y = 256.0f / 300.0f;

  struct Feed final : FakePenHost {
    paint::BrushStrokeInput input;
    paint::BrushWorkerHandle* worker = nullptr;
    paint::StrokeViewMapping* mapping = nullptr;
    void dispatch_tool_press(const platform::CanvasPointerSample& s) override {
      input.handle(*worker, *mapping, s, [] {
        paint::BeginStroke b;
        b.brush = std::make_unique<paint::BrushData>();
        b.brush->size = 6;
        b.brush->stabilizer = 0;  // the worker records the samples as they came
        b.record_samples = true;
        return b;
      });
    }
  } feed;
  feed.default_curve = paint::PressureCurve::make_gamma(2.0f);
  feed.worker = &worker.value();
  feed.mapping = &mapping;

  testing::FakePenInputSource source;
  const double t0 = 12.5;
  for (int i = 0; i < 6; ++i) {
    PenSample s = pen_at(200.0 + 10 * i, 100.0 + 5 * i,
                         i == 0 ? PointerPhase::press : i == 5 ? PointerPhase::release : PointerPhase::move,
                         i == 5 ? 0.0f : 0.2f + 0.1f * i);
    s.tilt_x = -10.0f + i;
    s.tilt_y = 20.0f - i;
    s.time = t0 + 0.008 * i;
    source.push(s);
  }
  PenInputState st;
  const auto samples = source.take_pen_samples();
  for (const auto& s : samples) handle_pointer_input(st, feed, s);
  EXPECT_FALSE(feed.input.stroke_active());

  std::optional<paint::StrokeEnd> end;
  const Instant deadline = MonotonicClock::now() + std::chrono::seconds(10);
  while (!end) {
    auto r = worker.value().recv_until(deadline);
    ASSERT_TRUE(r.has_value()) << "the worker ended the stroke";
    if (auto* e = std::get_if<paint::StrokeEnd>(&*r.value)) end = std::move(*e);
  }
  ASSERT_TRUE(end->samples);
  const auto& got = *end->samples;
  ASSERT_EQ(got.size(), samples.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    // Window (200 + 10i, 100 + 5i) is (100 + 10i, 50 + 5i) in the area, whose
    // centre (200, 150) is the canvas centre (128, 128).
    EXPECT_NEAR(got[i].x, 28 + 10 * i, 1e-3);
    EXPECT_NEAR(got[i].y, 28 + 5 * i, 1e-3);
    EXPECT_FLOAT_EQ(got[i].pressure, std::pow(samples[i].pressure, 2.0f));
    EXPECT_EQ(got[i].tilt_x, samples[i].tilt_x);
    EXPECT_EQ(got[i].tilt_y, samples[i].tilt_y);
    EXPECT_DOUBLE_EQ(got[i].time, samples[i].time);
  }
}

}  // namespace
}  // namespace tamsel::app
