#include "app/dropped_files.h"

#include "app/app_state.h"

namespace tamsel::app {

DropTargets drop_targets_of(const AppState& app) {
  DropTargets t;
  t.reference_rect = app.shell.reference.drop_rect;
  t.pixels_per_point = static_cast<float>(app.window_scale) * app.shell.ui_scale;
  t.document_open = app.documents.document_open && !app.shell.home_visible;
  return t;
}

bool over_reference_panel(const DropTargets& t, std::int32_t x, std::int32_t y) {
  if (!t.reference_rect || !(t.pixels_per_point > 0.0f)) return false;
  const float px = static_cast<float>(x) / t.pixels_per_point;
  const float py = static_cast<float>(y) / t.pixels_per_point;
  const auto& r = *t.reference_rect;
  return px >= r[0] && py >= r[1] && px <= r[2] && py <= r[3];
}

DroppedFileRoutes route_dropped_files(const platform::PendingDrop& drop, const DropTargets& targets) {
  DroppedFileRoutes routes;
  const bool over_reference = over_reference_panel(targets, drop.x, drop.y);
  for (const std::string& path : drop.paths) {
    if (over_reference && platform::has_importable_image_extension(path)) {
      if (targets.document_open) routes.reference_images.emplace_back(path);
      continue;
    }
    routes.documents.emplace_back(path);
  }
  return routes;
}

}  // namespace tamsel::app
