#pragma once
// The Mesh Warp session: the selected pixels of the active layer (all of them
// without a selection) are lifted and erased inside an open history group,
// a grid is laid over them, dragged points bend them on the GPU, and Confirm
// writes the result into the layer's tiles as one undo step (keeping the
// lifted pixels and the grid as the layer's retained transform); Cancel rolls
// the group back. The canvas shows the session's preview in place of the
// layer while it lasts.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tamsel::app {

struct AppState;

void start_mesh_warp_session(AppState& app);
// A pointer sample of the Mesh tool: kind 0 press, 1 drag, other values release.
void mesh_warp_pointer_event(AppState& app, std::uint8_t kind, double window_x, double window_y);
// The point within 16 window pixels of the window point, nearest first.
std::optional<std::uint64_t> mesh_point_under_pointer(const AppState& app, double window_x, double window_y);
void reset_mesh_warp_grid(AppState& app);
void render_mesh_warp_preview(AppState& app);
// The inclusive pixel bounds of the warped pixels.
std::optional<std::array<std::uint64_t, 4>> mesh_warp_pixel_bounds(const AppState& app);
// A failure keeps the session open.
void commit_mesh_warp_session(AppState& app);
void cancel_mesh_warp_session(AppState& app);

// The window positions of the grid's points (row by row) with its columns
// and rows; absent without a session.
struct MeshOverlayPoints {
  std::vector<std::array<float, 2>> points;
  std::uint64_t columns = 0;
  std::uint64_t rows = 0;
};
std::optional<MeshOverlayPoints> mesh_overlay_points(const AppState& app);

// The temporary memory a session start needs on a width x height canvas:
// two canvas-sized buffers and four canvas-sized textures (saturating).
std::uint64_t mesh_warp_memory_estimate(std::uint32_t width, std::uint32_t height);
inline constexpr std::uint64_t kMeshWarpMemoryBudget = 512ull * 1024 * 1024;

}  // namespace tamsel::app
