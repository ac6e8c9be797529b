#pragma once
// The Select menu on the pixel selection: Select All, Deselect, Reselect,
// Invert Selection, Selection from Layer and Modify (Expand, Contract, Border,
// Feather). Each change of the mask is one undo step; a command that changes
// nothing records nothing. The vector workspace's object selection has no
// pixel mask to act on, so there the first four leave the mask alone.
//
// UI thread only.

#include "document/selection_modify.h"

namespace tamsel::app {

struct AppState;

void select_all(AppState& app);
void deselect(AppState& app);
void reselect(AppState& app);
void invert_selection(AppState& app);
void select_layer_alpha(AppState& app);
void modify_selection(AppState& app, document::ModifyKind kind, float amount);

}  // namespace tamsel::app
