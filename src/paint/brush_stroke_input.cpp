#include "paint/brush_stroke_input.h"

#include <algorithm>
#include <cmath>

#include "paint/brush_worker.h"

namespace tamsel::paint {

namespace {
// The viewport size as the view mapping divides by it (at least one pixel).
std::uint32_t stroke_viewport_extent(float v) {
  if (!(v >= 1.0f)) return 1;
  return static_cast<std::uint32_t>(std::min(v, 1.0e9f));
}

float clamp_canvas_coord(double v, std::uint32_t size) {
  if (!(v > 0)) return 0.0f;  // NaN too
  return static_cast<float>(std::min(v, static_cast<double>(size)));
}
}  // namespace

std::array<float, 2> map_pointer_to_canvas(const StrokeViewMapping& m, double x, double y) {
  const auto p = document::view_point_to_canvas(m.view, stroke_viewport_extent(m.viewport_width),
                                                stroke_viewport_extent(m.viewport_height), m.canvas_width,
                                                m.canvas_height, x - m.viewport_x, y - m.viewport_y);
  return {clamp_canvas_coord(p[0], m.canvas_width), clamp_canvas_coord(p[1], m.canvas_height)};
}

StrokeSample stroke_sample_from_pointer(const StrokeViewMapping& m, const platform::CanvasPointerSample& p) {
  const auto c = map_pointer_to_canvas(m, p.x, p.y);
  StrokeSample s;
  s.tilt_x = p.tilt_x;
  s.tilt_y = p.tilt_y;
  s.time = p.time;
  s.x = c[0];
  s.y = c[1];
  s.pressure = p.pressure;
  return s;
}

float stroke_view_zoom(const StrokeViewMapping& m, float fallback) {
  const float z = m.viewport_width * m.view.scale_x / static_cast<float>(m.canvas_width);
  return std::isfinite(z) && z > 0 ? z : fallback;
}

bool BrushStrokeInput::handle(const BrushWorkerHandle& worker, const StrokeViewMapping& mapping,
                              const platform::CanvasPointerSample& sample,
                              const std::function<BeginStroke()>& make_begin) {
  const StrokeSample s = stroke_sample_from_pointer(mapping, sample);
  bool sent = true;
  switch (sample.phase) {
    case platform::PointerPhase::press: {
      BeginStroke begin = make_begin ? make_begin() : BeginStroke{};
      if (!begin.brush) begin.brush = std::make_unique<BrushData>();
      begin.first = s;
      last_zoom_ = stroke_view_zoom(mapping, last_zoom_);
      begin.view_scale = last_zoom_;
      sent = worker.send(std::move(begin));
      active_ = sent;
      break;
    }
    case platform::PointerPhase::move:
      if (active_) sent = worker.send(SampleMsg{s});
      break;
    case platform::PointerPhase::release:
      if (active_) sent = worker.send(EndStroke{s});
      active_ = false;
      break;
  }
  if (!sent) active_ = false;
  return sent;
}

}  // namespace tamsel::paint
