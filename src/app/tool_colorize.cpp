#include "app/tool_colorize.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "app/app_state.h"
#include "app/canvas_overlays.h"
#include "app/colorize_work.h"
#include "app/tool_press.h"
#include "document/colorize_hints.h"
#include "document/edit_history.h"
#include "document/history_entry.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {

namespace {

using HintPoint = std::array<float, 2>;

constexpr const char* kColorizeAnimationTitle = "Colorize is unavailable in Animation";
constexpr uint8_t kColorizeWallLevel = 64;
constexpr uint8_t kColorizeOpenLevel = 16;

bool colorize_tool_in_animation(const AppState& app) {
  return app.shell.workspace_mode == ui::WorkspaceMode::animation;
}

document::Layer* colorize_target(AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return nullptr;
  // The document is ours to change; the lookup is shared with the overlays.
  return const_cast<document::Layer*>(governing_colorize_layer(*app.documents.document));
}

// The animation and lock guards of an edit of `target`; true when it may go on.
bool pass_colorize_edit_guards(AppState& app, const document::Layer& target) {
  if (colorize_tool_in_animation(app)) {
    show_layer_canvas_notice(app, kColorizeAnimationTitle,
                             "Colorize solves one drawing, not a frame timeline. Switch to Illustration to draw, "
                             "delete or clear hints.",
                             true);
    return false;
  }
  if (target.locked) {
    show_layer_canvas_notice(app, "Layer is locked", "Unlock the color layer to change its hints.", true);
    return false;
  }
  return true;
}

void reset_colorize_history_merges(document::EditHistory& h) {
  h.merge_layer_settings = h.merge_paper = h.merge_canvas_dpi = h.merge_attributes = false;
  h.artboard_merge_key.reset();
}

void record_colorize_change(AppState& app, std::uint64_t layer_id, const document::ColorizeSettings& before) {
  document::push_history_entry(app.documents.history,
                               document::HistoryEntry(document::entry::ColorizeHints{
                                   layer_id, std::make_unique<document::ColorizeSettings>(before)}));
  app.documents.modified = true;
}

void note_colorize_layer_edited(AppState& app) {
  app.frame.redraw_requested = true;
  render::mark_active_layer_changed(app.canvas.invalidation, *app.documents.document, app.clock->now());
}

// Puts `next` into the layer as one undo step and queues the solve.
void apply_colorize_settings(AppState& app, document::Layer& layer, document::ColorizeSettings next) {
  document::ColorizeSettings before = std::exchange(*layer.colorize, std::move(next));
  app.documents.document->revision += 1;
  reset_colorize_history_merges(app.documents.history);
  record_colorize_change(app, layer.id, before);
  if (app.colorize.deferred_solve == layer.id) app.colorize.deferred_solve.reset();
  queue_colorize_solves(app, std::span(&layer.id, 1));
  note_colorize_layer_edited(app);
}

// A settings command: the target's settings changed by `edit`, when that
// changes anything.
template <class Edit>
void edit_colorize_settings(AppState& app, Edit&& edit) {
  document::Layer* target = colorize_target(app);
  if (!target || !pass_colorize_edit_guards(app, *target)) return;
  document::ColorizeSettings next = *target->colorize;
  edit(next);
  if (next == *target->colorize) return;
  apply_colorize_settings(app, *target, std::move(next));
}

float squared_distance_to_segment(HintPoint p, HintPoint a, HintPoint b) {
  const float dx = b[0] - a[0], dy = b[1] - a[1];
  const float len_sq = dx * dx + dy * dy;
  float t = 0.0f;
  if (len_sq > 0.0f) t = std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len_sq, 0.0f, 1.0f);
  const float ex = p[0] - (a[0] + t * dx), ey = p[1] - (a[1] + t * dy);
  return ex * ex + ey * ey;
}

// The last hint within its pick radius of `p`, if any.
std::optional<std::size_t> pick_colorize_hint(const AppState& app, const document::ColorizeSettings& s, HintPoint p) {
  const float zoom = std::max(view_zoom_of(app, 0.0f), 0.01f);
  const float floor_radius = std::isnormal(zoom) && zoom > 0.0f ? 6.0f / zoom : 6.0f;
  for (std::size_t k = s.hints.size(); k-- > 0;) {
    const document::ColorizeHint& h = s.hints[k];
    const float r = std::max(h.width / 2.0f, floor_radius);
    const float r_sq = r * r;
    if (h.points.size() == 1 && squared_distance_to_segment(p, h.points[0], h.points[0]) <= r_sq) return k;
    for (std::size_t i = 0; i + 1 < h.points.size(); ++i) {
      if (squared_distance_to_segment(p, h.points[i], h.points[i + 1]) <= r_sq) return k;
    }
  }
  return std::nullopt;
}

void delete_picked_colorize_hint(AppState& app, document::Layer& target, HintPoint p) {
  const std::optional<std::size_t> hit = pick_colorize_hint(app, *target.colorize, p);
  if (!hit) return;
  document::ColorizeSettings next = *target.colorize;
  next.hints.erase(next.hints.begin() + static_cast<std::ptrdiff_t>(*hit));
  apply_colorize_settings(app, target, std::move(next));
}

// Appends `p` when it lies at least one canvas pixel from the last point and
// the stroke holds fewer than `cap` points.
void extend_colorize_stroke(std::vector<HintPoint>& stroke, HintPoint p, std::size_t cap) {
  if (stroke.size() >= cap) return;
  if (!stroke.empty()) {
    const float dx = p[0] - stroke.back()[0], dy = p[1] - stroke.back()[1];
    if (dx * dx + dy * dy < 1.0f) return;
  }
  stroke.push_back(p);
}

// The first stroke on a line layer: its Colorize layer right under it.
void create_colorize_layer(AppState& app) {
  document::Document& doc = *app.documents.document;
  const std::size_t line_index = doc.active_layer;
  if (line_index >= doc.layers.size() || line_index == 0 || !document::is_plain_pixel_layer(doc.layers[line_index])) {
    show_layer_canvas_notice(app, "Colorize needs a line-art layer",
                             "Pick the raster layer that holds the lines, then draw a hint. The color lands on a new "
                             "layer under it.",
                             true);
    return;
  }
  if (colorize_tool_in_animation(app) || app.documents.timeline.frame_count > 1) {
    show_layer_canvas_notice(app, kColorizeAnimationTitle,
                             "Colorize solves one drawing; add it to a document without a frame timeline, in "
                             "Illustration.",
                             true);
    return;
  }
  const auto& device = app.canvas.tile_store.device;
  if (!device || !device->health().ok()) return;

  const std::uint64_t line_id = doc.layers[line_index].id;
  const std::string name = doc.layers[line_index].name + " color";
  const std::size_t index = document::insert_new_raster_layer(doc, line_index);
  document::Layer& layer = doc.layers[index];
  layer.name = name;
  auto settings = std::make_unique<document::ColorizeSettings>();
  settings->source_layer_id = line_id;
  settings->drop_leaks = app.colorize.drop_leaks;
  settings->walls = app.colorize.lines_stop_color ? 1 : 0;
  settings->wall_level = kColorizeWallLevel;
  settings->open_level = kColorizeOpenLevel;
  layer.colorize = std::move(settings);
  document::push_history_entry(app.documents.history,
                               document::HistoryEntry(document::entry::LayerInserted{index}));
  app.documents.modified = true;
  document::select_single_layer(doc, index + 1);
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  app.frame.redraw_requested = true;
}

}  // namespace

ColorizeToolSource colorize_tool_source(const AppState& app) {
  ColorizeToolSource t;
  t.pending_stroke = app.colorize.pending_stroke;
  const paint::MainColor& c = app.brush.main_color;
  t.color = {c.r, c.g, c.b};
  t.erase = app.cmd.tool_options.colorize_clear_hint;
  t.width = app.cmd.tool_options.colorize_hint_width;
  t.default_leak = app.colorize.drop_leaks;
  t.default_walls = app.colorize.lines_stop_color;
  t.default_levels = kColorizeWallLevel;
  return t;
}

void colorize_tool_event(AppState& app, int phase, double x, double y) {
  if (!app.documents.document_open || !app.documents.document) return;
  const paint::Vec2 c = canvas_point_of(app, x, y);
  const HintPoint p{c.x, c.y};
  switch (phase) {
    case 0: {
      document::Layer* target = colorize_target(app);
      if (target && !pass_colorize_edit_guards(app, *target)) return;
      if (!target && colorize_tool_in_animation(app)) {
        show_layer_canvas_notice(app, kColorizeAnimationTitle,
                                 "Colorize solves one drawing, not a frame timeline. Switch to Illustration to draw, "
                                 "delete or clear hints.",
                                 true);
        return;
      }
      if (app.input.alt_held) {
        app.colorize.pending_stroke.reset();
        if (target) delete_picked_colorize_hint(app, *target, p);
        return;
      }
      app.colorize.pending_stroke = std::vector<HintPoint>{p};
      app.frame.redraw_requested = true;
      return;
    }
    case 1:
      if (!app.colorize.pending_stroke) return;
      extend_colorize_stroke(*app.colorize.pending_stroke, p, document::kMaxColorizeHintPoints);
      app.frame.redraw_requested = true;
      return;
    case 2: {
      if (!app.colorize.pending_stroke) return;
      std::vector<HintPoint> stroke = std::move(*app.colorize.pending_stroke);
      app.colorize.pending_stroke.reset();
      extend_colorize_stroke(stroke, p, document::kMaxColorizeHintPoints);
      commit_colorize_hint(app, std::move(stroke));
      return;
    }
    default: return;
  }
}

void commit_pending_colorize_hint(AppState& app) {
  if (!app.colorize.pending_stroke) return;
  std::vector<HintPoint> stroke = std::move(*app.colorize.pending_stroke);
  app.colorize.pending_stroke.reset();
  commit_colorize_hint(app, std::move(stroke));
}

void commit_colorize_hint(AppState& app, std::vector<HintPoint> stroke) {
  if (stroke.empty() || !app.documents.document_open || !app.documents.document) return;
  document::Layer* target = colorize_target(app);
  if (!target) return create_colorize_layer(app);

  const CanvasToolOptions& o = app.cmd.tool_options;
  document::ColorizeHint hint{std::move(stroke), {0, 0, 0, 0}, o.colorize_hint_width};
  if (!document::colorize_hint_is_acceptable(hint, app.documents.canvas_width, app.documents.canvas_height)) return;
  if (!o.colorize_clear_hint) {
    const paint::MainColor& c = app.brush.main_color;
    hint.color = {c.r, c.g, c.b, 255};
  }
  if (!pass_colorize_edit_guards(app, *target)) return;
  if (target->colorize->hints.size() >= document::kMaxColorizeHints) return;
  document::ColorizeSettings next = *target->colorize;
  next.hints.push_back(std::move(hint));
  apply_colorize_settings(app, *target, std::move(next));
}

void set_colorize_lines_stop_color(AppState& app, bool on) {
  app.colorize.lines_stop_color = on;
  edit_colorize_settings(app, [on](document::ColorizeSettings& s) {
    s.walls = on ? 1 : 0;
    s.wall_level = kColorizeWallLevel;
  });
}

void set_colorize_drop_leaks(AppState& app, bool enabled, float amount, bool live) {
  const std::optional<float> value =
      enabled && std::isfinite(amount) ? std::optional<float>(std::clamp(amount, 0.0f, 1.0f)) : std::nullopt;
  app.colorize.drop_leaks = value;
  document::Layer* target = colorize_target(app);
  if (!target || !pass_colorize_edit_guards(app, *target)) return;
  if (target->colorize->drop_leaks == value) return;
  document::ColorizeSettings next = *target->colorize;
  next.drop_leaks = value;
  if (!live) return apply_colorize_settings(app, *target, std::move(next));

  document::EditHistory& h = app.documents.history;
  const document::entry::ColorizeHints* newest =
      h.undo.empty() ? nullptr : h.undo.back().as<document::entry::ColorizeHints>();
  const bool continues_drag = !h.open_group && h.merge_layer_settings && newest && newest->layer_id == target->id;
  document::ColorizeSettings before = std::exchange(*target->colorize, std::move(next));
  app.documents.document->revision += 1;
  if (!continues_drag) record_colorize_change(app, target->id, before);
  h.merge_layer_settings = true;
  if (app.colorize.deferred_solve && *app.colorize.deferred_solve != target->id) flush_deferred_colorize_solve(app);
  if (!colorize_tool_in_animation(app)) app.colorize.deferred_solve = target->id;
  note_colorize_layer_edited(app);
}

void delete_last_colorize_hint(AppState& app) {
  edit_colorize_settings(app, [](document::ColorizeSettings& s) {
    if (!s.hints.empty()) s.hints.pop_back();
  });
}

void clear_colorize_hints(AppState& app) {
  edit_colorize_settings(app, [](document::ColorizeSettings& s) { s.hints.clear(); });
}

}  // namespace tamsel::app
