#pragma once
// Stroke layers: layers whose paint lives as editable brush strokes. Their
// pixel tiles are a cache of the strokes, painted again from them whenever
// strokes change or the cache is stale: every stroke whose area meets the
// tiles is replayed through the brush engine (seeded as the live stroke
// was) and composited into the tiles on the GPU in the list's order, as the
// live stroke's commit composites it, so later strokes cover earlier ones.
//
// Also the stroke-layer state the application keeps beside the document:
// the stroke selection, the re-render waiting for a stroke-editing gesture
// and the replay's stroke buffers.
//
// Threads: UI thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "paint/brush_data.h"
#include "paint/brush_messages.h"
#include "paint/symmetry.h"

namespace tamsel::app {

struct AppState;

// A rectangle in canvas pixels: x0, y0, x1, y1, inclusive.
using StrokeRect = std::array<float, 4>;

// What the brush tool keeps for a pen stroke on a stroke layer until its
// commit: the brush and colour it paints with, the view scale and symmetry.
struct PenStrokeRecord {
  std::shared_ptr<const paint::BrushData> brush;
  std::array<std::uint8_t, 3> color{};
  float view_scale = 1;
  paint::SymmetrySettings symmetry;
};

struct StrokeLayerState {
  // The layer (id) whose strokes are selected; none: no selection owner.
  std::optional<std::uint64_t> selection_owner;
  // The selected stroke ids, in the order they were selected.
  std::vector<std::uint64_t> selected;
  // A re-render the stroke-editing tools leave for the gesture's end.
  std::optional<std::pair<std::uint64_t, StrokeRect>> pending_rerender;
  // The pen stroke being drawn on a stroke layer.
  std::optional<PenStrokeRecord> pen_stroke;
  // Strokes added from shapes and pen strokes.
  std::uint64_t committed_strokes = 0;
  // The canvas-sized buffers the strokes are replayed into.
  paint::StrokeBuffers buffers;
};

// Paints the stroke layer at `layer_index` again inside `rect` (the whole
// layer while it is stale). Does nothing for other layers, without an open
// document or while the tile device is unhealthy. Answers the tiles
// repainted. When the GPU work fails part-way the layer keeps the tiles it
// had, is marked stale (so the next re-render paints it whole) and the
// tiles are marked for redraw.
std::vector<std::uint64_t> rerender_layer_strokes_in_rect(AppState& app, std::size_t layer_index, StrokeRect rect);

// The union of two rectangles (either may be absent).
std::optional<StrokeRect> unite_stroke_rects(std::optional<StrokeRect> a, std::optional<StrokeRect> b);

// The index of the layer with this id; none when it is gone.
std::optional<std::size_t> stroke_layer_index(const AppState& app, std::uint64_t layer_id);

}  // namespace tamsel::app
