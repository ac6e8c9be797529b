#pragma once
// The root of the main window's UI: once per UI pass it frames the canvas
// with the fixed panels (bars along the top and the bottom, the timeline in
// the animation workspace, the tool strip, the left rail and the two dock
// areas), fills the middle with the Book workspace or the home screen when
// one is shown, and then runs the pieces drawn over the whole window in
// their fixed order: graphic text input, the vector canvas menu, the dock
// drop zones, the hosted prompts and dialogs, the canvas overlays and the
// last hosted windows. It changes nothing itself: clicks become commands in
// the frame context, and the rectangles it lays out are written back there.
//
// UI thread only, inside a UI pass.

#include "ui/shell/root_frame_context.h"

namespace tamsel::ui::shell {

// Ids of the root's panels (the context remembers their sizes under them).
inline constexpr std::string_view kTopBarId = "top_bar";
inline constexpr std::string_view kToolOptionsBarId = "tool_options_bar";
inline constexpr std::string_view kDocumentTabsBarId = "document_tabs_bar";
inline constexpr std::string_view kStatusBarId = "status_bar";
inline constexpr std::string_view kTimelinePanelId = "timeline_panel";
inline constexpr std::string_view kToolStripId = "tool_strip";
inline constexpr std::string_view kLeftPanelsRailId = "left_panels_rail";
inline constexpr std::string_view kLeftDockPanelId = "left_dock_panel";
inline constexpr std::string_view kMainDockPanelId = "main_dock_panel";
inline constexpr std::string_view kCentralPanelId = "central_panel";

// Timeline sizes (points).
inline constexpr float kTimelineDefaultHeight = 300.0f;
inline constexpr float kTimelineMinHeight = 120.0f;
// How far from the timeline's top edge a double click fits it to its content.
inline constexpr float kTimelineFitReach = 4.0f;
// Width of the strips the canvas scrollbars take from the canvas area.
inline constexpr float kScrollbarStrip = 12.0f;

// The values the root derives before any panel.
RootLayoutFlags derive_root_layout_flags(const settings::DockState& main_dock, const settings::DockState& left_dock,
                                         LeftPanelsMode mode, const HomeView& home, const BookView& book,
                                         float root_width);

// The height a double click on the timeline's top edge asks for: the panel's
// height plus what its content wants, at least 120 and at most 70 % of the
// screen height (or 120 when that is less).
float timeline_fit_height(float height, float fit_extra, float screen_height);

// The frame context of one pass from the pass's inputs and the shell state
// behind them (`inputs.shell`; without it the shell values keep their defaults).
RootFrameContext make_root_frame_context(const UiPassInputs& inputs, const ThemePalette& theme);

// Draws the whole main window UI into `ctx` (between begin_frame and
// end_frame). The panels write their rectangles and `canvas_area` into `frame`.
void show_main_window_ui(Context& ctx, RootFrameContext& frame, const RootHooks& hooks);

// After the pass: what the shell state keeps of it (the canvas area, the dock
// rectangles, whether the left dock was laid out, the timeline's height).
void store_root_frame_results(const RootFrameContext& frame, ShellState& shell);

}  // namespace tamsel::ui::shell
