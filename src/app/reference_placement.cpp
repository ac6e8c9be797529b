#include "app/reference_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamsel::app {

namespace {

std::int32_t saturate_placement_i32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Rounded and saturated to the signed 32-bit range; NaN gives 0.
std::int32_t round_placement_coordinate(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

// Left and top inclusive, right and bottom exclusive; an empty rectangle holds nothing.
bool placement_rect_contains(const ScreenRect& r, std::int64_t x, std::int64_t y) {
  if (r.width == 0 || r.height == 0) return false;
  return x >= r.x && y >= r.y && x < std::int64_t{r.x} + r.width && y < std::int64_t{r.y} + r.height;
}

// A start coordinate clamped so `size` fits inside [start, start + max(extent, 1)).
std::int32_t clamp_into_work_area(std::int32_t value, std::int32_t start, std::uint32_t extent, std::uint32_t size) {
  const std::int64_t low = start;
  const std::int64_t high = std::max(low, std::int64_t{start} + std::max<std::uint32_t>(extent, 1) - size);
  return saturate_placement_i32(std::clamp<std::int64_t>(value, low, high));
}

}  // namespace

ReferenceRequestKind reference_request_kind(std::uint32_t tag) {
  switch (tag) {
    case 0:
      return ReferenceRequestKind::open;
    case 1:
      return ReferenceRequestKind::open_at_pointer;
    case 2:
      return ReferenceRequestKind::bring_to_front;
    default:
      return ReferenceRequestKind::close;
  }
}

ReferencePlacement place_reference_window(const ReferenceWindowRequest& request,
                                          std::array<std::int32_t, 2> main_client_origin, float main_pixels_per_point,
                                          const std::optional<settings::ReferencePopoutGeometry>& saved,
                                          std::span<const MonitorArea> monitors,
                                          const std::optional<ScreenRect>& primary_work_area) {
  ReferencePlacement out;
  const ReferenceRequestKind kind = reference_request_kind(request.tag);
  if (kind == ReferenceRequestKind::open_at_pointer) {
    const double ppp = main_pixels_per_point;
    out.position = std::array<std::int32_t, 2>{
        round_placement_coordinate(static_cast<double>(main_client_origin[0]) + double{request.x} * ppp - 60.0),
        round_placement_coordinate(static_cast<double>(main_client_origin[1]) + double{request.y} * ppp - 20.0)};
    if (saved) out.outer_size = std::array<std::uint32_t, 2>{std::max(saved->width, 1u), std::max(saved->height, 1u)};
    return out;
  }
  if (kind != ReferenceRequestKind::open || !saved) return out;

  const std::int64_t cx = std::int64_t{saved->x} + saved->width / 2;
  const std::int64_t cy = std::int64_t{saved->y} + saved->height / 2;
  for (const MonitorArea& monitor : monitors) {
    if (!placement_rect_contains(monitor.bounds, cx, cy)) continue;
    const ScreenRect& work = monitor.work_area;
    const std::uint32_t width = std::min(std::max(saved->width, 1u), std::max(work.width, 1u));
    const std::uint32_t height = std::min(std::max(saved->height, 1u), std::max(work.height, 1u));
    out.outer_size = std::array<std::uint32_t, 2>{width, height};
    out.position = std::array<std::int32_t, 2>{clamp_into_work_area(saved->x, work.x, work.width, width),
                                               clamp_into_work_area(saved->y, work.y, work.height, height)};
    return out;
  }
  if (!primary_work_area) return out;
  const ScreenRect& work = *primary_work_area;
  const std::uint32_t width = std::min(std::max(work.width, 1u), kReferenceDefaultWidth);
  const std::uint32_t height = std::min(std::max(work.height, 1u), kReferenceDefaultHeight);
  out.outer_size = std::array<std::uint32_t, 2>{width, height};
  // Integer division rounds toward zero, as the centring asks.
  out.position = std::array<std::int32_t, 2>{
      saturate_placement_i32(std::int64_t{work.x} + (std::int64_t{work.width} - width) / 2),
      saturate_placement_i32(std::int64_t{work.y} + (std::int64_t{work.height} - height) / 2)};
  return out;
}

std::array<std::uint32_t, 2> reference_inner_size_for_outer(std::array<std::uint32_t, 2> outer,
                                                            std::array<std::uint32_t, 2> window_inner,
                                                            std::array<std::uint32_t, 2> window_outer) {
  std::array<std::uint32_t, 2> out{};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::uint32_t frame = window_outer[i] > window_inner[i] ? window_outer[i] - window_inner[i] : 0;
    out[i] = outer[i] > frame ? std::max(outer[i] - frame, 1u) : 1u;
  }
  return out;
}

Result<ReferenceSurfaceChoice> choose_reference_surface(const gpu::SurfaceCapabilities& capabilities) {
  if (capabilities.formats.empty()) {
    return make_error(ErrorCode::unsupported,
                      "The graphics adapter cannot display a Reference window on this screen. Keep using the "
                      "Reference panel or try another display.");
  }
  if (capabilities.alpha_modes.empty()) {
    return make_error(ErrorCode::unsupported,
                      "The graphics adapter did not report a usable Reference window configuration. Keep using the "
                      "Reference panel.");
  }
  ReferenceSurfaceChoice choice;
  const auto srgb = std::find_if(capabilities.formats.begin(), capabilities.formats.end(),
                                 [](gpu::TextureFormat f) { return gpu::is_srgb(f); });
  choice.format = srgb != capabilities.formats.end() ? *srgb : capabilities.formats.front();
  choice.alpha_mode = capabilities.alpha_modes.front();
  return choice;
}

std::string reference_unavailable_body(std::string_view detail) {
  std::string body = "Your references are still in the Reference panel.\n\n";
  body += detail;
  return body;
}

}  // namespace tamsel::app
