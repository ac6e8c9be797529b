#pragma once
// The Stats tab's grid of facts about the open document: active drawing time,
// strokes, layers, and canvas size with resolution. Shell texts are English.
//
// UI thread only (the formatters: any thread).

#include <cstdint>
#include <string>

#include "ui/ui.h"

namespace tamsel::ui::shell {

struct DocumentStatsInputs {
  std::uint64_t active_drawing_ms = 0;
  std::uint64_t stroke_count = 0;
  std::uint32_t canvas_width = 0;
  std::uint32_t canvas_height = 0;
  float dpi = 0.0f;
  std::uint64_t layer_count = 0;  // entries of the document's layer list
};

// "1h 5m 3s" from an hour on, "2m 0s" from a minute on, else "59s"; truncated.
std::string format_active_drawing_time(std::uint64_t ms);
// "2480 × 3508 px @ 300 DPI": the resolution rounded to a whole number
// (one that is not a number shows as 0; a huge one saturates).
std::string format_canvas_size_text(std::uint32_t width, std::uint32_t height, float dpi);

// Four rows of label and value, the labels in one column.
void show_document_stats_grid(Ui& ui, const DocumentStatsInputs& inputs);

}  // namespace tamsel::ui::shell
