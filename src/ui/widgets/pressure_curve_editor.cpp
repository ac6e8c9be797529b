#include "ui/widgets/pressure_curve_editor.h"

#include <array>
#include <optional>
#include <vector>

#include "ui/widgets/curve_editor_geometry.h"

namespace tamsel::ui {

namespace {

constexpr std::uint8_t kCurveBackgroundRadius = 3;
constexpr int kCurveSamples = 64;  // segments: 65 samples from x = 0 to 1
constexpr float kCurveLineWidth = 1.5f;
constexpr float kCurveHandleRadius = 4.0f;
constexpr float kCurveHandleOutline = 1.5f;
constexpr float kCurveEndDotRadius = 2.5f;

struct CurveDragIndex {
  std::optional<std::size_t> index;
};

void paint_curve_grid(const Painter& painter, const CurvePlot& plot) {
  const Color32 grid = Color32::from_rgba_unmultiplied(190, 200, 222, 31);
  for (const float f : {0.25f, 0.5f, 0.75f}) {
    const CurveScreenPos bottom = plot.to_screen({f, 0.0f});
    const CurveScreenPos top = plot.to_screen({f, 1.0f});
    painter.line_segment({bottom.x, bottom.y}, {top.x, top.y}, {1.0f, grid});
    const CurveScreenPos left = plot.to_screen({0.0f, f});
    const CurveScreenPos right = plot.to_screen({1.0f, f});
    painter.line_segment({left.x, left.y}, {right.x, right.y}, {1.0f, grid});
  }
}

void paint_curve_line(const Painter& painter, const CurvePlot& plot, const paint::PressureCurve& curve,
                      Color32 colour) {
  std::array<Pos2, kCurveSamples + 1> line;
  for (int i = 0; i <= kCurveSamples; ++i) {
    const float x = i == kCurveSamples ? 1.0f : static_cast<float>(i) / kCurveSamples;
    const CurveScreenPos p = plot.to_screen({x, paint::eval_pressure_curve(curve, x)});
    line[static_cast<std::size_t>(i)] = {p.x, p.y};
  }
  painter.line(line, {kCurveLineWidth, colour});
}

void paint_curve_handles(const Painter& painter, const CurvePlot& plot, const paint::PressureCurve& curve,
                         Color32 colour, Color32 fill, bool large) {
  const Color32 end_dot = Color32::from_rgba_unmultiplied(190, 200, 222, 102);
  const std::vector<paint::CurvePoint> points = paint::pressure_curve_points(curve);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const CurveScreenPos p = plot.to_screen(points[i]);
    const Pos2 at{p.x, p.y};
    if (!large && (i == 0 || i + 1 == points.size())) {
      painter.circle_filled(at, kCurveEndDotRadius, end_dot);
    } else {
      painter.circle_filled(at, kCurveHandleRadius, fill);
      painter.circle_stroke(at, kCurveHandleRadius, {kCurveHandleOutline, colour});
    }
  }
}

}  // namespace

Id pressure_curve_editor_id(std::uint64_t editor_key) { return Id::from_name("pressure_curve_editor").with(editor_key); }

bool pressure_curve_editor(Ui& ui, std::uint64_t editor_key, paint::PressureCurve& curve, Color32 colour, bool large) {
  const Id id = pressure_curve_editor_id(editor_key);
  const Id drag_memory_id = id.with("drag_index");
  const CurveEditorSize size = curve_editor_size(ui.available_width(), large);
  const Rect rect = ui.allocate_space({size.width, size.height});
  const Response response = ui.interact(rect, id, Sense::click_and_drag());
  const CurvePlot plot = CurvePlot::inside(rect.min.x, rect.min.y, rect.max.x, rect.max.y);
  const Painter painter = ui.painter().with_clip_rect(rect);
  const Color32 background = ui.visuals().extreme_bg_color;

  // The line shows the curve as the frame found it; edits show on the next frame.
  painter.rect_filled(rect, CornerRadius::same(kCurveBackgroundRadius), background);
  paint_curve_grid(painter, plot);
  paint_curve_line(painter, plot, curve, colour);

  const auto pointer = response.interact_pointer_pos();
  const bool editing = (response.drag_started() || response.dragged() || response.double_clicked()) && pointer;
  std::optional<paint::PressureCurve> before;
  if (editing) before = curve;
  TempMemory& memory = ui.ctx().memory();
  if (response.drag_started() && pointer) {
    // The press position picks: a quick drag may have left the handle by the
    // time the toolkit calls it a drag.
    const Pos2 origin = ui.input().press_origin().value_or(*pointer);
    memory.insert(drag_memory_id, CurveDragIndex{begin_curve_drag(curve, plot, {origin.x, origin.y}, large)});
  }
  if (response.dragged() && pointer) {
    if (const CurveDragIndex* drag = memory.get<CurveDragIndex>(drag_memory_id); drag && drag->index) {
      drag_curve_point(curve, *drag->index, plot.from_screen({pointer->x, pointer->y}), large);
    }
  }
  if (response.drag_stopped()) memory.remove(drag_memory_id);
  if (response.double_clicked() && pointer) remove_curve_point(curve, plot, {pointer->x, pointer->y}, large);

  paint_curve_handles(painter, plot, curve, colour, background, large);
  // Reported only when the curve really changed: holding a handle still is no edit.
  const bool changed = before && !(*before == curve);
  ui.record_widget(response, "pressure_curve", "", "");
  return changed;
}

}  // namespace tamsel::ui
