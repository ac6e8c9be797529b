#pragma once
// The one operation that changes the open document's canvas geometry, and
// what a new canvas size brings with it. Canvas Size, Image Size, the turns
// and flips and the crop all describe the new canvas (`CanvasResizeRequest`)
// and where every old canvas point lands on it (`paint::CanvasTransform`);
// `resize_canvas` checks everything first, rebuilds every layer, mask,
// folder mask and selection channel on copies, then swaps them in as one
// undo step and rebuilds the canvas resources. A refusal leaves the document
// exactly as it was.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/result.h"
#include "document/layer_payloads.h"
#include "paint/plane_transforms.h"

namespace tamsel::app {

struct AppState;

struct CanvasResizeRequest {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float resolution = 72.0f;  // pixels per inch
};

// The sides every canvas keeps to: the graphics devices' usual largest image.
inline constexpr std::uint32_t kMaxCanvasSide = 16384;
bool canvas_sides_allowed(std::uint32_t width, std::uint32_t height);
// The refusal of a canvas with a side outside 1..16384, as an error and as a
// notice (true when refused).
Error canvas_sides_error(std::uint32_t width, std::uint32_t height);
bool refuse_canvas_sides(AppState& app, std::uint32_t width, std::uint32_t height);

// The bytes held while every layer is rebuilt at once are capped at 4 GiB.
inline constexpr std::uint64_t kCanvasResizeByteLimit = std::uint64_t(1) << 32;

void resize_canvas(AppState& app, const CanvasResizeRequest& request, const paint::CanvasTransform& transform);

// Stores the new size and resolution and re-creates what is sized with the
// canvas: the pending stroke is finished first, playback stops, the brush
// worker and the live stroke overlay restart at the new size, the canvas
// image, caches and render marks are rebuilt, the crop rectangle covers the
// whole canvas and the view is fitted anew.
void rebuild_canvas_resources(AppState& app, const CanvasResizeRequest& request);

// The menu commands' requests. Canvas Size keeps the old canvas at the
// anchor (0..1 each way; NaN counts as 0) without scaling; Image Size scales
// the artwork to the new size and takes the new resolution; the turns and
// flips (codes 0..4: clockwise, counter-clockwise, 180, horizontal, vertical)
// move pixels exactly, and a Book refuses the quarter turns.
void canvas_size_command(AppState& app, std::uint32_t width, std::uint32_t height, float ax, float ay);
void image_size_command(AppState& app, std::uint32_t width, std::uint32_t height, float resolution);
void rotate_flip_canvas_command(AppState& app, std::uint8_t code);
// Only the print resolution; a drag (`coalesce`) is one undo step back to the
// value before it. Values that are not positive and finite are ignored.
void set_document_resolution(AppState& app, float resolution, bool coalesce);

// What a canvas step carries beside the document (in the view record's spare
// bytes): the artboard rectangles and the ruler state as they were, so that
// undo and redo put them back with the canvas.
struct CanvasStepExtras {
  std::vector<std::pair<std::uint64_t, std::array<float, 4>>> artboards;
  std::optional<document::RulerParts> rulers;
  friend bool operator==(const CanvasStepExtras&, const CanvasStepExtras&) = default;
};
std::vector<std::uint8_t> encode_canvas_step_extras(const CanvasStepExtras& extras);
std::optional<CanvasStepExtras> decode_canvas_step_extras(std::span<const std::uint8_t> bytes);
// The open document's extras now, and putting decoded ones back.
CanvasStepExtras current_canvas_step_extras(AppState& app);
void restore_canvas_step_extras(AppState& app, CanvasStepExtras extras);

}  // namespace tamsel::app
