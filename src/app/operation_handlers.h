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

// The body that performs `op`, or null when no area owns it yet.
OperationBody find_operation_body(CommandOperation op);

}  // namespace tamsel::app
