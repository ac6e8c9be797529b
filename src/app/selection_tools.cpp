#include "app/selection_tools.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/app_state.h"
#include "app/fill_queue.h"
#include "app/magic_wand_press.h"
#include "app/notice.h"
#include "app/selection_store.h"
#include "app/tool_brush.h"
#include "app/tool_press.h"
#include "document/selection_shapes.h"
#include "paint/fill_shaping.h"
#include "paint/magic_wand.h"

namespace tamsel::app {

namespace {

constexpr commands::ToolId kLassoTool = 11;
constexpr commands::ToolId kPolygonSelectTool = 12;
constexpr commands::ToolId kMagicWandTool = 15;

CanvasPointF seltool_canvas_point(const AppState& app, double x, double y) {
  const paint::Vec2 p = canvas_point_of(app, x, y);
  return {p.x, p.y};
}

std::span<const std::uint8_t> seltool_base(const AppState& app) {
  const auto& snapshot = app.selection_tools.selection_snapshot;
  return snapshot ? std::span<const std::uint8_t>(*snapshot) : std::span<const std::uint8_t>();
}

// The mode a gesture starting now takes: the modifier keys' when one is held.
document::SelectionMode seltool_start_mode(const AppState& app) {
  const std::uint8_t modifier = app.input.selection_modifier;
  return document::selection_mode_from_byte(modifier != 255 ? modifier
                                                            : app.cmd.tool_options.selection_combine_mode);
}

void seltool_start_gesture(AppState& app) {
  SelectionToolState& st = app.selection_tools;
  st.selection_snapshot = app.documents.selection.mask;
  st.gesture_mode = seltool_start_mode(app);
}

// One undo step for the whole gesture, recorded against the snapshot.
void seltool_finish_gesture(AppState& app) {
  if (auto snapshot = std::exchange(app.selection_tools.selection_snapshot, std::nullopt)) {
    record_selection_change(app, *snapshot);
  }
  update_selection_toolbar_anchor(app);
  app.frame.redraw_requested = true;
}

void seltool_draw_polygon(AppState& app, std::span<const CanvasPointF> points) {
  document::set_coverage_polygon(app.documents.selection, points, app.selection_tools.gesture_mode, seltool_base(app));
}

// The marquee's shape for the active tool; other tools draw nothing.
void seltool_draw_marquee(AppState& app, CanvasPointF start, CanvasPointF end) {
  document::render_marquee_coverage(app.documents.selection, app.tools.active_tool, start, end,
                                    app.selection_tools.gesture_mode, seltool_base(app));
  app.frame.redraw_requested = true;
}

// Screen pixels per canvas pixel, or none when the view gives no usable scale.
std::optional<float> seltool_view_scale(const AppState& app) {
  const float s = view_zoom_of(app, -1.0f);
  return s > 0 && std::isfinite(s) ? std::optional<float>(s) : std::nullopt;
}

void seltool_clear_or_keep(AppState& app) {
  if (app.selection_tools.gesture_mode == document::SelectionMode::replace) {
    document::clear_selection_mask(app.documents.selection);
    app.frame.redraw_requested = true;
  }
}

}  // namespace

CanvasPointF constrained_marquee_end(CanvasPointF start, CanvasPointF point, bool square) {
  if (!square) return point;
  const float dx = point[0] - start[0], dy = point[1] - start[1];
  const float m = std::max(std::fabs(dx), std::fabs(dy));
  return {start[0] + std::copysign(m, dx), start[1] + std::copysign(m, dy)};
}

void press_marquee_select(AppState& app, platform::PointerPhase phase, double x, double y) {
  SelectionToolState& st = app.selection_tools;
  const CanvasPointF point = seltool_canvas_point(app, x, y);
  switch (phase) {
    case platform::PointerPhase::press:
      st.marquee_active = true;
      st.marquee_start = point;
      seltool_start_gesture(app);
      return;
    case platform::PointerPhase::move:
      if (!st.marquee_active) return;
      st.marquee_preview_pending = true;
      st.marquee_preview_start = st.marquee_start;
      st.marquee_preview_end = constrained_marquee_end(st.marquee_start, point, app.input.shift_held);
      return;
    case platform::PointerPhase::release: {
      st.marquee_preview_pending = false;
      if (!st.marquee_active) return;
      const CanvasPointF end = constrained_marquee_end(st.marquee_start, point, app.input.shift_held);
      st.marquee_active = false;
      const auto s = seltool_view_scale(app);
      const float t = s ? std::max(0.5f, 2.0f / *s) : 2.0f;
      if (std::fabs(end[0] - st.marquee_start[0]) < t && std::fabs(end[1] - st.marquee_start[1]) < t) {
        seltool_clear_or_keep(app);  // a click
      } else {
        seltool_draw_marquee(app, st.marquee_start, end);
      }
      seltool_finish_gesture(app);
      return;
    }
  }
}

void press_lasso_select(AppState& app, platform::PointerPhase phase, double x, double y) {
  SelectionToolState& st = app.selection_tools;
  if (phase != platform::PointerPhase::press && st.lasso_points.empty()) return;
  const CanvasPointF point = seltool_canvas_point(app, x, y);
  switch (phase) {
    case platform::PointerPhase::press:
      st.lasso_points = {point};
      seltool_start_gesture(app);
      return;
    case platform::PointerPhase::move: {
      const auto s = seltool_view_scale(app);
      const float spacing = s ? std::max(0.5f, 3.0f / *s) : 3.0f;
      const CanvasPointF& last = st.lasso_points.back();
      if (std::hypot(point[0] - last[0], point[1] - last[1]) > spacing) st.lasso_points.push_back(point);
      if (st.lasso_points.size() > 2) st.lasso_preview_pending = true;
      return;
    }
    case platform::PointerPhase::release:
      st.lasso_preview_pending = false;
      if (st.lasso_points.size() > 2) {
        seltool_draw_polygon(app, st.lasso_points);
      } else {
        seltool_clear_or_keep(app);
      }
      st.lasso_points.clear();
      seltool_finish_gesture(app);
      return;
  }
}

void press_polygon_select(AppState& app, platform::PointerPhase phase, double x, double y) {
  if (phase != platform::PointerPhase::press) return;
  SelectionToolState& st = app.selection_tools;
  const CanvasPointF point = seltool_canvas_point(app, x, y);
  if (st.polygon_points.empty()) seltool_start_gesture(app);
  if (st.polygon_points.size() >= 3) {
    const CanvasPointF& first = st.polygon_points.front();
    if (std::hypot(point[0] - first[0], point[1] - first[1]) < kPolygonCloseDistance) {
      seltool_draw_polygon(app, st.polygon_points);
      st.polygon_points.clear();
      seltool_finish_gesture(app);
      return;
    }
  }
  if (st.polygon_points.size() < kMaxPolygonPoints) {
    st.polygon_points.push_back(point);
    if (st.polygon_points.size() < 3) return;
  }
  seltool_draw_polygon(app, st.polygon_points);
  update_selection_toolbar_anchor(app);
  app.frame.redraw_requested = true;
}

void press_magic_wand(AppState& app, double x, double y) { press_magic_wand(app, x, y, default_fill_services()); }

void press_magic_wand(AppState& app, double x, double y, FillServices& fills) {
  command_services(app).run_queued_fills(app);
  if (!app.documents.document) return;
  const std::uint32_t width = app.documents.canvas_width, height = app.documents.canvas_height;
  if (width == 0 || height == 0) return;
  const paint::Vec2 p = canvas_point_of(app, x, y);
  const auto pixel = [](float v, std::uint32_t size) {
    const float c = std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, static_cast<float>(size));
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(c), size - 1);
  };
  const std::uint64_t seed_x = pixel(p.x, width), seed_y = pixel(p.y, height);

  std::optional<FillSourceImage> source = sample_fill_source(app, fills, true, false);
  if (!source) return;
  const auto seeds = paint::fill_seed_pixels(painting_symmetry(app), seed_x, seed_y, width, height);
  const settings::FillToolOptions& fill = app.tools.fill;
  paint::MagicWandRequest request;
  request.pixels = source->pixels;
  request.premultiplied = source->premultiplied;
  request.width = width;
  request.height = height;
  request.seeds = seeds;
  request.tolerance = fill.tolerance_percent;
  request.options = {fill.close_gap, fill.sample, fill.contiguous, fill.wall_canvas_edge};
  request.edge_aa = fill.aa;
  auto planes = paint::magic_wand_region(request);
  source.reset();
  if (!planes) return set_notice(app, "Magic Wand", planes.error().message);

  document::SelectionMask& sel = app.documents.selection;
  const std::vector<std::uint8_t> base = sel.mask;
  document::set_coverage_from_plane(sel, planes->coverage, seltool_start_mode(app), base);
  record_selection_change(app, base);
  update_selection_toolbar_anchor(app);
  app.frame.redraw_requested = true;
}

void selection_tool_pointer(AppState& app, commands::ToolId tool, const platform::CanvasPointerSample& s) {
  const SelectionToolState& st = app.selection_tools;
  // A gesture in progress keeps its own tool's handler.
  if (st.marquee_active) return press_marquee_select(app, s.phase, s.x, s.y);
  if (!st.lasso_points.empty()) return press_lasso_select(app, s.phase, s.x, s.y);
  if (!st.polygon_points.empty()) return press_polygon_select(app, s.phase, s.x, s.y);
  switch (tool) {
    case document::kRectSelectTool:
    case document::kEllipseSelectTool: return press_marquee_select(app, s.phase, s.x, s.y);
    case kLassoTool: return press_lasso_select(app, s.phase, s.x, s.y);
    case kPolygonSelectTool: return press_polygon_select(app, s.phase, s.x, s.y);
    case kMagicWandTool:
      if (s.phase == platform::PointerPhase::press) press_magic_wand(app, s.x, s.y);
      return;
    default: return;
  }
}

bool selection_gesture_pending(const AppState& app) {
  const SelectionToolState& st = app.selection_tools;
  return st.marquee_active || !st.lasso_points.empty() || !st.polygon_points.empty();
}

void refresh_selection_gesture_previews(AppState& app) {
  SelectionToolState& st = app.selection_tools;
  if (std::exchange(st.marquee_preview_pending, false) && st.marquee_active) {
    seltool_draw_marquee(app, st.marquee_preview_start, st.marquee_preview_end);
  }
  if (std::exchange(st.lasso_preview_pending, false) && st.lasso_points.size() >= 3) {
    seltool_draw_polygon(app, st.lasso_points);
    app.frame.redraw_requested = true;
  }
}

void commit_selection_gesture(AppState& app) {
  SelectionToolState& st = app.selection_tools;
  const bool pending = selection_gesture_pending(app);
  if (std::exchange(st.marquee_preview_pending, false) && st.marquee_active) {
    seltool_draw_marquee(app, st.marquee_preview_start, st.marquee_preview_end);
  }
  if (std::exchange(st.lasso_preview_pending, false) && st.lasso_points.size() > 2) {
    seltool_draw_polygon(app, st.lasso_points);
  }
  st.marquee_active = false;
  st.lasso_points.clear();
  st.polygon_points.clear();
  if (pending) seltool_finish_gesture(app);
}

bool step_back_selection_gesture(AppState& app) {
  SelectionToolState& st = app.selection_tools;
  document::SelectionMask& sel = app.documents.selection;
  if (const std::size_t n = st.polygon_points.size(); n > 0) {
    st.polygon_points.pop_back();
    if (n < 4) {
      if (st.selection_snapshot) document::replace_selection_mask(sel, *st.selection_snapshot);
      if (n == 1) st.selection_snapshot.reset();
    } else if (st.selection_snapshot) {
      seltool_draw_polygon(app, st.polygon_points);
    }
  } else if (st.marquee_active || !st.lasso_points.empty()) {
    st.marquee_active = false;
    st.marquee_start = {};
    st.marquee_preview_pending = false;
    st.lasso_points.clear();
    st.lasso_preview_pending = false;
    if (auto snapshot = std::exchange(st.selection_snapshot, std::nullopt)) {
      document::replace_selection_mask(sel, *snapshot);
    }
  } else {
    return false;
  }
  update_selection_toolbar_anchor(app);
  app.frame.redraw_requested = true;
  return true;
}

}  // namespace tamsel::app
