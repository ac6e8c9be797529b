#include "render/canvas_presentation.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tamsel::render {

namespace {

// A scissor edge: NaN and negatives become 0, values past the surface its
// side; then a saturating conversion.
std::uint32_t canvas_scissor_edge(float v, std::uint32_t limit) {
  if (!(v > 0.0f)) return 0;
  const float clipped = std::min(v, static_cast<float>(limit));
  return static_cast<std::uint32_t>(std::min(static_cast<double>(clipped), 4294967295.0));
}

double srgb8_channel_to_linear(std::uint32_t byte) {
  const double c = static_cast<double>(byte & 0xFFu) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

std::optional<ScissorRect> canvas_scissor_rect(const std::array<float, 4>& r,
                                               const std::array<std::uint32_t, 2>& surface_size) {
  const std::uint32_t x0 = canvas_scissor_edge(std::ceil(r[0]), surface_size[0]);
  const std::uint32_t y0 = canvas_scissor_edge(std::ceil(r[1]), surface_size[1]);
  const std::uint32_t x1 = canvas_scissor_edge(std::floor(r[0] + r[2]), surface_size[0]);
  const std::uint32_t y1 = canvas_scissor_edge(std::floor(r[1] + r[3]), surface_size[1]);
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return ScissorRect{x0, y0, x1 - x0, y1 - y0};
}

bool is_pointer_blocked_from_canvas(const std::array<float, 4>& r, const CanvasPointerGate& gate, double x, double y) {
  const float px = static_cast<float>(x), py = static_cast<float>(y);
  // Written so that a NaN coordinate counts as outside.
  const bool inside = px >= r[0] && px <= r[0] + r[2] && py >= r[1] && py <= r[1] + r[3];
  if (!inside) return true;
  if (gate.is_screen_point_over_ui(x, y)) return true;
  if (gate.gui_holds_pointer()) return true;
  if (gate.filter_dialog_open()) return true;
  if (gate.modal_dialog_open()) return true;
  return is_over_selection_toolbar(gate.selection_toolbar_rect(), gate.pixels_per_point(), x, y);
}

void update_frame_time_stats(FrameTimeStats& stats, Instant frame_start, Instant now) {
  if (!stats.show_frame_time) return;
  const Duration elapsed = now >= frame_start ? now - frame_start : Duration::zero();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - secs);
  const float ms =
      static_cast<float>((static_cast<double>(secs.count()) + static_cast<double>(nanos.count()) / 1e9) * 1000.0);
  stats.frame_time_average_ms += (ms - stats.frame_time_average_ms) * 0.05f;
  const float decayed = stats.frame_time_worst_ms * 0.98f;
  stats.frame_time_worst_ms = std::isnan(ms) ? decayed : std::max(decayed, ms);
}

LinearColor linear_color_from_srgb8(std::uint32_t packed) {
  return {srgb8_channel_to_linear(packed), srgb8_channel_to_linear(packed >> 8), srgb8_channel_to_linear(packed >> 16),
          1.0};
}

}  // namespace tamsel::render
