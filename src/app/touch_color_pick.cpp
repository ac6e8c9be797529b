#include "app/touch_color_pick.h"

#include <algorithm>

namespace tamsel::app {

namespace {

void run_touch_pick_repaint(const TouchPickServices& services) {
  if (services.repaint) services.repaint();
}

// Takes the session out; saves the gradient settings when there was one.
bool end_touch_pick_session(std::optional<ColorPickSession>* session, const TouchPickServices& services) {
  if (session == nullptr || !session->has_value()) return false;
  session->reset();
  if (services.save_gradient_settings_if_changed) services.save_gradient_settings_if_changed();
  return true;
}

bool refuse_touch_long_press(TouchPickState& state) {
  state.long_press = TouchLongPress{};
  state.touch_active = !state.touches.empty();
  return false;
}

bool touch_long_press_pick(TouchPickState& state, std::optional<ColorPickSession>* session,
                           const TouchPickServices& services, const TouchPickEvent& event) {
  if (state.pen_active || (services.pen_in_contact && services.pen_in_contact())) return refuse_touch_long_press(state);
  if (session == nullptr) return refuse_touch_long_press(state);
  // A session already open also counts as a pending interaction.
  if (session->has_value() || !services.long_press_allowed || !services.long_press_allowed(event.position)) {
    return refuse_touch_long_press(state);
  }
  const auto pixel = services.canvas_pixel ? services.canvas_pixel(event.position) : std::nullopt;
  if (!pixel) return refuse_touch_long_press(state);
  const auto sampled = services.finish_pending_pixel_work ? services.finish_pending_pixel_work() : std::nullopt;
  if (!sampled) return refuse_touch_long_press(state);
  const auto flattened = services.flattened_image ? services.flattened_image() : std::nullopt;
  if (!flattened) return refuse_touch_long_press(state);
  const auto neighbourhood = sample_pixel_neighbourhood(*flattened, (*pixel)[0], (*pixel)[1]);
  if (!neighbourhood) return refuse_touch_long_press(state);

  const std::uint32_t radius =
      std::min(services.eyedropper_radius ? services.eyedropper_radius() : 0u, kTouchPickMaxRadius);
  // A transparent spot picks nothing and says nothing; the session still opens.
  if (services.average_color_in_area) {
    if (const auto colour = services.average_color_in_area(*sampled, *pixel, radius)) {
      if (services.apply_picked_color) services.apply_picked_color(*colour);
    }
  }
  *session = ColorPickSession{*neighbourhood, event.position, *sampled, *flattened};
  run_touch_pick_repaint(services);
  return true;
}

}  // namespace

std::optional<PixelNeighbourhood> sample_pixel_neighbourhood(const PickImage& image, std::uint32_t x,
                                                             std::uint32_t y) {
  if (!image.pixels || image.width == 0 || image.height == 0) return std::nullopt;
  if (image.pixels->size() != std::size_t{image.width} * image.height * 4) return std::nullopt;
  if (x >= image.width || y >= image.height) return std::nullopt;
  const std::vector<std::uint8_t>& px = *image.pixels;
  PixelNeighbourhood out;
  constexpr std::int64_t kHalf = kPickNeighbourhoodSide / 2;
  std::size_t at = 0;
  for (std::int64_t dy = -kHalf; dy <= kHalf; ++dy) {
    for (std::int64_t dx = -kHalf; dx <= kHalf; ++dx) {
      const auto sx = static_cast<std::size_t>(std::clamp<std::int64_t>(std::int64_t{x} + dx, 0, image.width - 1));
      const auto sy = static_cast<std::size_t>(std::clamp<std::int64_t>(std::int64_t{y} + dy, 0, image.height - 1));
      const std::size_t from = (sy * image.width + sx) * 4;
      std::copy_n(px.begin() + static_cast<std::ptrdiff_t>(from), 4, out.samples.begin() + static_cast<std::ptrdiff_t>(at));
      at += 4;
    }
  }
  const std::size_t centre = (std::size_t{y} * image.width + x) * 4;
  std::copy_n(px.begin() + static_cast<std::ptrdiff_t>(centre), 4, out.centre.begin());
  return out;
}

std::optional<settings::RgbColor> average_pick_color(const PickImage& image, std::uint32_t x, std::uint32_t y,
                                                     std::uint32_t radius) {
  if (!image.pixels || image.pixels->size() != std::size_t{image.width} * image.height * 4) return std::nullopt;
  if (x >= image.width || y >= image.height) return std::nullopt;
  const std::vector<std::uint8_t>& px = *image.pixels;
  const std::int64_t r = radius, cx = x, cy = y;
  std::uint64_t sum[4] = {};
  for (std::int64_t py = std::max<std::int64_t>(cy - r, 0); py <= std::min<std::int64_t>(cy + r, image.height - 1); ++py) {
    for (std::int64_t qx = std::max<std::int64_t>(cx - r, 0); qx <= std::min<std::int64_t>(cx + r, image.width - 1);
         ++qx) {
      if ((qx - cx) * (qx - cx) + (py - cy) * (py - cy) > r * r) continue;
      const std::size_t at = (static_cast<std::size_t>(py) * image.width + static_cast<std::size_t>(qx)) * 4;
      for (int c = 0; c < 4; ++c) sum[c] += px[at + static_cast<std::size_t>(c)];
    }
  }
  if (sum[3] == 0) return std::nullopt;
  const auto channel = [&](int c) {
    return static_cast<std::uint8_t>(std::min<std::uint64_t>((sum[c] * 255 + sum[3] / 2) / sum[3], 255));
  };
  return settings::RgbColor{channel(0), channel(1), channel(2)};
}

bool apply_touch_picked_color(settings::RgbColor picked, std::vector<settings::ToolGradientStop>& stops,
                              std::optional<std::size_t> selected_stop, settings::RgbColor& current) {
  if (selected_stop && *selected_stop < stops.size()) {
    settings::ToolGradientStop& stop = stops[*selected_stop];
    stop.color = picked;
    stop.use_main = false;
    return true;
  }
  current = picked;
  return false;
}

bool touch_color_pick_gesture(TouchPickState& state, std::optional<ColorPickSession>* session,
                              const TouchPickServices& services, const TouchPickEvent& event) {
  switch (event.kind) {
    case kTouchPickLongPress:
      return touch_long_press_pick(state, session, services, event);
    case kTouchPickMoved: {
      if (session == nullptr) return false;
      const bool picked = services.pick_color_at_point && services.pick_color_at_point(event.position);
      if (picked) run_touch_pick_repaint(services);
      return picked;
    }
    case kTouchPickLifted: {
      if (session == nullptr) return false;
      const bool picked = services.pick_color_at_point && services.pick_color_at_point(event.position);
      const bool ended = end_touch_pick_session(session, services);
      if (!picked && !ended) return false;
      run_touch_pick_repaint(services);
      return true;
    }
    case kTouchPickEnded:
      if (!end_touch_pick_session(session, services)) return false;
      run_touch_pick_repaint(services);
      return true;
    default:
      return false;
  }
}

void cancel_touch_long_press(TouchPickState& state, std::optional<ColorPickSession>* session,
                             const TouchPickServices& services) {
  const bool fired = state.long_press.phase == LongPressPhase::fired;
  const std::uint64_t touch = state.long_press.touch_id;
  state.long_press = TouchLongPress{};
  state.touch_active = !state.touches.empty();
  if (fired) {
    (void)touch_color_pick_gesture(state, session, services, {kTouchPickEnded, touch, {}});
    return;
  }
  if (end_touch_pick_session(session, services)) run_touch_pick_repaint(services);
}

void end_touch_and_pick_state(TouchPickState& state, std::optional<ColorPickSession>* session,
                              const TouchPickServices& services) {
  state.long_press = TouchLongPress{};
  state.touches.clear();
  state.touch_active = false;
  if (end_touch_pick_session(session, services)) run_touch_pick_repaint(services);
}

}  // namespace tamsel::app
