#pragma once
// Where the Reference pop-out window opens and how its surface is set up:
// the pending request's kind, the window's place and size from a drag-out
// position or the placement saved at the last close (kept on a connected
// monitor's work area, else centred on the primary one), the surface format
// and alpha mode, and the notice when the window cannot be had.
//
// Pure functions; UI thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "gpu/surface.h"
#include "settings/settings.h"

namespace tamsel::app {

// The pending request for the pop-out: a tag and, for tag 1, the pointer
// position in main-window GUI points.
struct ReferenceWindowRequest {
  std::uint32_t tag = 0;
  float x = 0.0f;
  float y = 0.0f;
};

enum class ReferenceRequestKind : std::uint8_t { open, open_at_pointer, bring_to_front, close };
// Tag 0 open, 1 open at the pointer, 2 bring to front, 3 and above close.
ReferenceRequestKind reference_request_kind(std::uint32_t tag);

// A rectangle of screen pixels.
struct ScreenRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A monitor as the system lists it: its whole rectangle and its work area.
struct MonitorArea {
  ScreenRect bounds;
  ScreenRect work_area;
};

// The default inner size of the window, in logical (GUI-scaled) pixels.
inline constexpr std::uint32_t kReferenceDefaultWidth = 900;
inline constexpr std::uint32_t kReferenceDefaultHeight = 700;

// What the window is created with: a position (screen pixels) when one was
// computed, and an outer size (physical pixels) when one was computed; none
// means the default size and a position of the window system's choosing.
struct ReferencePlacement {
  std::optional<std::array<std::int32_t, 2>> position;
  std::optional<std::array<std::uint32_t, 2>> outer_size;
};

// The window's placement for an open request. Tag 1: the main window's
// client-area origin + the pointer x pixels per point - (60, 20), with the
// saved size when there is one. Tag 0 with a saved placement: kept on the
// first monitor that holds its centre, shrunk to the work area and moved
// inside it; on no monitor, centred on `primary_work_area` at most 900 x 700.
// Anything else: nothing computed.
ReferencePlacement place_reference_window(const ReferenceWindowRequest& request,
                                          std::array<std::int32_t, 2> main_client_origin, float main_pixels_per_point,
                                          const std::optional<settings::ReferencePopoutGeometry>& saved,
                                          std::span<const MonitorArea> monitors,
                                          const std::optional<ScreenRect>& primary_work_area);

// The inner size that gives a window of `outer` size, given the new window's
// inner and outer sizes: outer - (window outer - window inner), each at least 1.
std::array<std::uint32_t, 2> reference_inner_size_for_outer(std::array<std::uint32_t, 2> outer,
                                                            std::array<std::uint32_t, 2> window_inner,
                                                            std::array<std::uint32_t, 2> window_outer);

// The surface set-up: the first offered sRGB format, else the first format;
// the first offered alpha mode. Fails with the detail text of the notice.
struct ReferenceSurfaceChoice {
  gpu::TextureFormat format = gpu::TextureFormat::undefined;
  gpu::CompositeAlphaMode alpha_mode = gpu::CompositeAlphaMode::auto_mode;
};
Result<ReferenceSurfaceChoice> choose_reference_surface(const gpu::SurfaceCapabilities& capabilities);

inline constexpr std::string_view kReferenceUnavailableTitle = "Reference window unavailable";
// The notice body: the panel stays, then the failure's detail.
std::string reference_unavailable_body(std::string_view detail);

}  // namespace tamsel::app
