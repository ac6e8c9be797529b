// Mesh Warp and Liquefy: their commands and pointer samples. Mesh Warp is
// not reachable yet: its Cancel does not give the lifted pixels back.

#include "app/app_state.h"
#include "app/operation_handlers.h"
#include "app/warp_liquefy.h"

namespace tamsel::app {
namespace {

void liquefy_tool_sample(AppState& app, commands::ToolId, const platform::CanvasPointerSample& s) {
  liquefy_pointer_event(app, static_cast<std::uint8_t>(s.phase), s.x, s.y, s.pressure);
}

constexpr ToolEventHandler kWarpToolEvents[] = {
    {commands::kToolLiquefy, &liquefy_tool_sample},
};

}  // namespace

std::span<const OperationHandler> warp_operations() { return {}; }
std::span<const ToolEventHandler> warp_tool_events() { return kWarpToolEvents; }

}  // namespace tamsel::app
