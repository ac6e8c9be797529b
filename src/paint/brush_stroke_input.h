#pragma once
// Pointer samples on their way to the brush worker: the window point mapped
// through the canvas view into canvas pixels, and the stroke messages of the
// raster brush tools (one Begin at the press, a Sample per move while the
// stroke runs, End at the release). Pressure, tilt and time pass unchanged.
//
// Threads: UI thread (the worker handle belongs to it).

#include <array>
#include <cstdint>
#include <functional>

#include "document/geometry_ops.h"
#include "paint/brush_messages.h"
#include "platform/pointer_sample.h"

namespace tamsel::paint {

class BrushWorkerHandle;

// Where the canvas is shown: the view transform, the canvas area of the
// window (physical pixels) and the canvas size.
struct StrokeViewMapping {
  document::CanvasView view;
  float viewport_x = 0, viewport_y = 0;
  float viewport_width = 1, viewport_height = 1;
  std::uint32_t canvas_width = 0, canvas_height = 0;
};

// A window point in canvas pixels, each coordinate clamped to 0..size (the
// size itself included); a point the view cannot map lands on 0.
std::array<float, 2> map_pointer_to_canvas(const StrokeViewMapping& mapping, double x, double y);

// The worker's sample of a pointer sample: canvas position, pressure, tilt, time.
StrokeSample stroke_sample_from_pointer(const StrokeViewMapping& mapping, const platform::CanvasPointerSample& p);

// Screen pixels per canvas pixel, or `fallback` when that is not a positive
// finite number.
float stroke_view_zoom(const StrokeViewMapping& mapping, float fallback);

class BrushStrokeInput {
 public:
  // Sends the message of one sample. A press asks `make_begin` for the
  // stroke's brush and colour and fills in the first sample and the view
  // zoom. Moves and releases outside a stroke are ignored. False when a send
  // failed: the worker has stopped and the stroke is lost.
  bool handle(const BrushWorkerHandle& worker, const StrokeViewMapping& mapping,
              const platform::CanvasPointerSample& sample, const std::function<BeginStroke()>& make_begin);
  bool stroke_active() const { return active_; }

 private:
  bool active_ = false;
  float last_zoom_ = 1.0f;
};

}  // namespace tamsel::paint
