#pragma once
// What the frame's UI pass inputs read of subsystems that are not built yet:
// the command table, the file operations, the autosave session, the shell
// UI's texture store and the canvas tools' sessions. Each subsystem installs
// its entry when it lands; an empty entry gives what an application without
// that subsystem has (nothing open, nothing running, nothing to show).
//
// UI thread only.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/canvas_overlays.h"
#include "app/tool_readouts.h"
#include "commands/command_catalog.h"
#include "common/thumbnail_textures.h"
#include "document/geometry_ops.h"

namespace tamsel::app {

struct AppState;

// Whether the open document's undo and redo lists hold entries.
struct HistoryEntries {
  bool undo = false;
  bool redo = false;
};

struct UiInputServices {
  // The command catalogue, with each entry's shortcut and availability now.
  std::function<commands::CommandCatalogView(const AppState&)> command_catalog;

  // File operations: names of the background work still running (document
  // save, recovery save, timelapse, animation, vector or Book export, in that
  // order); a running Book export; opening a native document as the live tab
  // (quietly while `HomeBackfillState::quiet_open` is set; a successful open
  // records the home thumbnail with `capture_home_thumbnail`); closing the
  // live tab.
  std::function<std::vector<std::string>(const AppState&)> describe_pending_work;
  std::function<bool(const AppState&)> book_export_running;
  std::function<void(AppState&, const std::filesystem::path&)> open_native_document;
  std::function<void(AppState&)> close_live_document_tab;

  // Autosave: the error of the last crash-recovery backup, while backups fail.
  std::function<std::optional<std::string>(const AppState&)> crash_recovery_error;

  // Shell UI: uploads a home thumbnail as a texture named "home_thumb" under
  // its path hash in `AppState::thumbnails`, replacing an older one.
  std::function<void(AppState&, const HomeThumbnailMessage&)> load_home_thumbnail_texture;

  // Canvas tools and their sessions.
  std::function<bool(const AppState&)> has_pending_canvas_edit;
  std::function<HistoryEntries(const AppState&)> history_entries;
  // Brings the ruler state in line with the active layer, then lends the aids.
  std::function<CanvasAidSources(AppState&)> canvas_aids;
  std::function<ColorizeToolSource(const AppState&)> colorize_tool;
  std::function<std::optional<EditTransformSource>(const AppState&)> edit_transform;
  std::function<std::optional<RasterTextEditSource>(const AppState&)> raster_text_edit;
  std::function<std::optional<VectorTextStyleSource>(const AppState&)> vector_text_style;
  std::function<std::optional<document::FontMetrics>(std::string_view family)> find_installed_font;
  std::function<std::optional<TimelapseSource>(const AppState&)> timelapse;
};

}  // namespace tamsel::app
