#include "app/quick_mask.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/app_state.h"
#include "app/cmd_services.h"
#include "app/pending_shape.h"
#include "app/selection_store.h"
#include "app/stroke_lifecycle.h"
#include "render/flattened_image.h"

namespace tamsel::app {

void toggle_quick_mask(AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return;
  command_services(app).finish_pending_stroke(app);
  commit_active_stroke(app);
  if (app.pending_shape.shape) commit_pending_shape(app);
  SelectionToolState& st = app.selection_tools;
  document::SelectionMask& sel = app.documents.selection;
  app.frame.redraw_requested = true;
  if (app.paint_stroke.quick_mask) {
    app.paint_stroke.quick_mask = false;
    if (st.quick_mask_selected_all && !st.quick_mask_edited) document::clear_selection_mask(sel);
    update_selection_toolbar_anchor(app);
    return;
  }
  st.quick_mask_selected_all = !sel.has_selection;
  st.quick_mask_edited = false;
  if (!sel.has_selection) {
    const std::vector<std::uint8_t> all(sel.mask.size(), 255);
    document::replace_selection_mask(sel, all);
    update_selection_toolbar_anchor(app);
  }
  app.paint_stroke.quick_mask = true;
}

bool merge_coverage_bytes(std::span<std::uint8_t> mask, std::uint32_t width, std::uint32_t x0, std::uint32_t y0,
                          std::uint32_t x1, std::uint32_t y1, std::span<const std::uint8_t> coverage, float amount,
                          bool add) {
  if (x1 < x0 || y1 < y0 || x1 >= width) return false;
  const std::uint64_t w = std::uint64_t{x1} - x0 + 1, h = std::uint64_t{y1} - y0 + 1;
  if (coverage.size() < w * h || mask.size() < (std::uint64_t{y1} + 1) * width) return false;
  const float a = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
  bool changed = false;
  for (std::uint64_t r = 0; r < h; ++r) {
    for (std::uint64_t c = 0; c < w; ++c) {
      const std::uint8_t cov = coverage[r * w + c];
      if (cov == 0) continue;
      const auto v = static_cast<int>(std::min(255.0f, 0.5f + a * static_cast<float>(cov)));
      std::uint8_t& b = mask[(y0 + r) * width + x0 + c];
      const int next = add ? std::min(255, b + v) : std::max(0, b - v);
      if (next != b) {
        b = static_cast<std::uint8_t>(next);
        changed = true;
      }
    }
  }
  return changed;
}

void merge_coverage_into_selection(AppState& app, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                                   std::uint32_t y1, float amount, bool add) {
  const std::uint32_t width = app.documents.canvas_width, height = app.documents.canvas_height;
  if (x0 >= width || y0 >= height || !app.gpu || !app.hub.stroke_overlay) return;
  x1 = std::min(x1, width - 1);
  y1 = std::min(y1, height - 1);
  if (x1 < x0 || y1 < y0) return;
  render::StrokeOverlay& overlay = *app.hub.stroke_overlay;
  auto rgba = render::read_back_texture_region(app.gpu->device, overlay.queue, overlay.texture, x0, y0, x1 - x0 + 1,
                                               y1 - y0 + 1);
  if (!rgba) return;
  std::vector<std::uint8_t> coverage(rgba->size() / 4);
  for (std::size_t i = 0; i < coverage.size(); ++i) coverage[i] = (*rgba)[i * 4 + 3];
  document::SelectionMask& sel = app.documents.selection;
  const std::vector<std::uint8_t> old_mask = sel.mask;
  std::vector<std::uint8_t> working = sel.mask;
  if (!merge_coverage_bytes(working, width, x0, y0, x1, y1, coverage, amount, add)) return;
  document::replace_selection_mask(sel, working);
  record_selection_change(app, old_mask);
  app.selection_tools.quick_mask_edited = true;
  update_selection_toolbar_anchor(app);
  app.frame.redraw_requested = true;
}

}  // namespace tamsel::app
