#include "app/startup_graphics.h"

namespace tamsel::app {

document::CanvasView initial_view_transform(const render::InitialCanvasView& placement) {
  document::CanvasView v;
  v.scale_x = placement.side / placement.area_width;
  v.scale_y = placement.side / placement.area_height;
  return v;
}

render::StartupResources build_startup_resources(const StartupGraphicsInputs& inputs,
                                                 const std::atomic<bool>* cancelled) {
  render::PipelineContext context{inputs.device, inputs.queue, inputs.surface_format, cancelled};
  return render::create_startup_resources(context, inputs.resources);
}

void install_startup_graphics(AppState& state, const gpu::Device& device, render::StartupResources resources) {
  // The page budget is taken from the environment by the store itself.
  state.canvas.tile_store = render::TileStoreHandle{render::GpuTileDevice::create(device), false};
  state.canvas.resources.emplace(std::move(resources));
  state.canvas.placement = state.canvas.resources->view;
  state.canvas.view = initial_view_transform(state.canvas.placement);
  const render::InitialCanvasView& p = state.canvas.placement;
  state.canvas.canvas_view_rect = {p.area_x, p.area_y, p.area_width, p.area_height};
}

void create_startup_graphics(AppState& state, const StartupGraphicsInputs& inputs) {
  install_startup_graphics(state, inputs.device, build_startup_resources(inputs));
}

}  // namespace tamsel::app
