#pragma once
// The Crop tool (tool 14): a rectangle over the canvas that the user drags
// out, moves or resizes by its eight handles; applying it resizes the canvas
// to the rectangle (even sides of 16 to 16384 pixels), Escape puts it back
// over the whole canvas. Crop to Selection applies the selection's bounds.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <optional>

namespace tamsel::app {

struct AppState;

inline constexpr std::uint16_t kToolCrop = 14;

struct CropState {
  // 0xFE none (no rectangle), 0xFF idle (rectangle shown), 0 creating,
  // 1 moving, 2 resizing by a handle.
  std::uint8_t state = 0xFE;
  std::uint8_t horizontal_handle = 0;  // 0xFF left edge, 1 right edge, 0 neither
  std::uint8_t vertical_handle = 0;    // 0xFF top edge, 1 bottom edge, 0 neither
  std::array<float, 2> drag_start{};
  std::array<float, 4> rect_at_drag_start{};
  std::array<float, 4> rect{};  // x0, y0, x1, y1 in canvas pixels
};
inline constexpr std::uint8_t kCropNone = 0xFE;
inline constexpr std::uint8_t kCropIdle = 0xFF;
inline constexpr std::uint8_t kCropCreating = 0;
inline constexpr std::uint8_t kCropMoving = 1;
inline constexpr std::uint8_t kCropResizing = 2;

// Pointer phase 0 press, 1 move, 2 release, at window pixels.
void crop_tool_press(AppState& app, int phase, double x, double y);
void apply_crop(AppState& app);
void cancel_crop(AppState& app);
bool crop_rect_is_edited(const AppState& app);
// Command 374.
void crop_to_selection(AppState& app);
// Before the document is switched: an edited rectangle goes back to the whole canvas.
void reset_crop_rect(AppState& app);
// The same without the redraw, as a canvas resize does before it starts.
void reset_edited_crop_rect(AppState& app);
// After the canvas changed: the whole canvas, idle while the Crop tool is active.
void reset_crop_to_canvas(AppState& app);
// The rectangle's corners in window pixels while the Crop tool shows one.
std::optional<std::array<std::array<float, 2>, 4>> crop_overlay_corners(const AppState& app);

// The crop's new side from a rectangle side: rounded (halves away from zero),
// at least 16, at most 16384, the lowest bit cleared.
std::uint32_t crop_side(float length);

}  // namespace tamsel::app
