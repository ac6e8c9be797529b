#pragma once
// The timeline's host, the body of the panel above the status bar in the
// animation workspace: the top edge line, the transport and frame rows, a
// separator, then the layer column and cel grid in the space left. It keeps
// the timeline's zoom and the vertical offset that the layer column and the
// cel grid share in the toolkit's per-id memory, and reports how far the
// grid's contents overflow, which the root uses to fit the panel. The rows
// and the grid are the timeline panel's; until it lands they are empty hooks.
//
// UI thread, inside a UI pass.

#include <cstdint>
#include <functional>
#include <vector>

#include "commands/app_command.h"
#include "ui/ui.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui {

struct TimelineCellSize {
  float width = 0.0f;
  float height = 0.0f;
  friend bool operator==(const TimelineCellSize&, const TimelineCellSize&) = default;
};
// The cel size of a cell size setting (0 to 2; larger settings as 2), its
// width zoomed and rounded.
TimelineCellSize timeline_cell_size(std::uint8_t setting, float zoom);
inline constexpr float kTimelineMinZoom = 0.4f;
inline constexpr float kTimelineMaxZoom = 3.0f;

struct TimelineBodyArgs {
  TimelineCellSize cell;
  std::uint32_t frame_count = 1;  // at least 1
  float& vertical_offset;         // shared by the layer column and the cel grid
  Id offset_id;                   // where the offset is kept
};

struct TimelineHostInputs {
  std::uint32_t frame_count = 0;
  std::uint8_t cell_size_setting = 0;
  // The frame's zoom factor (a pinch in progress, else the zoom step); 1 when none.
  float zoom_factor = 1.0f;
  std::vector<commands::AppCommand>* commands = nullptr;
  std::function<void(Ui&)> transport_row;
  std::function<void(Ui&, float& zoom)> frame_row;
  // Draws the layer column and cel grid; returns how far their contents
  // overflow the visible height.
  std::function<float(Ui&, TimelineBodyArgs&)> body;
};

// The ids under which the zoom and the vertical offset are kept.
Id timeline_zoom_id(const Ui& ui);
Id timeline_offset_id(const Ui& ui);

// Returns the overflow the body reported (0 without a body).
float show_timeline_host(Ui& ui, const ThemePalette& palette, const TimelineHostInputs& in);

}  // namespace tamsel::ui
