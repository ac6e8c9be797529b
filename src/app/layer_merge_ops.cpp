#include "app/layer_merge.h"
#include "app/operation_handlers.h"

namespace tamsel::app {

namespace {

void merge_down_body(AppState& app, const commands::AppCommand&) { merge_down(app); }
void merge_visible_body(AppState& app, const commands::AppCommand&) { merge_visible(app); }
void rasterize_body(AppState& app, const commands::AppCommand&) { rasterize_layer(app); }

constexpr OperationHandler kLayerMergeOperations[] = {
    {CommandOperation::merge_active_layer_down, &merge_down_body},
    {CommandOperation::merge_visible_layers, &merge_visible_body},
    {CommandOperation::rasterize_generated_layer, &rasterize_body},
};

}  // namespace

std::span<const OperationHandler> layer_merge_operations() { return kLayerMergeOperations; }

}  // namespace tamsel::app
