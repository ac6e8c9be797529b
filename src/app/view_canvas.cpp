#include "app/view_canvas.h"

#include <string>

#include "app/app_state.h"
#include "render/startup_resources.h"
#include "render/view_fit.h"

namespace tamsel::app {

Status check_canvas_fits_device(const AppState& app, std::uint32_t width, std::uint32_t height) {
  if (!app.gpu) return {};
  const std::uint32_t max_side = app.gpu->device.limits().max_texture_dimension_2d;
  if (max_side == 0 || render::canvas_image_fits(width, height, max_side)) return {};
  return make_error(ErrorCode::limit, "A canvas of " + std::to_string(width) + " \u00d7 " + std::to_string(height) +
                                          " px is larger than this graphics device can show (" +
                                          std::to_string(max_side) + " px on a side at most).");
}

void rebuild_canvas_for_document(AppState& app) {
  const std::uint32_t width = app.documents.canvas_width, height = app.documents.canvas_height;
  render::CanvasState& canvas = app.canvas;
  if (app.gpu && canvas.resources && !render::canvas_image_matches(*canvas.resources, width, height)) {
    render::resize_canvas_image(app.gpu->device, *canvas.resources, width, height);
  }
  // Nothing kept for the old canvas or document survives it (its flattened
  // image among them), even when the size stayed.
  canvas.render = {};
  canvas.invalidation.damage_bounds = {};
  render::reset_canvas_invalidation(canvas.invalidation, width, height);
  render::invalidate_canvas_after_edit(canvas.invalidation);
  canvas.view = render::fitted_canvas_view(width, height, canvas.canvas_view_rect);
  canvas.render_needed = true;
  canvas.rendered_revision.reset();
}

void move_canvas_viewport(AppState& app, const std::array<float, 4>& viewport) {
  render::refit_canvas_view(app.canvas.view, app.documents.canvas_width, app.documents.canvas_height,
                            app.canvas.canvas_view_rect, viewport);
  app.canvas.canvas_view_rect = viewport;
}

void zoom_app_view_at_point(AppState& app, double factor, double x, double y) {
  if (!app.documents.document_open) return;
  if (render::zoom_canvas_view_at_point(app.canvas.view, app.documents.canvas_width, app.documents.canvas_height,
                                        app.canvas.canvas_view_rect, static_cast<float>(factor), x, y)) {
    app.frame.redraw_requested = true;
  }
}

}  // namespace tamsel::app
