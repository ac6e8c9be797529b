#pragma once
// Small routines around the canvas's presentation: the scissor rectangle of
// the canvas draw, whether a pointer position is withheld from the canvas
// tools, the running frame-time figures of the "Show Frame Time" overlay, and
// the sRGB decoding of 8-bit colours into the linear colours the GPU clears
// and draws with.
//
// Threads: UI thread (the frame and the window event handler).

#include <array>
#include <cstdint>
#include <optional>

#include "common/clock.h"
#include "render/canvas_view.h"

namespace tamsel::render {

// Surface pixels.
struct ScissorRect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ScissorRect&, const ScissorRect&) = default;
};

// The viewport rectangle (left, top, width, height) rounded inwards to whole
// pixels and clipped to the surface; none when nothing of it is left, in which
// case the canvas is drawn without a scissor.
std::optional<ScissorRect> canvas_scissor_rect(const std::array<float, 4>& viewport_rect,
                                               const std::array<std::uint32_t, 2>& surface_size);

// What the pointer test asks of the interface around the canvas. Each query is
// made only when the tests before it let the point through.
class CanvasPointerGate {
 public:
  virtual ~CanvasPointerGate() = default;
  // A panel, window or popup of the UI lies over the point (surface pixels).
  virtual bool is_screen_point_over_ui(double x, double y) const = 0;
  // The GUI holds the pointer (a drag or an open popup of its own).
  virtual bool gui_holds_pointer() const = 0;
  virtual bool filter_dialog_open() const = 0;
  // The modal dialog slot (the one that also pauses playback) is occupied.
  virtual bool modal_dialog_open() const = 0;
  // The toolbar rectangle recorded by this frame's UI pass and the GUI's factor.
  virtual std::optional<ToolbarRect> selection_toolbar_rect() const = 0;
  virtual float pixels_per_point() const = 0;
};

// True when the position (surface pixels) must not reach the canvas tools:
// outside the viewport rectangle (its edges count as inside, a NaN is
// outside), over the UI, while the GUI holds the pointer, while a filter or
// modal dialog is open, or over the floating selection toolbar.
bool is_pointer_blocked_from_canvas(const std::array<float, 4>& viewport_rect, const CanvasPointerGate& gate, double x,
                                    double y);

// The figures of the frame-time overlay, in the application state.
struct FrameTimeStats {
  bool show_frame_time = false;
  float frame_time_average_ms = 0.0f;
  float frame_time_worst_ms = 0.0f;
};

// Folds the frame that began at `frame_start` and was presented by `now` into
// the running average (weight 0.05) and the decaying worst (x 0.98 per frame);
// nothing while the overlay is off. A frame that cannot be measured (the clock
// went back) counts as 0 ms.
void update_frame_time_stats(FrameTimeStats& stats, Instant frame_start, Instant now);

// Linear red, green, blue and alpha, as the GPU's clear colour takes them.
using LinearColor = std::array<double, 4>;

// A packed 8-bit colour (red in bits 0-7, green 8-15, blue 16-23) decoded with
// the sRGB curve (threshold 0.04045 inclusive in the linear part, divisor
// 12.92, exponent 2.4); alpha is 1.
LinearColor linear_color_from_srgb8(std::uint32_t packed);

}  // namespace tamsel::render
