#include "ui/shell/strip_stats_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "ui/widgets/helpers.h"

namespace tamsel::ui::shell {

std::string format_active_drawing_time(std::uint64_t ms) {
  const std::uint64_t s = ms / 1000;
  if (ms >= 3'600'000) {
    return std::to_string(ms / 3'600'000) + "h " + std::to_string((s % 3600) / 60) + "m " + std::to_string(s % 60) +
           "s";
  }
  if (s >= 60) return std::to_string(s / 60) + "m " + std::to_string(s % 60) + "s";
  return std::to_string(s) + "s";
}

std::string format_canvas_size_text(std::uint32_t width, std::uint32_t height, float dpi) {
  // The resolution comes from a document file: never convert an unchecked float.
  std::uint64_t whole = 0;
  if (std::isfinite(dpi) && dpi > 0.0f) {
    const double rounded = std::round(static_cast<double>(dpi));
    whole = rounded >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(rounded);
  }
  return std::to_string(width) + " \u00D7 " + std::to_string(height) + " px @ " + std::to_string(whole) + " DPI";
}

void show_document_stats_grid(Ui& ui, const DocumentStatsInputs& in) {
  const std::array<std::pair<std::string_view, std::string>, 4> rows{{
      {"Active drawing time", format_active_drawing_time(in.active_drawing_ms)},
      {"Strokes", format_with_thousands_separators(in.stroke_count)},
      {"Layers", format_with_thousands_separators(in.layer_count)},
      {"Canvas", format_canvas_size_text(in.canvas_width, in.canvas_height, in.dpi)},
  }};
  const FontId body = ui.style().font(TextStyle::body);
  float column = 0.0f;
  for (const auto& row : rows) column = std::max(column, ui.ctx().text_width(row.first, body));
  for (const auto& [label, value] : rows) {
    ui.horizontal([&](Ui& row) {
      row.allocate_ui_with_layout({column, row.style().spacing.interact_size.y}, Layout::left_to_right(),
                                  [&](Ui& cell) { cell.label(label); });
      row.label(value);
    });
  }
}

}  // namespace tamsel::ui::shell
