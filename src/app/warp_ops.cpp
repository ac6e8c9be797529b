// Mesh Warp and Liquefy: their commands and pointer samples.

#include "app/app_state.h"
#include "app/operation_handlers.h"
#include "app/warp_liquefy.h"
#include "app/warp_mesh.h"

namespace tamsel::app {
namespace {

constexpr commands::ToolId kToolMeshWarp = 25;

void mesh_tool_sample(AppState& app, commands::ToolId, const platform::CanvasPointerSample& s) {
  mesh_warp_pointer_event(app, static_cast<std::uint8_t>(s.phase), s.x, s.y);
}

void liquefy_tool_sample(AppState& app, commands::ToolId, const platform::CanvasPointerSample& s) {
  liquefy_pointer_event(app, static_cast<std::uint8_t>(s.phase), s.x, s.y, s.pressure);
}

void confirm_mesh_warp(AppState& app, const commands::AppCommand&) { commit_mesh_warp_session(app); }
void cancel_mesh_warp(AppState& app, const commands::AppCommand&) { cancel_mesh_warp_session(app); }
void reset_mesh_warp(AppState& app, const commands::AppCommand&) { reset_mesh_warp_grid(app); }

constexpr OperationHandler kWarpOperations[] = {
    {CommandOperation::commit_mesh_warp_session, &confirm_mesh_warp},
    {CommandOperation::cancel_mesh_warp_session, &cancel_mesh_warp},
    {CommandOperation::reset_mesh_warp_grid, &reset_mesh_warp},
};

constexpr ToolEventHandler kWarpToolEvents[] = {
    {kToolMeshWarp, &mesh_tool_sample},
    {commands::kToolLiquefy, &liquefy_tool_sample},
};

}  // namespace

std::span<const OperationHandler> warp_operations() { return kWarpOperations; }
std::span<const ToolEventHandler> warp_tool_events() { return kWarpToolEvents; }

}  // namespace tamsel::app
