#include "app/workspace_mode.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/cmd_services.h"
#include "app/pending_edits.h"

namespace tamsel::app {

namespace {

constexpr const char* kAnimationEffectsBody =
    "Animation keys currently transform only one layer at a time, so a styled layer could separate from its "
    "generated effects. Make the generated effect layers independent or remove the live effects, then try again.";
constexpr const char* kAnimationClonesBody =
    "A clone follows one drawing, and Animation cels do not yet carry per-frame clone bindings. Break the clone "
    "links (Layer > Break Link) or delete the clone layers, then try again.";

// What Animation cannot keep of the open document: live effects first, then clones.
std::optional<Notice> animation_refusal(const AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return std::nullopt;
  const std::vector<document::Layer>& layers = app.documents.document->layers;
  for (const document::Layer& l : layers) {
    if (l.effects) return Notice{kAnimationEffectsTitle, kAnimationEffectsBody};
  }
  for (const document::Layer& l : layers) {
    if (l.clone_link) return Notice{kAnimationClonesTitle, kAnimationClonesBody};
  }
  return std::nullopt;
}

// Why the open document cannot enter Animation; false when it can.
bool refuse_animation(AppState& app) {
  std::optional<Notice> why = animation_refusal(app);
  if (why) set_notice(app, why->title, std::move(why->body));
  return why.has_value();
}

// A vector node that holds no object: a group with nothing but empty groups below.
bool vector_node_is_empty(const document::VectorNode& node) {
  if (node.payload_bytes != 0) return false;
  return std::all_of(node.children.begin(), node.children.end(),
                     [](const document::VectorNodeRef& c) { return !c || vector_node_is_empty(*c); });
}

// Nothing could be lost by switching: unchanged, never saved, no file, at
// least one layer and no vector object.
bool document_untouched(const AppState& app) {
  const document::DocumentSet& docs = app.documents;
  if (docs.modified || document::has_unsaved_changes(docs.history) || docs.file_path) return false;
  const document::Document& doc = *docs.document;
  if (doc.layers.empty()) return false;
  for (const document::Layer& l : doc.layers) {
    if (!l.vector_content) continue;
    for (const document::VectorNodeRef& root : l.vector_content->roots) {
      if (root && !vector_node_is_empty(*root)) return false;
    }
  }
  return true;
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
      select_tool(app, before);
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

void request_workspace_mode(AppState& app, ui::WorkspaceMode mode) {
  const bool book = command_services(app).book_open(app);
  if (mode == ui::WorkspaceMode::animation && book) return;
  const bool no_document = !app.documents.document_open || !app.documents.document;
  if (book || no_document || mode == app.shell.workspace_mode || document_untouched(app) ||
      app.settings.settings.dont_ask_mode_switch ||
      (mode == ui::WorkspaceMode::animation && app.playback.timeline.frame_count >= 2)) {
    set_workspace_mode(app, mode);
    return;
  }
  const std::optional<std::filesystem::path>& path = app.documents.file_path;
  app.shell.dialogs.mode_switch_prompt =
      ui::ModeSwitchPrompt{static_cast<std::uint8_t>(mode), path ? path->filename().string() : "Untitled"};
}

std::optional<Notice> leave_animation_if_unsupported(AppState& app) {
  if (app.shell.workspace_mode != ui::WorkspaceMode::animation) return std::nullopt;
  std::optional<Notice> why = animation_refusal(app);
  if (why) set_workspace_mode(app, ui::WorkspaceMode::illustration);
  return why;
}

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
  if (services.commit_pending_edits) {
    services.commit_pending_edits(app);
  } else {
    command_services(app).commit_pending_edits(app);
  }
  if (app.tools.active_tool == commands::kToolLiquefy && services.cancel_liquefy_session) {
    services.cancel_liquefy_session(app);
  }

  // The per-mode tool memory: the old mode keeps its tool, the new one gets its own back.
  commands::ToolState& tools = app.tools;
  remember_tool_brush(app.brush, tools.active_tool);
  tools.mode_tools[static_cast<std::size_t>(old)] = tools.active_tool;
  app.shell.workspace_mode = mode;
  const commands::ToolId remembered = tools.mode_tools[static_cast<std::size_t>(mode)];
  tools.active_tool = mode == ui::WorkspaceMode::vector ? vector_mode_tool(remembered) : remembered;
  find_tool_brush_preset(app.brush, tools.active_tool);
  reset_tool_interaction_state(app);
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
