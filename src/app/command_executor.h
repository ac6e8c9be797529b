#pragma once
// The main window's command executor: one dispatch on the command's code.
// The codes the window needs to work are handled here; the rest are left
// for their owners and do nothing yet.
//
// UI thread only.

#include <cstdint>
#include <optional>

#include "commands/app_command.h"
#include "common/result.h"
#include "document/document.h"

namespace tamsel::app {

struct AppState;

// Makes a document of `width` x `height` pixels with `paper` (none: a
// transparent background) the open one: its brush worker, its live stroke
// overlay, the canvas image at its size and a view that fits it. A size the
// graphics device cannot hold, or a failure to make the document, leaves the
// open document as it was.
Status start_new_document(AppState& app, std::uint32_t width, std::uint32_t height,
                          std::optional<document::LinearRgba> paper, float dpi);

// Runs one command; whether its code is one this executor handles.
bool execute_app_command(AppState& app, const commands::AppCommand& command);

}  // namespace tamsel::app
