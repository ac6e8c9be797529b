#pragma once
// The Transform session: the selected pixels of the selected raster layers
// lifted into floating images that the user moves, scales, rotates or
// distorts, shown each frame through a GPU preview in place of their layers,
// applied as pixels (one undo step with the erasure of the start) or
// cancelled (the layers as they were). Layer Move opens the same session over
// the whole canvas. The start opens a history group that Apply closes and
// Cancel rolls back; the tool that was active before comes back at the end.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "commands/tool_state.h"
#include "document/transform_geometry.h"
#include "render/layer_stack_draw.h"
#include "render/transform_gpu.h"

namespace tamsel::app {

struct AppState;

inline constexpr commands::ToolId kToolTransform = 13;
inline constexpr commands::ToolId kToolLayerMove = 24;

// The memory a start may hold at once (CPU copies and GPU textures).
inline constexpr std::uint64_t kTransformBudgetBytes = 4'294'967'296;

// One lifted layer.
struct TransformLayerSource {
  std::vector<std::uint8_t> pixels;  // the source rectangle's stored bytes, kept for the retained source
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  render::TransformLayerGpu gpu;
  std::uint64_t layer_id = 0;
};

// The open transform: its placement (document::TransformGeometry) and what
// the preview and the pointer keep beside it.
struct TransformSession : document::TransformGeometry {
  std::optional<document::PixelRect> preview_bounds;  // of the last preview render
  std::optional<document::TransformDrag> drag;
  std::vector<TransformLayerSource> sources;  // in the order of the target layers
};

// What the application keeps for the Transform tool.
struct TransformToolState {
  std::optional<TransformSession> session;
  // The objects all sources share, made for the canvas size.
  std::optional<render::TransformGpuShared> gpu;
  // The previews the canvas renderer draws in place of their layers, by layer id.
  std::unordered_map<std::uint64_t, render::SessionLayerSource> preview_layers;
  commands::ToolId remembered_tool = commands::kNoTool;
  std::uint8_t mode = document::kTransformFree;  // the tool option; the next session starts with it
  bool suppress_auto_start = false;  // another edit is switching to the Transform tool
  bool preview_refresh = false;
  bool canvas_edit_in_progress = false;
  bool overlay_redraw = false;
  std::uint64_t tool_session_counter = 0;
  // The selection as it was before the start, put back by Cancel (rolling
  // the group back restores pixels, not the selection).
  std::vector<std::uint8_t> selection_before;
};

// Starts a session over the selection (nothing happens, or a notice says
// why, when it cannot start).
void start_transform_session(AppState& app);
// The start of the Transform tool and Layer Move: without a selection the
// whole canvas is selected for the start and cleared again when no session
// was made.
void start_layer_move_transform(AppState& app);
// Applies the session as pixels; a failure leaves the session open.
void commit_transform_session(AppState& app);
// Restores the layers as they were before the start.
void cancel_transform_session(AppState& app);
// The common end of Apply and Cancel.
void end_transform_edit(AppState& app);

// The GPU record of one lifted layer: its source texture, its base image
// (the layer after the lift when `partial`, else the shared transparent
// texture) and its preview target.
TransformLayerSource prepare_transform_layer_source(AppState& app, std::uint64_t layer_id, std::uint32_t width,
                                                    std::uint32_t height, std::vector<std::uint8_t> pixels,
                                                    bool partial);
// Puts a session into the application state as an open transform (the
// caller has opened the history group and made its sources): the counters,
// dirty marks and flags of a start. Edit Transform re-opens a retained
// record through this.
void install_transform_session(AppState& app, TransformSession session);
// Redraws the previews after a change of the session (once per frame).
void refresh_transform_preview(AppState& app);

// Negates the scale's x (horizontal) or y of the open session.
void flip_transform_session(AppState& app, bool horizontal);
// The tool option; with a session, Free returns to the affine parameters and
// the other modes continue from the current corners.
void set_transform_mode(AppState& app, std::uint8_t mode);
// 0, 1 width and height in percent, 2 angle in degrees, 3, 4 the offset.
void set_transform_numeric_field(AppState& app, std::uint32_t field, float value);

// The transform frame in window pixels: the four corners (top-left,
// top-right, bottom-right, bottom-left) and the rotation handle.
struct TransformFrame {
  std::array<std::array<float, 2>, 4> corners{};
  std::array<float, 2> rotation_handle{};
};
std::optional<TransformFrame> transform_frame_in_window(const AppState& app);

// The pointer of the Transform tool: phase 0 press, 1 move, 2 release;
// window pixels.
void transform_tool_pointer(AppState& app, std::uint8_t phase, double x, double y);
// The handle under the pointer: (-1) nothing, (0) inside, (1, corner), (2) the rotation handle.
std::pair<std::int64_t, std::uint64_t> hit_test_transform_handles(const AppState& app, std::array<float, 2> canvas,
                                                                  std::array<float, 2> window);

// Layer Move: the whole active layer into a Transform session.
void run_layer_move(AppState& app);

}  // namespace tamsel::app
