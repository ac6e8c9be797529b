#include "ui/shell/status_timeline_host.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ui/widgets/helpers.h"

namespace tamsel::ui {

TimelineCellSize timeline_cell_size(std::uint8_t setting, float zoom) {
  constexpr std::array<TimelineCellSize, 3> sizes{{{38, 28}, {54, 40}, {86, 64}}};
  const TimelineCellSize base = sizes[std::min<std::size_t>(setting, 2)];
  return {std::round(zoom * base.width), base.height};
}

Id timeline_zoom_id(const Ui& ui) { return ui.make_id("timeline_zoom"); }

Id timeline_offset_id(const Ui& ui) { return ui.make_id("timeline_offset"); }

float show_timeline_host(Ui& ui, const ThemePalette& palette, const TimelineHostInputs& in) {
  const Rect area = ui.max_rect();
  ui.painter().line_segment({area.min.x, area.min.y + 0.5f}, {area.max.x, area.min.y + 0.5f},
                            Stroke{1.0f, palette.separator});
  ui.add_space(4.0f);

  const Id zoom_id = timeline_zoom_id(ui);
  float zoom = ui.memory().get_or_insert(zoom_id, 1.0f);
  const auto pointer = ui.input().pointer_pos();
  if (pointer && area.contains(*pointer) && std::isfinite(in.zoom_factor) && in.zoom_factor > 0.0f &&
      in.zoom_factor != 1.0f) {
    zoom = std::clamp(zoom * in.zoom_factor, kTimelineMinZoom, kTimelineMaxZoom);
  }

  ui.horizontal([&](Ui& row) {
    if (in.transport_row) in.transport_row(row);
  });
  ui.add_space(4.0f);
  ui.horizontal([&](Ui& row) {
    if (in.frame_row) in.frame_row(row, zoom);
  });
  zoom = std::isfinite(zoom) ? std::clamp(zoom, kTimelineMinZoom, kTimelineMaxZoom) : 1.0f;
  ui.memory().insert(zoom_id, zoom);
  ui.add_space(6.0f);
  paint_theme_separator(ui);
  ui.add_space(4.0f);

  const Id offset_id = timeline_offset_id(ui);
  float offset = ui.memory().get_or_insert(offset_id, 0.0f);
  TimelineBodyArgs args{timeline_cell_size(in.cell_size_setting, zoom), std::max<std::uint32_t>(in.frame_count, 1),
                        offset, offset_id};
  float overflow = 0.0f;
  ui.allocate_ui_with_layout(ui.available_size(), Layout::top_down(), [&](Ui& body) {
    if (in.body) overflow = in.body(body, args);
  });
  ui.memory().insert(offset_id, std::isfinite(offset) ? offset : 0.0f);
  return overflow;
}

}  // namespace tamsel::ui
