#pragma once
// The command executor: the one place every command runs through, whether it
// comes from a menu, a shortcut, the command palette, a dialog or a tool.
// It applies the application-wide guards in order (a quit in progress, the
// pen pressure calibration, an open live preview, a gesture in progress, a
// pending save or export confirmation, a running Book export, an open Book),
// runs the preparation steps (queued fills, the pending ruler edit, pending
// tool sessions before selection commands) and hands the command to the one
// family that owns its code (cmd_routes.h, cmd_families.h).
//
// UI thread only; re-entrant (a family may run a follow-up command).

#include <cstdint>
#include <optional>

#include "commands/app_command.h"
#include "common/result.h"
#include "document/document.h"
#include "document/edit_history.h"

namespace tamsel::app {

struct AppState;

// Makes a document of `width` x `height` pixels with `paper` (none: a
// transparent background) the open one: its brush worker, its live stroke
// overlay, an empty history, the canvas image at its size and a view that
// fits it. A size the graphics device cannot hold, or a failure to make the
// document, leaves the open document as it was.
Status start_new_document(AppState& app, std::uint32_t width, std::uint32_t height,
                          std::optional<document::LinearRgba> paper, float dpi);
// Its document half: the new document on `tiles` with its brush worker, live
// overlay (with a device) and empty history; no size check, and the canvas
// image and view are left to the caller.
Status install_new_document(AppState& app, document::TileDevice& tiles, std::uint32_t width, std::uint32_t height,
                            std::optional<document::LinearRgba> paper, float dpi);

// The same for a document made elsewhere (an opened or recovered one) with
// its history; it has no file path and no unsaved changes until the caller
// gives it them.
Status install_document(AppState& app, document::Document doc, document::EditHistory history, std::uint32_t width,
                        std::uint32_t height, float dpi);

// Runs one command. True when it reached the family that owns its code and
// that family took it, or a guard answered it (a Book redirection or
// refusal); false when a guard dropped it, its family is not built yet, or
// no command has its code (reported on the error stream, nothing else).
bool execute_app_command(AppState& app, const commands::AppCommand& command);

}  // namespace tamsel::app
