#include "platform/mouse_pointer.h"

#include <SDL.h>

#include "common/clock.h"

namespace tamsel::platform {

std::optional<PointerSample> mouse_button_sample(MousePenState& state, MouseButton button, bool pressed) {
  if (button != MouseButton::left) return std::nullopt;
  state.button_down = pressed;
  PointerSample s;
  s.x = state.last_x;
  s.y = state.last_y;
  s.time = seconds_since_start();
  s.pressure = pressed ? 1.0f : 0.0f;
  s.phase = pressed ? PointerPhase::press : PointerPhase::release;
  return s;
}

std::optional<PointerSample> mouse_move_sample(MousePenState& state, double x, double y) {
  state.last_x = x;
  state.last_y = y;
  if (!state.button_down) return std::nullopt;
  PointerSample s;
  s.x = x;
  s.y = y;
  s.time = seconds_since_start();
  s.pressure = 1.0f;
  s.phase = PointerPhase::move;
  return s;
}

namespace {
std::uint32_t monitor_extent(int v) { return v > 0 ? static_cast<std::uint32_t>(v) : 0; }
}  // namespace

MonitorArea monitor_rect_and_work_area(int display_index) {
  MonitorArea a;
  SDL_Rect r{};
  if (SDL_GetDisplayBounds(display_index, &r) == 0) {
    a.x = r.x;
    a.y = r.y;
    a.width = monitor_extent(r.w);
    a.height = monitor_extent(r.h);
  }
  a.work_x = a.x;
  a.work_y = a.y;
  a.work_width = a.width;
  a.work_height = a.height;
  SDL_Rect u{};
  if (SDL_GetDisplayUsableBounds(display_index, &u) == 0 && u.w > 0 && u.h > 0) {
    a.work_x = u.x;
    a.work_y = u.y;
    a.work_width = static_cast<std::uint32_t>(u.w);
    a.work_height = static_cast<std::uint32_t>(u.h);
  }
  return a;
}

}  // namespace tamsel::platform
