#pragma once
// The areas that carry out the operations commands hand over (cmd_services.h).
// Each area lists the operations it owns beside the function that performs
// them, in its own file; the default `CommandServices::perform` looks an
// operation up in these lists, so a command reaches its owner without one
// shared switch that every area edits.
//
// UI thread only.

#include <span>

#include "app/cmd_services.h"
#include "commands/tool_state.h"
#include "platform/pointer_sample.h"

namespace tamsel::app {

using OperationBody = void (*)(AppState&, const commands::AppCommand&);

struct OperationHandler {
  CommandOperation op;
  OperationBody run;
};

// New layers and folders, renaming and the attribute commands (layer_new_ops.cpp).
std::span<const OperationHandler> layer_creation_operations();
// Delete, move, reorder, dissolve, group and duplicate (layer_structure_ops.cpp).
std::span<const OperationHandler> layer_structure_operations();
// Merge Down, Merge Visible and rasterizing (layer_merge_ops.cpp).
std::span<const OperationHandler> layer_merge_operations();
// Canvas size, image size, resolution, rotate, flip and crop (canvas_ops.cpp).
std::span<const OperationHandler> canvas_operations();
// Masks, fill and adjustment layers, Color Lookup and embedded originals (layer_mask_ops.cpp).
std::span<const OperationHandler> mask_and_fill_operations();
// Rulers, guides, view and interface scale (ruler_ops.cpp).
std::span<const OperationHandler> ruler_and_view_operations();
// Stroke layers (stroke_layer_ops.cpp).
std::span<const OperationHandler> stroke_layer_operations();
// The Select menu, Quick Mask, Modify and saved selections (selection_ops.cpp).
std::span<const OperationHandler> selection_operations();
// Copy, Cut, Paste, Paste as New Layer, Delete and Delete Outside (clipboard_ops.cpp).
std::span<const OperationHandler> clipboard_operations();
// The Transform session and Layer Move (transform_ops.cpp).
std::span<const OperationHandler> transform_operations();
// Mesh Warp and Liquefy (warp_ops.cpp).
std::span<const OperationHandler> warp_operations();
// Edit Transform and Rasterize Transform (retained_transform_ops.cpp).
std::span<const OperationHandler> retained_transform_operations();
// Applying a picked colour and ending a gradient stop pick (pick_ops.cpp).
std::span<const OperationHandler> pick_operations();

// The body that performs `op`, or null when no area owns it yet.
OperationBody find_operation_body(CommandOperation op);

// Pointer samples of the tools the press dispatcher does not run itself
// (tool_press.h) go to the area that owns the tool, looked up the same way.
using ToolEventBody = void (*)(AppState&, commands::ToolId, const platform::CanvasPointerSample&);

struct ToolEventHandler {
  commands::ToolId tool;
  ToolEventBody run;
};

// The selection tools and the Magic Wand (selection_ops.cpp).
std::span<const ToolEventHandler> selection_tool_events();
// The Transform tool (transform_ops.cpp).
std::span<const ToolEventHandler> transform_tool_events();
// Mesh Warp and Liquefy (warp_ops.cpp).
std::span<const ToolEventHandler> warp_tool_events();
// The colour pick (pick_ops.cpp).
std::span<const ToolEventHandler> pick_tool_events();

// The body that handles pointer samples of `tool`, or null when none does.
ToolEventBody find_tool_event_body(commands::ToolId tool);

}  // namespace tamsel::app
