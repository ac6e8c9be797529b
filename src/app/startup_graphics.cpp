#include "app/startup_graphics.h"

namespace tamsel::app {

document::CanvasView initial_view_transform(const render::InitialCanvasView& placement) {
  document::CanvasView v;
  v.scale_x = placement.side / placement.area_width;
  v.scale_y = placement.side / placement.area_height;
  return v;
}

void create_startup_graphics(AppState& state, const StartupGraphicsInputs& inputs) {
  // The page budget is taken from the environment by the store itself.
  state.tile_store = render::TileStoreHandle{render::GpuTileDevice::create(inputs.device), false};
  render::PipelineContext context{inputs.device, inputs.queue, inputs.surface_format};
  state.render.emplace(render::create_startup_resources(context, inputs.resources));
  state.canvas_placement = state.render->view;
  state.canvas_view = initial_view_transform(state.canvas_placement);
}

}  // namespace tamsel::app
