#pragma once
// The tool options bar below the top bar: undo and redo centred, the active
// tool's badge and option sections from the left edge (continued right of the
// undo/redo pair when they do not fit), and at the right end the Erase toggle
// and brush colour of the painting tools and the More button whose popup shows
// the sections again.
//
// Each frame the bar measures its groups invisibly, picks the compaction level
// at which the option row fits (or splits it at a separator mark), then draws.
// Commands queued while only measuring go to a scratch list that is dropped.
//
// The root UI opens the bar's panel (top, below the top bar, 16 points taller
// than the style's interactive height, inner margin 8 by 6, filled with the
// palette's top-bar colour) and runs `arrange_tool_options_bar` in it.
//
// UI thread only, inside a UI pass. The separator marks and the compaction
// level are per-thread values that the option sections write while the bar
// measures them on the same thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_command.h"
#include "commands/tool_state.h"
#include "ui/ui.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui::shell {

inline constexpr std::uint16_t kCodeUndo = commands::kCodeUndo;
inline constexpr std::uint16_t kCodeRedo = commands::kCodeRedo;
inline constexpr std::uint16_t kCodeBrushColor = 129;
inline constexpr std::uint16_t kCodeToggleErase = 130;  // payload: the new erase flag
inline constexpr float kMorePopupMinWidth = 230.0f;
inline constexpr float kMorePopupSliderWidth = 140.0f;

enum class ToolOptionsTag : std::uint8_t { bar = 0, bar_overflow = 1, popup = 2 };

// How the option sections draw: in the bar at a compaction level (0 full
// size, higher more compact), in the bar after every level was tried (the
// tool's name moves into its icon's hover text), or in the More popup.
struct ToolOptionsMode {
  ToolOptionsTag tag = ToolOptionsTag::bar;
  std::uint8_t level = 0;
  friend bool operator==(const ToolOptionsMode&, const ToolOptionsMode&) = default;
};

// A separator between option sections, recorded while the row is measured.
struct ToolbarSeparatorMark {
  float start_x = 0.0f;  // the separator's left edge
  float next_x = 0.0f;   // where the next item begins
  friend bool operator==(const ToolbarSeparatorMark&, const ToolbarSeparatorMark&) = default;
};

// ---- The per-thread protocol between the bar and the option sections.
// Starts recording separator marks (an empty list) and sets the level count to 0.
void begin_toolbar_measure();
// Takes the marks recorded since begin_toolbar_measure and stops recording.
std::vector<ToolbarSeparatorMark> take_toolbar_separator_marks();
// Appends a mark while recording (nothing otherwise).
void push_toolbar_separator_point(float start_x, float next_x);
// A section declares its number of compaction levels (the largest is kept).
void raise_toolbar_compaction_levels(std::uint8_t levels);
std::uint8_t toolbar_compaction_levels();

// A vertical rule one interactive row high between option sections; records its mark.
void paint_toolbar_separator(Ui& ui, const ThemePalette& palette);

// The active tool's option sections, drawn left to right in `mode` (the
// per-tool panels; they capture their own inputs). They declare their
// compaction levels and draw separators with paint_toolbar_separator.
using ToolOptionSections =
    std::function<void(Ui&, ToolOptionsMode, commands::ToolId, std::vector<commands::AppCommand>&)>;

struct ToolOptionsBarContext {
  ThemePalette palette;
  std::string undo_chord;  // the shortcut texts the undo and redo hover texts name
  std::string redo_chord;
  commands::ToolId active_tool = commands::kToolBrush;
  bool can_undo = false;
  bool can_redo = false;
  ToolOptionSections sections;
  // The Snap toggle of the ruler-aware tools: offered when set, its state,
  // and what a change does (queues the tool's own command).
  bool snap_offered = false;
  bool snap_on = false;
  std::function<void(bool, std::vector<commands::AppCommand>&)> snap_changed;
  // The painting tools' end group: the brush's erase flag and colour.
  bool brush_erase = false;
  Color32 brush_color = Color32::black();
  std::vector<commands::AppCommand>* commands = nullptr;
};

// The painting tools (Brush, ink_pen, raster_pencil, airbrush) and the tools with a More popup.
inline constexpr bool is_painting_tool(commands::ToolId t) { return t < 4; }
inline constexpr bool offers_more_options(commands::ToolId t) { return t != 27 && t != 64 && t != 65; }

// Where the groups go in the bar's row R (x0..x1 wide, h high): the undo/redo
// pair of width U centred, the end group of width E at the right end, and the
// regions left and right of the pair for the option row (g: item spacing).
struct ToolOptionsPlacement {
  Rect undo_redo;
  float left_end = 0.0f;     // the left region runs from R's left edge to here
  Rect end_group;            // zero width without an end group
  float right_start = 0.0f;  // the right region of a split row
  float right_end = 0.0f;
};
ToolOptionsPlacement place_tool_options_groups(Rect row, float undo_redo_width, float end_width, float spacing);

// The mode the option row is drawn in and where it splits, if it does.
struct ToolOptionsFit {
  ToolOptionsMode mode;
  std::optional<ToolbarSeparatorMark> split;
};
// One measuring run: the row's width, its marks (offsets from the row's left
// edge) and the compaction levels its sections declared.
struct ToolOptionsMeasure {
  float width = 0.0f;
  std::vector<ToolbarSeparatorMark> marks;
  std::uint8_t levels = 0;
};
// Tries level 0, then levels 1 .. N, then one overflow pass; stops at the first
// that fits the left region (width LW) or splits at its last mark within LW so
// that the rest fits the right region (width RW).
ToolOptionsFit fit_tool_options_row(float left_width, float right_width,
                                    const std::function<ToolOptionsMeasure(ToolOptionsMode)>& measure);

// The leading items of the option row: the tool's badge (with its name when
// `shown`, else the name as hover text), a separator and the Snap toggle.
void show_tool_badge_and_snap(Ui& ui, const ToolOptionsBarContext& context, bool shown,
                              std::vector<commands::AppCommand>& out);
// The More button's id and its popup's id under the bar's Ui.
Id tool_options_more_id(Id bar);
Id tool_options_popup_id(Id bar);

// The bar's contents, once per frame, in the bar's content area.
void arrange_tool_options_bar(Ui& ui, const ToolOptionsBarContext& context);

}  // namespace tamsel::ui::shell
