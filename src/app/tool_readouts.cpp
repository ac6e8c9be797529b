#include "app/tool_readouts.h"

#include <cmath>
#include <system_error>

namespace tamsel::app {

void fill_undo_redo_readout(bool undo_entries, bool redo_entries, bool pending_canvas_edit, ui::Readouts& out) {
  out.pending_canvas_edit = pending_canvas_edit;
  out.undo_available = undo_entries || pending_canvas_edit;
  out.redo_available = redo_entries || pending_canvas_edit;
}

std::optional<ui::TransformReadout> transform_readout(const std::optional<EditTransformSource>& transform) {
  if (!transform || transform->mode != 0) return std::nullopt;
  constexpr float kTwoPi = 6.2831855f, kPi = 3.1415927f;
  float angle = std::fmod(transform->rotation, kTwoPi);
  if (angle > kPi) {
    angle -= kTwoPi;
  } else if (angle < -kPi) {
    angle += kTwoPi;
  }
  ui::TransformReadout r;
  r.rotation_degrees = angle * 57.29578f;
  r.scale_percent = {transform->scale[0] * 100.0f, transform->scale[1] * 100.0f};
  r.offset = transform->offset;
  return r;
}

ui::TextStyleReadout raster_text_style_readout(const RasterTextEditSource& edit) {
  ui::TextStyleReadout r;
  const TextDefaultStyle& d = edit.default_style;
  r.size = d.size;
  r.color = d.color;
  r.bold = d.bold;
  r.italic = d.italic;
  r.selection = edit.selection_flag && edit.selection_start < edit.selection_end;
  if (!r.selection) return r;
  for (auto it = edit.runs.rbegin(); it != edit.runs.rend(); ++it) {
    if (it->start <= edit.selection_start && edit.selection_start < it->end) {
      r.size = it->size.value_or(d.size);
      r.color = it->color.value_or(d.color);
      r.bold = it->bold == kStyleFlagUnset ? d.bold : it->bold != 0;
      r.italic = it->italic == kStyleFlagUnset ? d.italic : it->italic != 0;
      break;
    }
  }
  for (const TextStyleRunSource& run : edit.runs) {
    if (run.start < edit.selection_end && run.end > edit.selection_start) {
      r.overlaps_styled_run = true;
      break;
    }
  }
  return r;
}

ui::TextStyleReadout vector_text_style_readout(const VectorTextStyleSource& summary,
                                               const document::FontMetrics* face) {
  ui::TextStyleReadout r;
  r.selection = summary.selection;
  r.size = summary.size;
  r.bold = summary.bold;
  r.italic = summary.italic;
  r.overlaps_styled_run = summary.overlaps_styled_run;
  if (face && face->units_per_em != 0 && std::isfinite(summary.size)) {
    const float line = static_cast<float>(face->ascender) - static_cast<float>(face->descender);
    if (line > 0.0f) r.size = summary.size * static_cast<float>(face->units_per_em) / line;
  }
  return r;
}

ui::ColorizeReadout colorize_readout(const document::Document* doc, const ColorizeToolSource& tool) {
  ui::ColorizeReadout r;
  if (const document::Layer* layer = doc ? governing_colorize_layer(*doc) : nullptr) {
    r.found = true;
    r.hint_count = layer->colorize->hints.size();
    r.leak = layer->colorize->drop_leaks;
    r.walls = layer->colorize->walls != 0;
    r.levels = layer->colorize->wall_level;
  } else {
    r.leak = tool.default_leak;
    r.walls = tool.default_walls;
    r.levels = tool.default_levels;
  }
  return r;
}

ui::TimelapseReadout timelapse_readout(const std::optional<TimelapseSource>& timelapse, Instant now) {
  ui::TimelapseReadout r;
  if (!timelapse) return r;
  for (const TimelapseSegmentSource& s : timelapse->finished) r.frames += s.frames;
  if (!timelapse->finished.empty()) r.resolution = timelapse->finished.front().resolution;
  const auto& live = timelapse->recording;
  if (!live) return r;
  r.frames += live->frames;
  if (!r.resolution) r.resolution = live->resolution;
  r.recording = true;
  r.paused = live->pause_start.has_value();
  Duration paused = live->paused_total;
  if (live->pause_start) paused += now - *live->pause_start;
  const Duration elapsed = std::max(Duration::zero(), (now - live->start) - paused);
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
  r.seconds = static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(live->file, ec);
  r.bytes_on_disk = (ec ? 0 : static_cast<std::uint64_t>(size)) + timelapse->finished_bytes;
  return r;
}

}  // namespace tamsel::app
