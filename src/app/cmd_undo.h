#pragma once
// Undo and Redo (codes 68 and 67): each first settles or backs out of what
// the user is in the middle of (a stroke still in the brush worker is
// committed so that it is what gets undone; a gesture, a text session or a
// modal canvas edit is backed out of instead of stepping the history), and
// only then takes one step of the open document's history, re-rendering the
// tiles the step changed. A stroke in progress, an open filter dialog, the
// layer-effects editor or a filter preview stop them.
//
// UI thread only.

#include <optional>

#include "document/undo_steps.h"

namespace tamsel::app {

struct AppState;

void undo_last_edit(AppState& app);
void redo_last_edit(AppState& app);

// One step of the open document's history over the application's selection,
// timeline, panels and tile store, the rulers handed into the step and taken
// back out; nothing of what the commands do around it. Needs a tile store.
std::optional<document::StepOutcome> step_document_history(AppState& app, bool redo, document::ViewContext view);

}  // namespace tamsel::app
