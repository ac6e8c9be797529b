#include "app/workspace_mode.h"

#include <utility>
#include <vector>

#include "app/app_state.h"

namespace tamsel::app {

namespace {

constexpr const char* kAnimationEffectsBody =
    "Animation keys currently transform only one layer at a time, so a styled layer could separate from its "
    "generated effects. Make the generated effect layers independent or remove the live effects, then try again.";
constexpr const char* kAnimationClonesBody =
    "A clone follows one drawing, and Animation cels do not yet carry per-frame clone bindings. Break the clone "
    "links (Layer > Break Link) or delete the clone layers, then try again.";

// Why the open document cannot enter Animation; false when it can.
bool refuse_animation(AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return false;
  const std::vector<document::Layer>& layers = app.documents.document->layers;
  for (const document::Layer& l : layers) {
    if (l.effects) {
      set_notice(app, kAnimationEffectsTitle, kAnimationEffectsBody);
      return true;
    }
  }
  for (const document::Layer& l : layers) {
    if (l.clone_link) {
      set_notice(app, kAnimationClonesTitle, kAnimationClonesBody);
      return true;
    }
  }
  return false;
}

void end_vector_mask_editing(AppState& app) {
  commands::VectorMaskEditing& m = app.tools.vector_mask;
  if (app.mode_services.commit_vector_mask_edit) app.mode_services.commit_vector_mask_edit(app);
  m.edit_pending = false;
  m.target_layer.reset();
  m.target_point.reset();
  if (m.saved_mask_editing != 2) m.mask_editing = m.saved_mask_editing != 0;
  m.saved_mask_editing = 2;
  const commands::ToolId before = std::exchange(m.tool_before, commands::kNoTool);
  if (app.tools.active_tool == commands::kToolDirectSelect && before != commands::kToolDirectSelect &&
      before != commands::kNoTool) {
    if (app.mode_services.select_tool) {
      app.mode_services.select_tool(app, before);
    } else {
      app.tools.active_tool = before;
    }
  }
}

void mark_whole_canvas_dirty(AppState& app) {
  const std::uint64_t columns = (std::uint64_t{app.documents.canvas_width} + 255) / 256;
  const std::uint64_t rows = (std::uint64_t{app.documents.canvas_height} + 255) / 256;
  app.canvas.render_needed = true;
  if (!app.mode_services.mark_canvas_tiles_dirty) return;
  std::vector<std::uint64_t> tiles(columns * rows);
  for (std::uint64_t i = 0; i < tiles.size(); ++i) tiles[i] = i;
  app.mode_services.mark_canvas_tiles_dirty(app, tiles);
}

}  // namespace

const char* workspace_mode_setting(ui::WorkspaceMode mode) {
  switch (mode) {
    case ui::WorkspaceMode::vector:
      return "vector";
    case ui::WorkspaceMode::animation:
      return "animation";
    case ui::WorkspaceMode::illustration:
      break;
  }
  return "illustration";
}

commands::ToolId vector_mode_tool(commands::ToolId remembered) {
  return commands::is_vector_tool(remembered) && remembered != commands::kToolPanel ? remembered : commands::kToolGraphicSelect;
}

void set_workspace_mode(AppState& app, ui::WorkspaceMode mode) {
  const ui::WorkspaceMode old = app.shell.workspace_mode;
  if (mode == old) return;
  if (mode == ui::WorkspaceMode::animation && refuse_animation(app)) return;
  WorkspaceModeServices& services = app.mode_services;
  const auto request_redraw = [&app] { app.frame.redraw_requested = true; };

  // Playback belongs to Animation: stop it (and the audio) before any session is committed.
  if (old == ui::WorkspaceMode::animation && app.playback.timeline.playing) {
    PlaybackHooks hooks;
    hooks.invalidate_canvas_keeping_frames = [&app] { app.canvas.render_needed = true; };
    hooks.request_redraw = request_redraw;
    halt_playback(app.playback, hooks);
  }

  end_vector_mask_editing(app);
  request_redraw();
  if (services.commit_pending_edits) services.commit_pending_edits(app);
  if (app.tools.active_tool == commands::kToolLiquefy && services.cancel_liquefy_session) {
    services.cancel_liquefy_session(app);
  }

  // The per-mode tool memory: the old mode keeps its tool, the new one gets its own back.
  commands::ToolState& tools = app.tools;
  tools.mode_tools[static_cast<std::size_t>(old)] = tools.active_tool;
  app.shell.workspace_mode = mode;
  const commands::ToolId remembered = tools.mode_tools[static_cast<std::size_t>(mode)];
  tools.active_tool = mode == ui::WorkspaceMode::vector ? vector_mode_tool(remembered) : remembered;
  if (services.apply_mode_layouts) services.apply_mode_layouts(app, old, mode);

  if (old == ui::WorkspaceMode::animation) {
    if (services.refresh_all_clone_layers) services.refresh_all_clone_layers(app);
    if (services.queue_all_colorize_layers) {
      services.queue_all_colorize_layers(app);
    } else {
      queue_all_colorize_solves(app);
    }
  }
  if (mode == ui::WorkspaceMode::animation && services.ensure_animation_layer_setup) {
    services.ensure_animation_layer_setup(app);
  }

  settings::Settings& s = app.settings.settings;
  s.last_active_mode = workspace_mode_setting(mode);
  if (services.tool_name) {
    s.last_graphic_tool = services.tool_name(tools.mode_tools[static_cast<std::size_t>(ui::WorkspaceMode::vector)]);
  }
  save_settings_now(app);

  if (mode == ui::WorkspaceMode::animation || old == ui::WorkspaceMode::animation) mark_whole_canvas_dirty(app);
  request_redraw();
}

}  // namespace tamsel::app
