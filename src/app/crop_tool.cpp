#include "app/crop_tool.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/canvas_resize.h"
#include "app/cmd_services.h"
#include "app/notice.h"
#include "app/tool_press.h"
#include "common/saturating_cast.h"
#include "document/geometry_ops.h"

namespace tamsel::app {

namespace {

bool crop_tool_active(const AppState& app) { return app.tools.active_tool == kToolCrop; }

std::array<float, 4> whole_canvas_rect(const AppState& app) {
  return {0.0f, 0.0f, static_cast<float>(app.documents.canvas_width), static_cast<float>(app.documents.canvas_height)};
}

void crop_become_idle_over_canvas(AppState& app) {
  if (!app.documents.document_open) return;
  app.cmd.crop.state = kCropIdle;
  app.cmd.crop.rect = whole_canvas_rect(app);
}

// A canvas point in window pixels through the view.
std::array<double, 2> crop_canvas_to_window(const AppState& app, double x, double y) {
  const std::array<float, 4>& r = app.canvas.canvas_view_rect;
  const auto side = [](float v) { return std::isfinite(v) && v >= 1.0f ? static_cast<std::uint32_t>(std::min(v, 1e9f)) : 1u; };
  const auto p = document::canvas_point_to_view(app.canvas.view, side(r[2]), side(r[3]), app.documents.canvas_width,
                                                app.documents.canvas_height, x, y);
  return {p[0] + r[0], p[1] + r[1]};
}

std::int64_t crop_round(double v) { return saturating_cast<std::int64_t>(std::round(v)); }

bool crop_edges_differ(const AppState& app) {
  const CropState& c = app.cmd.crop;
  return std::abs(c.rect[0]) > 0.5f || std::abs(c.rect[1]) > 0.5f ||
         std::abs(c.rect[2] - static_cast<float>(app.documents.canvas_width)) > 0.5f ||
         std::abs(c.rect[3] - static_cast<float>(app.documents.canvas_height)) > 0.5f;
}

}  // namespace

std::uint32_t crop_side(float length) {
  const std::int64_t rounded = crop_round(length);
  const std::int64_t clamped = rounded < 17 ? 16 : std::min<std::int64_t>(rounded, kMaxCanvasSide);
  return static_cast<std::uint32_t>(clamped) & ~std::uint32_t(1);
}

void crop_tool_press(AppState& app, int phase, double x, double y) {
  if (!app.documents.document_open || !app.documents.document) return;
  CropState& c = app.cmd.crop;
  const paint::Vec2 at = canvas_point_of(app, x, y);
  const float px = at.x, py = at.y;
  if (phase == 0) {
    bool taken = false;
    if (c.state != kCropNone) {
      const float mx = (c.rect[0] + c.rect[2]) / 2, my = (c.rect[1] + c.rect[3]) / 2;
      // top-left, top, top-right, left, right, bottom-left, bottom, bottom-right
      const std::array<std::array<float, 2>, 8> handles{{{c.rect[0], c.rect[1]},
                                                          {mx, c.rect[1]},
                                                          {c.rect[2], c.rect[1]},
                                                          {c.rect[0], my},
                                                          {c.rect[2], my},
                                                          {c.rect[0], c.rect[3]},
                                                          {mx, c.rect[3]},
                                                          {c.rect[2], c.rect[3]}}};
      constexpr std::array<std::array<std::uint8_t, 2>, 8> selectors{{{0xFF, 0xFF},
                                                                      {0, 0xFF},
                                                                      {1, 0xFF},
                                                                      {0xFF, 0},
                                                                      {1, 0},
                                                                      {0xFF, 1},
                                                                      {0, 1},
                                                                      {1, 1}}};
      for (std::size_t i = 0; i < handles.size() && !taken; ++i) {
        const auto w = crop_canvas_to_window(app, handles[i][0], handles[i][1]);
        if (std::hypot(w[0] - x, w[1] - y) < 14.0) {
          c.state = kCropResizing;
          c.horizontal_handle = selectors[i][0];
          c.vertical_handle = selectors[i][1];
          taken = true;
        }
      }
      if (!taken && px >= c.rect[0] && px <= c.rect[2] && py >= c.rect[1] && py <= c.rect[3]) {
        c.state = kCropMoving;
        taken = true;
      }
    }
    if (!taken) {
      c.rect = {px, py, px, py};
      c.state = kCropCreating;
    }
    c.drag_start = {px, py};
    c.rect_at_drag_start = c.rect;
  } else if (phase == 1) {
    const auto& s = c.rect_at_drag_start;
    if (c.state == kCropCreating) {
      c.rect = {std::min(c.drag_start[0], px), std::min(c.drag_start[1], py), std::max(c.drag_start[0], px),
                std::max(c.drag_start[1], py)};
    } else if (c.state == kCropMoving) {
      const float dx = px - c.drag_start[0], dy = py - c.drag_start[1];
      c.rect = {s[0] + dx, s[1] + dy, s[2] + dx, s[3] + dy};
    } else if (c.state == kCropResizing) {
      if (c.horizontal_handle == 0xFF) c.rect[0] = std::min(px, c.rect[2] - 8);
      if (c.horizontal_handle == 1) c.rect[2] = std::max(px, c.rect[0] + 8);
      if (c.vertical_handle == 0xFF) c.rect[1] = std::min(py, c.rect[3] - 8);
      if (c.vertical_handle == 1) c.rect[3] = std::max(py, c.rect[1] + 8);
    }
  } else if (c.state != kCropNone) {
    c.state = kCropIdle;
    if (c.rect[0] > c.rect[2]) std::swap(c.rect[0], c.rect[2]);
    if (c.rect[1] > c.rect[3]) std::swap(c.rect[1], c.rect[3]);
  }
  app.frame.redraw_requested = true;
}

void apply_crop(AppState& app) {
  CropState& c = app.cmd.crop;
  if (command_services(app).book_open(app)) {
    c.state = kCropNone;
    set_notice(app, "Book page size is fixed",
               "Every page in a Book uses the Book's shared canvas size. Close the Book to crop a standalone "
               "document.");
    app.frame.redraw_requested = true;
    return;
  }
  const std::uint8_t was = c.state;
  const std::array<float, 4> rect = c.rect;
  c.state = kCropNone;
  if (was == kCropNone) return;
  const float left = std::min(rect[0], rect[2]), right = std::max(rect[0], rect[2]);
  const float top = std::min(rect[1], rect[3]), bottom = std::max(rect[1], rect[3]);
  const std::uint32_t width = crop_side(right - left), height = crop_side(bottom - top);
  if (std::abs(top) < 0.5f && std::abs(left) < 0.5f && width == app.documents.canvas_width &&
      height == app.documents.canvas_height) {
    crop_become_idle_over_canvas(app);
    return;
  }
  paint::CanvasTransform t;
  t.offset_x = static_cast<float>(-crop_round(left));
  t.offset_y = static_cast<float>(-crop_round(top));
  resize_canvas(app, {width, height, app.documents.canvas_dpi}, t);
  // A refused resize leaves the rectangle over the unchanged canvas.
  if (c.state == kCropNone) crop_become_idle_over_canvas(app);
}

void cancel_crop(AppState& app) {
  app.cmd.crop.state = kCropNone;
  crop_become_idle_over_canvas(app);
  app.frame.redraw_requested = true;
}

bool crop_rect_is_edited(const AppState& app) {
  return crop_tool_active(app) && app.cmd.crop.state != kCropNone && crop_edges_differ(app);
}

void reset_edited_crop_rect(AppState& app) {
  if (!crop_rect_is_edited(app)) return;
  app.cmd.crop.state = kCropNone;
  crop_become_idle_over_canvas(app);
}

void reset_crop_rect(AppState& app) {
  if (!crop_rect_is_edited(app)) return;
  reset_edited_crop_rect(app);
  app.frame.redraw_requested = true;
}

void reset_crop_to_canvas(AppState& app) {
  app.cmd.crop.rect = whole_canvas_rect(app);
  app.cmd.crop.state = crop_tool_active(app) ? kCropIdle : kCropNone;
}

void crop_to_selection(AppState& app) {
  const document::SelectionMask& sel = app.documents.selection;
  if (!sel.has_selection) return;
  CropState& c = app.cmd.crop;
  c.state = kCropIdle;
  c.rect = {static_cast<float>(sel.bounds.x0), static_cast<float>(sel.bounds.y0), static_cast<float>(sel.bounds.x1) + 1.0f,
            static_cast<float>(sel.bounds.y1) + 1.0f};
  apply_crop(app);
  if (!crop_tool_active(app)) c.state = kCropNone;
}

std::optional<std::array<std::array<float, 2>, 4>> crop_overlay_corners(const AppState& app) {
  const CropState& c = app.cmd.crop;
  if (!crop_tool_active(app) || !app.documents.document_open || c.state == kCropNone) return std::nullopt;
  std::array<std::array<float, 2>, 4> out{};
  const std::array<std::array<float, 2>, 4> corners{
      {{c.rect[0], c.rect[1]}, {c.rect[2], c.rect[1]}, {c.rect[2], c.rect[3]}, {c.rect[0], c.rect[3]}}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto w = crop_canvas_to_window(app, corners[i][0], corners[i][1]);
    out[i] = {narrow_to_float(w[0]), narrow_to_float(w[1])};
  }
  return out;
}

}  // namespace tamsel::app
