// The main window's root hooks: each slot of the shell's root pass filled
// with its piece, reading the shell state and the pass's inputs.

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <system_error>

#include "app/canvas_overlays.h"
#include "app/gui_pass.h"
#include "commands/tool_names.h"
#include "i18n/language.h"
#include "ui/shell/dock_area.h"
#include "ui/shell/dock_drag.h"
#include "ui/shell/home_page.h"
#include "ui/shell/home_view.h"
#include "ui/shell/modal_host.h"
#include "ui/shell/options_bar.h"
#include "ui/shell/overlay_pass.h"
#include "ui/shell/root_ui.h"
#include "ui/shell/status_bar.h"
#include "ui/shell/status_timeline_host.h"
#include "ui/shell/strip_tool_strip.h"
#include "ui/shell/tabs_document_strip.h"

namespace tamsel::app {

namespace {

// What the hooks keep from pass to pass.
struct ShellHookState {
  ui::shell::DialogBodies dialog_bodies;
  // The home page's request for the New Document dialog, until the dialog opens.
  std::optional<ui::NewDocumentDialogRequest> new_document_request;
};

CanvasToScreen hooks_canvas_to_screen(const ui::UiPassInputs& in) {
  return CanvasToScreen{in.canvas.view, std::max<std::uint32_t>(in.canvas.canvas_width, 1),
                        std::max<std::uint32_t>(in.canvas.canvas_height, 1), in.canvas.viewport};
}

void hooks_menu_titles(ui::Ui& ui, ui::shell::RootFrameContext&) {
  // The menus themselves come with the commands; their titles hold the row.
  ui.with_layout(ui::Layout::left_to_right(ui::Align::center), [](ui::Ui& bar) {
    for (const char* key : {"menu.file", "menu.edit", "menu.view", "menu.image", "menu.layer", "menu.select",
                            "menu.filter", "menu.window", "menu.help"}) {
      bar.label(i18n::translate(key));
      bar.add_space(8.0f);
    }
  });
}

void hooks_tool_options(ui::Ui& ui, ui::shell::RootFrameContext& frame) {
  const ui::UiPassInputs& in = *frame.inputs;
  ui::shell::ToolOptionsBarContext bar;
  bar.palette = frame.theme;
  bar.undo_chord = "Ctrl+Z";
  bar.redo_chord = "Ctrl+Shift+Z";
  bar.active_tool = in.tool_view.tool;
  bar.can_undo = in.readouts.undo_available;
  bar.can_redo = in.readouts.redo_available;
  bar.commands = &frame.commands;
  ui::shell::arrange_tool_options_bar(ui, bar);
}

void hooks_document_tabs(ui::Ui& ui, ui::shell::RootFrameContext& frame) {
  // One document at a time until documents are opened side by side.
  const std::vector<ui::DocumentTabLabel> tabs{{std::string(i18n::translate("document.untitled")), false}};
  ui::show_document_tabs_host(ui, frame.theme, tabs, 0, frame.commands);
}

void hooks_status_bar(ui::Ui& ui, ui::shell::RootFrameContext& frame) {
  const ui::UiPassInputs& in = *frame.inputs;
  ui::StatusBarInputs bar;
  bar.active_tool = in.tool_view.tool;
  bar.tool_label =
      std::string(i18n::translate("tool." + std::string(commands::tool_name(in.tool_view.tool)) + ".label"));
  if (in.shell) {
    bar.readout = in.shell->view.status_readout;
    // The pass has dropped an expired notice before the bar draws.
    if (const auto& notice = in.shell->canvas_notice) {
      bar.notice = ui::StatusNotice{notice->title, notice->body, notice->weight};
    }
    bar.update = in.shell->update_status.state;
  }
  bar.canvas_width = in.canvas.canvas_width;
  bar.canvas_height = in.canvas.canvas_height;
  if (in.document) {
    bar.layer_count = in.document->layers.size();
    if (in.document->active_layer < in.document->layers.size()) {
      bar.active_layer_name = in.document->layers[in.document->active_layer].name;
    }
  }
  const CanvasToScreen to_screen = hooks_canvas_to_screen(in);
  bar.view_zoom = to_screen.scale() / std::max(in.pixels_per_point, 0.01f);
  bar.view_rotation = in.canvas.view.rotation * 180.0f / std::numbers::pi_v<float>;
  const float ppp = std::max(in.pixels_per_point, 0.01f);
  bar.canvas_centre_x = (in.canvas.viewport[0] + in.canvas.viewport[2] * 0.5f) / ppp;
  bar.commands = &frame.commands;
  ui::show_status_bar_host(ui, frame.theme, bar);
}

float hooks_timeline(ui::Ui& ui, ui::shell::RootFrameContext& frame) {
  ui::TimelineHostInputs timeline;
  timeline.frame_count = 1;
  timeline.commands = &frame.commands;
  return ui::show_timeline_host(ui, frame.theme, timeline);
}

void hooks_tool_strip(ui::Ui& ui, ui::shell::RootFrameContext& frame) {
  const ui::UiPassInputs& in = *frame.inputs;
  static const commands::ToolStrips kDefaultStrips;
  const commands::ToolStrips& strips = in.tool_strips ? *in.tool_strips : kDefaultStrips;
  ui::shell::ToolStripInputs strip;
  strip.palette = frame.theme;
  strip.content_rect = &frame.tool_strip_rect;
  strip.mode = frame.workspace_mode;
  strip.captions = in.shell ? in.shell->view.tool_strip_captions : true;
  strip.layout = frame.workspace_mode == ui::WorkspaceMode::vector ? &strips.vector : &strips.raster;
  strip.commands = &frame.commands;
  strip.active_tool = in.tool_view.tool;
  ui::shell::show_tool_strip(ui, strip);
}

void hooks_dock_area(ui::Ui& ui, ui::shell::RootFrameContext& frame, bool left) {
  ui::ShellState* shell = frame.inputs->shell;
  if (!shell) return;
  ui::DockHostInputs dock{&shell->docks, frame.workspace_mode, &frame.commands, frame.theme, nullptr};
  if (left) {
    ui::show_left_dock_area(ui, dock, frame.left_panels_rect);
  } else {
    ui::show_main_dock_area(ui, dock, frame.main_dock_rect);
  }
}

void hooks_drop_zones(ui::Context& ctx, ui::shell::RootFrameContext& frame) {
  const ui::ShellState* shell = frame.inputs->shell;
  if (!shell || shell->docks.drag.dragged_dock == ui::kDockNone) return;
  const ui::DockDropZones zones =
      ui::dock_drop_zones(frame.left_panels_rect, frame.tool_strip_rect, frame.main_dock_rect,
                          frame.flags.main_dock_collapsed, frame.canvas_area, ctx.input().screen_rect());
  ui::paint_dock_drop_zones(ctx, zones, ctx.input().pointer_pos(), frame.theme.accent);
}

void hooks_canvas_overlays(ui::Context& ctx, ui::shell::RootFrameContext& frame) {
  const ui::UiPassInputs& in = *frame.inputs;
  const ui::ShellState* shell = in.shell;
  const CanvasToScreen to_screen = hooks_canvas_to_screen(in);
  ui::shell::CanvasOverlayFrame f;
  f.canvas_area = frame.canvas_area;
  f.outer_bottom_right = frame.canvas_area.max;
  if (frame.scrollbars_shown && frame.document_open && frame.canvas_area.is_positive()) {
    f.outer_bottom_right += ui::Vec2{ui::shell::kScrollbarStrip, ui::shell::kScrollbarStrip};
  }
  f.document_open = in.document_shown;
  f.placeholder_blocked = frame.home_view.home_screen_open ||
                          (shell && (shell->dialogs.new_document_dialog || shell->dialogs.recovery_prompt ||
                                     shell->dialogs.welcome_back_prompt));
  f.scrollbars_shown = frame.scrollbars_shown;
  f.canvas_focus = frame.canvas_focus;
  f.workspace_mode = frame.workspace_mode;
  static const ui::ViewPreferences kDefaultView;
  f.canvas = canvas_frame_inputs(in.overlays, to_screen, shell ? shell->view : kDefaultView, in.tool_view.tool);
  f.edit = canvas_edit_overlays(in.overlays);
  if (in.document_shown && frame.canvas_area.is_positive()) {
    f.visible_canvas_quad = visible_canvas_quad(to_screen, frame.canvas_area, ctx.input().pixels_per_point());
  }
  // The scrollbar thumbs belong to the root's background; the painted
  // overlays take a layer of their own that lets the pointer through.
  ctx.background([&](ui::Ui& root) { ui::shell::show_canvas_overlays(root, f, frame.commands); });
}

void hooks_home_screen(ui::Ui& ui, ui::shell::RootFrameContext& frame, bool escape_leaves_home,
                       ShellHookState& state) {
  const ui::UiPassInputs& in = *frame.inputs;
  ui::ShellState* shell = in.shell;
  if (!shell) return;
  static const ui::ThumbnailMap kNoThumbnails;
  const ui::HomeScreenView view = ui::home_screen_view_from(in.home, shell->home_visible);
  ui::HomePageContext page{view,
                           frame.theme,
                           in.home_thumbnails ? *in.home_thumbnails : kNoThumbnails,
                           frame.commands,
                           state.new_document_request,
                           escape_leaves_home};
  ui::show_home_page(ui, page);
  if (state.new_document_request) {
    shell->dialogs.new_document_dialog = ui::OpenDialog{};
    state.new_document_request.reset();
  }
}

template <auto Show>
ui::shell::WindowStep hooks_dialog_step(std::shared_ptr<ShellHookState> state) {
  return [state = std::move(state)](ui::Context& ctx, ui::shell::RootFrameContext& frame) {
    ui::ShellState* shell = frame.inputs->shell;
    if (!shell) return;
    const ui::shell::DialogFrameValues values = ui::shell::dialog_frame_values(*frame.inputs);
    ui::shell::HostedDialogsResult r = Show(ctx, *shell, values, state->dialog_bodies, frame.commands);
    if (r.link_to_open) frame.link_to_open = std::move(r.link_to_open);
  };
}

bool hooks_finish_pass(ui::Context& ctx, ui::shell::RootFrameContext& frame, ui::ShellState& shell) {
  // The calibration window holds the pointer: no drop happens under it.
  if (frame.pen_calibration_open) return false;
  ui::DockDropFrame drop;
  drop.left_area = frame.left_panels_rect;
  drop.main_area = frame.main_dock_rect;
  drop.canvas_area = frame.canvas_area;
  drop.window = ctx.input().screen_rect();
  drop.left_area_shown = frame.left_dock_shown;
  drop.pointer = ui::DockDragPointer::from(ctx.input());
  return ui::finish_dock_drag(shell.docks, drop, frame.commands);
}

}  // namespace

ui::shell::RootHooks default_root_hooks() {
  auto state = std::make_shared<ShellHookState>();
  ui::shell::RootHooks hooks;
  hooks.prepare_docks = [](ui::Context& ctx, ui::shell::RootFrameContext& frame) {
    ui::ShellState* shell = frame.inputs->shell;
    if (!shell) return;
    // What the reference panel reports of itself is this pass's alone.
    shell->reference.drop_rect.reset();
    shell->reference.panel_hovered = false;
    ui::track_dragged_dock_tab(shell->docks, ui::DockDragPointer::from(ctx.input()), ui::reported_dock_tab_drag(ctx));
    frame.show_dock_drop_zones = shell->docks.drag.dragged_dock != ui::kDockNone;
  };
  hooks.top_bar_contents = hooks_menu_titles;
  hooks.tool_options = hooks_tool_options;
  hooks.document_tabs = hooks_document_tabs;
  hooks.status_bar = hooks_status_bar;
  hooks.timeline = hooks_timeline;
  hooks.tool_strip = hooks_tool_strip;
  hooks.left_dock_area = [](ui::Ui& ui, ui::shell::RootFrameContext& frame) { hooks_dock_area(ui, frame, true); };
  hooks.main_dock_area = [](ui::Ui& ui, ui::shell::RootFrameContext& frame) { hooks_dock_area(ui, frame, false); };
  hooks.home_screen = [state](ui::Ui& ui, ui::shell::RootFrameContext& frame, bool escape_leaves_home) {
    hooks_home_screen(ui, frame, escape_leaves_home, *state);
  };
  hooks.dock_drop_zones = hooks_drop_zones;
  hooks.hosted_dialogs = hooks_dialog_step<&ui::shell::show_hosted_dialogs>(state);
  hooks.canvas_overlays = hooks_canvas_overlays;
  hooks.last_hosted_windows = hooks_dialog_step<&ui::shell::show_last_hosted_windows>(state);
  hooks.finish_pass = hooks_finish_pass;
  return hooks;
}

}  // namespace tamsel::app
