#include "app/pointer_hover.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/app_state.h"
#include "app/cmd_services.h"
#include "app/stroke_lifecycle.h"
#include "document/geometry_ops.h"
#include "paint/pressure_curve.h"
#include "render/layer_readback.h"

namespace tamsel::app {

namespace {

// The tools whose hover highlights follow the pointer: Transform, Layer
// Move, Mesh, Operate and the vector Pen, Direct Select and Graphic Select.
bool hover_highlight_tool(commands::ToolId t) {
  return t == 13 || t == 24 || t == 25 || t == 28 || t == 36 || t == 37 || t == 38;
}

// The tools drawn with a brush outline: Brush, ink pen, pencil, airbrush,
// Eraser, Smudge, Blur and Liquefy.
bool brush_outline_tool(commands::ToolId t) { return t <= 6 || t == commands::kToolLiquefy; }

bool point_over_canvas_view(const AppState& app, double x, double y) {
  const std::array<float, 4>& r = app.canvas.canvas_view_rect;
  return x >= r[0] && y >= r[1] && x <= double{r[0]} + r[2] && y <= double{r[1]} + r[3];
}

std::uint32_t hover_view_side(float v) { return static_cast<std::uint32_t>(std::max(v, 1.0f)); }

// The brush's diameter in canvas pixels (or window pixels with the flag),
// sized by pressure when the brush does.
std::optional<std::pair<float, bool>> hover_brush_diameter(const AppState& app, commands::ToolId t) {
  if (t == commands::kToolLiquefy) {
    const auto& liquefy = app.cmd.tool_options.liquefy;
    return std::make_pair(liquefy.size, false);
  }
  if (t > 8) return std::nullopt;
  const paint::BrushData brush = active_brush_preset(app, t);
  float f = 1;
  if (brush.size_dynamics.by_pressure) {
    const float m = std::clamp(brush.size_dynamics.minimum, 0.0f, 1.0f);
    const bool mouse = app.input.canvas_hover.source == CanvasHover::Source::mouse;
    const float pressure = mouse ? 1.0f : app.pointer_tools.last_stroke_pressure;
    f = m + (1 - m) * paint::eval_pressure_curve(brush.size_dynamics.curve, pressure);
  }
  return std::make_pair(std::max(brush.size, 0.0f) * f, brush.size_on_screen);
}

// Whether the bottom layer is an opaque full background: a click on it picks nothing.
bool opaque_background_layer(const document::Layer& layer) {
  if (layer.opacity < 0.999f || layer.clipped || layer.mask || layer.blend_mode != document::BlendMode::normal) {
    return false;
  }
  return std::all_of(layer.pixels.slots.begin(), layer.pixels.slots.end(), [](const auto& t) { return t != nullptr; });
}

}  // namespace

void track_pointer_hover(AppState& app, double x, double y, bool is_pen) {
  CanvasHover& h = app.input.canvas_hover;
  const std::array<double, 2> p{x, y};
  const auto kind = is_pen ? CanvasHover::Source::pen : CanvasHover::Source::mouse;
  const commands::ToolId tool = app.tools.active_tool;
  if (h.source != kind) {
    h.current.reset();
    h.source = kind;
  }
  if (!(h.current && *h.current == p)) {
    h.previous = h.current;
    h.current = p;
  }
  if (!(h.hover && *h.hover == p)) {
    h.hover = p;
    if (hover_highlight_tool(tool)) app.frame.redraw_requested = true;
  }
  const bool wanted = point_over_canvas_view(app, x, y) && app.documents.document_open && brush_outline_tool(tool);
  if (h.brush_cursor && wanted && *h.brush_cursor == p) return;
  if (!h.brush_cursor && !wanted) return;
  if (wanted) {
    h.brush_cursor = p;
  } else {
    h.brush_cursor.reset();
  }
  app.frame.redraw_requested = true;
}

void clear_pointer_hover(AppState& app) {
  if (clear_canvas_hover(app.input.canvas_hover)) app.frame.redraw_requested = true;
}

std::optional<BrushCursorCircle> brush_cursor_circle(const AppState& app) {
  const auto& at = app.input.canvas_hover.brush_cursor;
  if (!at || !app.documents.document_open || !point_over_canvas_view(app, (*at)[0], (*at)[1])) return std::nullopt;
  const auto diameter = hover_brush_diameter(app, app.tools.active_tool);
  if (!diameter) return std::nullopt;
  const std::array<float, 4>& r = app.canvas.canvas_view_rect;
  const std::uint32_t vw = hover_view_side(r[2]), vh = hover_view_side(r[3]);
  const auto unit = document::view_point_to_canvas_unit(app.canvas.view, vw, vh, (*at)[0] - r[0], (*at)[1] - r[1]);
  if (!(unit[0] >= 0 && unit[0] <= 1 && unit[1] >= 0 && unit[1] <= 1)) return std::nullopt;
  const auto view = document::canvas_unit_to_view(app.canvas.view, vw, vh, unit[0], unit[1]);
  float radius = diameter->first / 2;
  if (!diameter->second) radius *= view_zoom_of(app, 1.0f);
  return BrushCursorCircle{{static_cast<float>(view[0] + r[0]), static_cast<float>(view[1] + r[1])},
                           std::max(radius, 1.0f)};
}

bool alt_layer_pick_applies(const AppState& app) {
  if (app.canvas_pick.alt_layer_pick_option != 1 || !app.input.alt_held) return false;
  const commands::ToolId t = app.tools.active_tool;
  if (t >= 36 && t <= 62) return false;
  if (t >= 27) return true;
  return ((0xFF01FFu >> t) & 1u) != 0;
}

void pick_layer_under_pointer(AppState& app, double x, double y) {
  CommandServices& services = command_services(app);
  finish_pending_stroke(app);
  if (!app.documents.document) return;
  document::Document& doc = *app.documents.document;
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  if (w == 0 || h == 0 || doc.layers.empty()) return;
  const std::array<float, 4>& r = app.canvas.canvas_view_rect;
  const document::CanvasPixel centre = document::view_point_to_canvas_pixel(
      app.canvas.view, hover_view_side(r[2]), hover_view_side(r[3]), w, h, x - r[0], y - r[1]);
  // The 3 x 3 probe, clamped to the canvas, and the tiles it touches.
  const std::uint64_t tiles_x = (std::uint64_t{w} + 255) / 256;
  std::vector<std::array<std::uint32_t, 2>> probe;
  std::vector<std::uint64_t> probe_tiles;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const std::int64_t px = std::int64_t{centre.x} + dx, py = std::int64_t{centre.y} + dy;
      if (px < 0 || py < 0 || px >= w || py >= h) continue;
      probe.push_back({static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py)});
      const std::uint64_t tile = std::uint64_t(py / 256) * tiles_x + std::uint64_t(px / 256);
      if (std::find(probe_tiles.begin(), probe_tiles.end(), tile) == probe_tiles.end()) probe_tiles.push_back(tile);
    }
  }
  const std::size_t lowest = opaque_background_layer(doc.layers[0]) ? 1 : 0;
  render::StoreTileReader reader(app.canvas.tile_store);
  std::optional<std::size_t> found;
  for (std::size_t i = doc.layers.size(); i-- > lowest && !found;) {
    if (!document::is_layer_effectively_visible(doc, i)) continue;
    const document::TileSlots& slots = doc.layers[i].pixels.slots;
    for (std::uint64_t tile : probe_tiles) {
      if (tile >= slots.size() || !slots[tile]) continue;
      const document::TileRef one[] = {slots[tile]};
      auto read = reader.read_tiles_rgba(one);
      if (!read || read->empty() || (*read)[0].size() < document::kTileBytes) return;
      const std::uint64_t tx = tile % tiles_x * 256, ty = tile / tiles_x * 256;
      const bool hit = std::any_of(probe.begin(), probe.end(), [&](const auto& p) {
        if (p[0] < tx || p[0] >= tx + 256 || p[1] < ty || p[1] >= ty + 256) return false;
        return (*read)[0][((p[1] - ty) * 256 + (p[0] - tx)) * 4 + 3] >= 8;
      });
      if (hit) {
        found = i;
        break;
      }
    }
  }
  if (!found || *found == doc.active_layer) return;
  services.finish_text_edit(app);
  services.commit_selection_shape(app);
  if (!app.documents.document || *found >= app.documents.document->layers.size()) return;
  app.documents.document->active_layer = *found;
  app.documents.document->selected_layers = {*found};
  app.frame.redraw_requested = true;
}

}  // namespace tamsel::app
