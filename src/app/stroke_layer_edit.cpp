#include "app/stroke_layer_edit.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "app/app_state.h"
#include "app/notice.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_pixel_changes.h"
#include "app/tool_press.h"
#include "document/edit_history.h"
#include "paint/polyline_simplify.h"
#include "paint/stroke_replay.h"
#include "paint/symmetry.h"

namespace tamsel::app {

namespace {

document::Layer* active_stroke_layer(AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return nullptr;
  document::Document& doc = *app.documents.document;
  if (doc.active_layer >= doc.layers.size() || !doc.layers[doc.active_layer].vector_strokes) return nullptr;
  return &doc.layers[doc.active_layer];
}

const document::Layer* active_stroke_layer(const AppState& app) {
  return active_stroke_layer(const_cast<AppState&>(app));
}

void report_stroke_layer_change(AppState& app, std::uint64_t layer_id, std::span<const std::uint64_t> tiles) {
  notify_layer_pixels_changed(app, default_layer_change_services(), layer_id, tiles, false, kToolPixelChange, 0);
  app.documents.modified = true;
  app.frame.redraw_requested = true;
}

// Appends strokes made from the same brush to the active layer as one edit
// (ids from the layer's counter), painting their area.
void append_strokes_to_active_layer(AppState& app, std::vector<document::VectorStroke> made) {
  document::Layer* layer = active_stroke_layer(app);
  if (!layer || made.empty()) return;
  document::VectorStrokes& content = *layer->vector_strokes;
  std::vector<document::VectorStrokeRef> list = content.strokes;
  std::optional<StrokeRect> area;
  for (document::VectorStroke& s : made) {
    s.id = content.next_id++;
    content.ids.insert(s.id);
    area = unite_stroke_rects(area, s.bounds);
    list.push_back(std::make_shared<const document::VectorStroke>(std::move(s)));
  }
  const std::uint64_t layer_id = layer->id;
  document::push_history_entry(app.documents.history,
                               document::HistoryEntry(document::entry::StrokeList{layer_id, content.strokes}));
  content.strokes = std::move(list);
  const std::vector<std::uint64_t> tiles =
      rerender_layer_strokes_in_rect(app, app.documents.document->active_layer, *area);
  report_stroke_layer_change(app, layer_id, tiles);
  app.stroke_layers.committed_strokes += 1;
}

document::VectorStroke new_layer_stroke(std::vector<document::VPoint> points, bool closed,
                                        std::shared_ptr<const paint::BrushData> brush, std::array<std::uint8_t, 3> color,
                                        float view_scale) {
  document::VectorStroke s;
  s.bounds = paint::vector_stroke_bounds(points, *brush, view_scale);
  s.points = std::move(points);
  s.closed = closed;
  s.brush = std::move(brush);
  s.color = color;
  s.view_scale = view_scale;
  return s;
}

}  // namespace

bool apply_layer_stroke_edit(AppState& app, std::vector<document::VectorStrokeRef> strokes) {
  document::Layer* layer = active_stroke_layer(app);
  if (!layer) return false;
  std::vector<document::VectorStrokeRef> old = std::exchange(layer->vector_strokes->strokes, std::move(strokes));
  const std::vector<document::VectorStrokeRef>& now = layer->vector_strokes->strokes;
  std::unordered_set<const document::VectorStroke*> in_old, in_now;
  for (const auto& s : old) in_old.insert(s.get());
  for (const auto& s : now) in_now.insert(s.get());
  std::optional<StrokeRect> changed;
  for (const auto& s : now) {
    if (s && !in_old.contains(s.get())) changed = unite_stroke_rects(changed, s->bounds);
  }
  for (const auto& s : old) {
    if (s && !in_now.contains(s.get())) changed = unite_stroke_rects(changed, s->bounds);
  }
  if (!changed) return false;
  const std::uint64_t layer_id = layer->id;
  document::push_history_entry(app.documents.history,
                               document::HistoryEntry(document::entry::StrokeList{layer_id, std::move(old)}));
  const std::vector<std::uint64_t> tiles =
      rerender_layer_strokes_in_rect(app, app.documents.document->active_layer, *changed);
  report_stroke_layer_change(app, layer_id, tiles);
  prune_selected_strokes(app);
  return true;
}

void prune_selected_strokes(AppState& app) {
  StrokeLayerState& st = app.stroke_layers;
  const document::Layer* layer = active_stroke_layer(app);
  if (!layer) {
    st.selected.clear();
    st.selection_owner.reset();
    return;
  }
  if (st.selection_owner != layer->id) {
    st.selected.clear();
    st.selection_owner = layer->id;
    return;
  }
  std::unordered_set<std::uint64_t> present;
  for (const auto& s : layer->vector_strokes->strokes) {
    if (s) present.insert(s->id);
  }
  std::erase_if(st.selected, [&](std::uint64_t id) { return !present.contains(id); });
}

std::vector<document::VectorStrokeRef> selected_strokes(const AppState& app) {
  std::vector<document::VectorStrokeRef> out;
  const document::Layer* layer = active_stroke_layer(app);
  const StrokeLayerState& st = app.stroke_layers;
  if (!layer || st.selection_owner != layer->id) return out;
  const std::unordered_set<std::uint64_t> chosen(st.selected.begin(), st.selected.end());
  for (const auto& s : layer->vector_strokes->strokes) {
    if (s && chosen.contains(s->id)) out.push_back(s);
  }
  return out;
}

std::optional<StrokeRect> selected_strokes_bounds(const AppState& app) {
  std::optional<StrokeRect> out;
  for (const auto& s : selected_strokes(app)) out = unite_stroke_rects(out, s->bounds);
  return out;
}

void select_strokes_in_selection(AppState& app) {
  const document::Layer* layer = active_stroke_layer(app);
  StrokeLayerState& st = app.stroke_layers;
  const document::SelectionMask& sel = app.documents.selection;
  if (!layer) return;
  st.selection_owner = layer->id;
  st.selected.clear();
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  const bool with_selection = sel.has_selection && sel.mask.size() >= std::size_t(w) * h;
  for (const auto& s : layer->vector_strokes->strokes) {
    if (!s) continue;
    const bool inside =
        !with_selection || std::any_of(s->points.begin(), s->points.end(), [&](const document::VPoint& p) {
          if (!(p.x >= 0 && p.y >= 0)) return false;
          const auto x = static_cast<std::uint64_t>(p.x), y = static_cast<std::uint64_t>(p.y);
          return x < w && y < h && sel.mask[y * w + x] >= 128;
        });
    if (inside) st.selected.push_back(s->id);
  }
}

void delete_selected_strokes(AppState& app) {
  prune_selected_strokes(app);
  const document::Layer* layer = active_stroke_layer(app);
  StrokeLayerState& st = app.stroke_layers;
  if (st.selected.empty() || !layer || layer->locked) return;
  const std::unordered_set<std::uint64_t> chosen(st.selected.begin(), st.selected.end());
  std::vector<document::VectorStrokeRef> kept;
  for (const auto& s : layer->vector_strokes->strokes) {
    if (!s || !chosen.contains(s->id)) kept.push_back(s);
  }
  st.selected.clear();
  st.selection_owner.reset();
  apply_layer_stroke_edit(app, std::move(kept));
}

void restyle_selected_strokes(AppState& app, const std::function<void(document::VectorStroke&)>& restyle) {
  prune_selected_strokes(app);
  const document::Layer* layer = active_stroke_layer(app);
  const StrokeLayerState& st = app.stroke_layers;
  if (st.selected.empty() || !layer || layer->locked) return;
  const std::unordered_set<std::uint64_t> chosen(st.selected.begin(), st.selected.end());
  std::vector<document::VectorStrokeRef> list;
  for (const auto& s : layer->vector_strokes->strokes) {
    if (!s || !chosen.contains(s->id)) {
      list.push_back(s);
      continue;
    }
    document::VectorStroke copy = *s;
    restyle(copy);
    if (!copy.brush) copy.brush = std::make_shared<const paint::BrushData>(paint::default_brush());
    copy.bounds = paint::vector_stroke_bounds(copy.points, *copy.brush, copy.view_scale);
    list.push_back(std::make_shared<const document::VectorStroke>(std::move(copy)));
  }
  apply_layer_stroke_edit(app, std::move(list));
}

void commit_stroke_edit_session(AppState& app) {
  auto pending = std::exchange(app.stroke_layers.pending_rerender, std::nullopt);
  if (!pending) return;
  if (const auto index = stroke_layer_index(app, pending->first)) {
    rerender_layer_strokes_in_rect(app, *index, pending->second);
  }
}

void add_shape_stroke_to_stroke_layer(AppState& app, std::span<const paint::Vec2> outline, bool closed, float width) {
  if (!active_stroke_layer(app)) return;
  std::vector<document::VPoint> points = paint::shape_outline_stroke_points(outline, closed);
  if (points.size() < 2) return;
  paint::BrushData brush = active_brush_preset(app, commands::kToolBrush);
  brush.size = std::max(width, 1.0f);
  const paint::MainColor& c = app.brush.main_color;
  const float zoom = view_zoom_of(app, 1.0f);
  std::vector<document::VectorStroke> made;
  made.push_back(new_layer_stroke(std::move(points), closed, std::make_shared<const paint::BrushData>(std::move(brush)),
                                  {c.r, c.g, c.b}, zoom));
  append_strokes_to_active_layer(app, std::move(made));
}

void commit_pen_stroke_to_stroke_layer(AppState& app, const std::optional<PenStrokeRecord>& record,
                                       const std::optional<std::vector<paint::StrokeSample>>& samples) {
  if (!samples) {
    set_notice(app, kVectorStrokeCancelledNotice,
               "Tamsel could not keep this stroke as an editable path, so it discarded the stroke and left the existing "
               "artwork unchanged. A very long stroke exceeds the capture limit: draw it in shorter sections.");
    return;
  }
  if (!record || !record->brush) {
    set_notice(app, kVectorStrokeCancelledNotice,
               "The stroke's brush snapshot is unavailable. The existing artwork is unchanged; draw the stroke again.");
    return;
  }
  const document::Layer* layer = active_stroke_layer(app);
  const std::vector<paint::StrokeSample>& s = *samples;
  if (s.empty() || !layer || layer->locked) return;
  // Thin the samples to the points that shape the line: by position within a
  // fraction of a screen pixel (more with post-correction) and by pressure.
  const float w = record->view_scale;
  const float pc = record->brush->post_correct;
  const float tol = pc > 0 ? std::max(0.05f, 6.0f * std::min(1.0f, pc) * std::min(1.0f, pc)) / std::max(w, 0.05f)
                           : 0.35f / std::clamp(w, 0.05f, 32.0f);
  std::vector<paint::Vec2> positions, pressure_curve;
  float run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i > 0) run += std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y);
    positions.push_back({s[i].x, s[i].y});
    pressure_curve.push_back({run, 30.0f * s[i].pressure});
  }
  std::vector<std::uint64_t> kept = paint::simplify_polyline_indices(positions, tol);
  const std::vector<std::uint64_t> by_pressure = paint::simplify_polyline_indices(pressure_curve, 0.6f);
  kept.insert(kept.end(), by_pressure.begin(), by_pressure.end());
  if (s.size() >= 2) kept.insert(kept.end(), {1, s.size() - 2, s.size() - 1});
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  std::vector<document::VPoint> points;
  for (const std::uint64_t i : kept) {
    if (i >= s.size()) continue;
    document::VPoint p;
    p.tilt_x = s[i].tilt_x, p.tilt_y = s[i].tilt_y;
    p.x = s[i].x, p.y = s[i].y;
    p.pressure = s[i].pressure;
    p.time = static_cast<float>(std::max(0.0, s[i].time - s.front().time));
    points.push_back(p);
  }
  // One stroke per symmetric copy, all sharing the brush.
  std::vector<document::VectorStroke> made;
  const std::uint64_t copies = paint::symmetry_image_count(record->symmetry);
  for (std::uint64_t k = 0; k < std::max<std::uint64_t>(copies, 1); ++k) {
    std::vector<document::VPoint> copy = points;
    if (k > 0) {
      for (document::VPoint& p : copy) {
        const paint::SymmetryImage img = paint::map_point_through_symmetry(record->symmetry, k, p.x, p.y, 0.0f);
        p.x = img.x, p.y = img.y;
      }
    }
    made.push_back(new_layer_stroke(std::move(copy), false, record->brush, record->color, w));
  }
  append_strokes_to_active_layer(app, std::move(made));
}

}  // namespace tamsel::app
