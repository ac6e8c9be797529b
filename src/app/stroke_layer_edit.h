#pragma once
// Editing the strokes of a stroke layer. An edit builds a new stroke list
// that shares every untouched stroke with the old one, swaps it in, records
// the old list for undo (one `StrokeList` entry) and repaints only where the
// two lists differ (strokes compared as records, not by content). Also the
// stroke selection the stroke commands work on, the conversion of pen
// strokes and shape outlines into new strokes, and the end of a
// stroke-editing gesture.
//
// Threads: UI thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "app/stroke_layer_render.h"
#include "document/layer_payloads.h"
#include "paint/brush_messages.h"
#include "paint/dab_geometry.h"

namespace tamsel::app {

struct AppState;

// Installs `strokes` as the active stroke layer's list. False (nothing
// recorded) when the active layer is no stroke layer or no stroke differs.
bool apply_layer_stroke_edit(AppState& app, std::vector<document::VectorStrokeRef> strokes);

// Keeps the stroke selection on the active layer and on strokes it still has.
void prune_selected_strokes(AppState& app);
// The selected strokes of the active layer, in layer order.
std::vector<document::VectorStrokeRef> selected_strokes(const AppState& app);
std::optional<StrokeRect> selected_strokes_bounds(const AppState& app);
// Every stroke of the active layer, or with a pixel selection those with a
// point inside it, becomes the stroke selection.
void select_strokes_in_selection(AppState& app);

// Removes the selected strokes of an unlocked active stroke layer.
void delete_selected_strokes(AppState& app);
// Replaces each selected stroke of an unlocked active stroke layer by the
// copy `restyle` makes of it (same id; its bounds are computed anew), as one edit.
void restyle_selected_strokes(AppState& app, const std::function<void(document::VectorStroke&)>& restyle);

// Finishes a stroke-editing gesture: the re-render it left waiting is run.
void commit_stroke_edit_session(AppState& app);

// A shape outline becomes a new stroke of the active stroke layer, drawn
// with the active brush at `width` in the current colour.
void add_shape_stroke_to_stroke_layer(AppState& app, std::span<const paint::Vec2> outline, bool closed, float width);

// A finished pen stroke on a stroke layer: its recorded samples, thinned to
// the points that shape it, become new strokes of the active layer (one per
// symmetric copy), recorded as one entry and painted from the strokes.
// Refused with a notice when no samples or no brush came back.
void commit_pen_stroke_to_stroke_layer(AppState& app, const std::optional<PenStrokeRecord>& record,
                                       const std::optional<std::vector<paint::StrokeSample>>& samples);

// The commands (stroke_layer_ops.cpp). A new stroke layer above the active
// layer, active and alone selected, as one entry.
void add_stroke_layer(AppState& app);
// The active stroke layer keeps its pixels and loses its strokes, as one
// entry that brings them back; a vector layer is handed to
// `rasterize_vector_layer`. Locked layers are left alone.
void rasterize_stroke_layer(AppState& app);
// The active vector layer keeps its pixels and loses its objects; refused
// with a notice in the Animation workspace and in animations.
void rasterize_vector_layer(AppState& app);

}  // namespace tamsel::app
