#pragma once
// Values the UI shows but that derive from the current edit: Undo and Redo
// availability, the Edit Transform's rotation and scale, the style under the
// text caret, the governing Colorize layer's settings and the timelapse
// recording's time, frames and size. Recomputed every frame before the UI pass.
//
// The transform, text and timelapse sessions belong to their tools; they lend
// their state through the source records here.
//
// Pure functions except that the timelapse readout reads a file's size; UI thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/canvas_overlays.h"
#include "common/clock.h"
#include "document/document.h"
#include "document/geometry_ops.h"
#include "ui/ui_pass_inputs.h"

namespace tamsel::app {

// An Edit Transform in progress.
struct EditTransformSource {
  std::uint8_t mode = 0;  // 0 the plain transform; other modes show no readout
  float rotation = 0.0f;  // radians
  std::array<float, 2> scale{1.0f, 1.0f};
  std::array<float, 2> offset{};
};

inline constexpr std::uint8_t kStyleFlagUnset = 2;

// A style run of a text being edited; unset values fall back to the default style.
struct TextStyleRunSource {
  std::uint64_t start = 0;  // character indices, end exclusive
  std::uint64_t end = 0;
  std::optional<float> size;
  std::optional<std::uint32_t> color;  // 0xRRGGBB
  std::uint8_t bold = kStyleFlagUnset;  // 0 off, 1 on, 2 unset
  std::uint8_t italic = kStyleFlagUnset;
};

struct TextDefaultStyle {
  float size = 0.0f;
  std::uint32_t color = 0;
  bool bold = false;
  bool italic = false;
};

struct RasterTextEditSource {
  bool selection_flag = false;
  std::uint64_t selection_start = 0;
  std::uint64_t selection_end = 0;
  std::vector<TextStyleRunSource> runs;
  TextDefaultStyle default_style;
};

// The style summary of the selected vector text objects.
struct VectorTextStyleSource {
  bool selection = false;
  float size = 0.0f;
  bool bold = false;
  bool italic = false;
  bool overlaps_styled_run = false;
  std::string family;
};

struct TimelapseSegmentSource {
  std::uint32_t frames = 0;
  std::array<std::uint32_t, 2> resolution{};
};

struct TimelapseRecordingSource {
  std::uint32_t frames = 0;
  std::array<std::uint32_t, 2> resolution{};
  Instant start{};
  Duration paused_total{};
  std::optional<Instant> pause_start;  // present while paused
  std::filesystem::path file;
};

struct TimelapseSource {
  std::vector<TimelapseSegmentSource> finished;
  std::uint64_t finished_bytes = 0;
  std::optional<TimelapseRecordingSource> recording;
};

// Undo (Redo) is available with entries on its list, or while a canvas edit
// is pending (Undo and Redo then cancel it).
void fill_undo_redo_readout(bool undo_entries, bool redo_entries, bool pending_canvas_edit, ui::Readouts& out);

// The rotation reduced to (-180, 180] degrees and the scale in percent;
// none unless a plain-mode transform is in progress.
std::optional<ui::TransformReadout> transform_readout(const std::optional<EditTransformSource>& transform);

ui::TextStyleReadout raster_text_style_readout(const RasterTextEditSource& edit);
// `face` is the installed face of the summary's family, when found: the size
// is then shown in the face's em units over its line height.
ui::TextStyleReadout vector_text_style_readout(const VectorTextStyleSource& summary,
                                               const document::FontMetrics* face);

ui::ColorizeReadout colorize_readout(const document::Document* doc, const ColorizeToolSource& tool);

// An unreadable recording file counts as 0 bytes.
ui::TimelapseReadout timelapse_readout(const std::optional<TimelapseSource>& timelapse, Instant now);

}  // namespace tamsel::app
