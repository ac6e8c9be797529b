#include "app/enclose_fill.h"

#include <string>
#include <variant>

#include "app/app_state.h"
#include "app/cmd_services.h"
#include "app/hub_steps.h"
#include "app/layer_commands.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_brush.h"
#include "app/tool_press.h"
#include "app/tool_shape.h"
#include "paint/brushlib_enclose.h"
#include "render/canvas_invalidation.h"
#include "render/stroke_commit.h"

namespace tamsel::app {

namespace {

constexpr const char* kEncloseName = "Enclose and Fill";

// The refusals that apply when the fill would land in the layer's pixels.
// True when the command may go on.
bool enclose_accepts_layer_pixels(AppState& app, const document::Layer& layer, std::size_t index) {
  if (layer.vector_strokes) {
    raise_vector_layer_prompt(app, kEncloseName);
    return false;
  }
  // Asking whether to rasterize a text layer comes with the text tools.
  if (layer.text) return false;
  if (layer.clone_link) {
    set_notice(app, "Enclose and Fill is not available on a clone layer",
               "A clone layer shows the pixels of its source layer. Fill on the source layer, or edit the clone's "
               "mask.");
    return false;
  }
  if (index != 0 && layer.vector_content) {
    show_vector_layer_refusal(app, kEncloseName, "Fill on a raster layer, or edit the objects in the Vector workspace.");
    return false;
  }
  return !layer.fill && !layer.adjustment && !layer.colorize;
}

void write_enclosed_pixels(render::StrokeOverlay& overlay, const paint::EnclosedRegions& found,
                           const paint::PixelRect& r, const paint::MainColor& color) {
  const std::uint64_t rw = r.x1 - r.x0 + 1;
  for (std::uint64_t y = r.y0; y <= r.y1 && y < overlay.height; ++y) {
    for (std::uint64_t x = r.x0; x <= r.x1 && x < overlay.width; ++x) {
      std::uint8_t* p = &overlay.pixels[(y * overlay.width + x) * 4];
      if (found.mask[(y - r.y0) * rw + (x - r.x0)]) {
        p[0] = color.r, p[1] = color.g, p[2] = color.b, p[3] = 255;
      } else {
        p[0] = p[1] = p[2] = p[3] = 0;
      }
    }
  }
}

}  // namespace

void run_enclose_and_fill(AppState& app, FillServices& services) {
  if (!app.documents.document_open || !app.documents.document || !app.documents.selection.has_selection) return;
  commit_active_stroke(app);
  command_services(app).commit_pending_edits(app);
  render::apply_pending_dirty_rect(app.canvas.invalidation, app.hub.live_stroke.pending_dirty_rect);
  document::Document& doc = *app.documents.document;
  if (doc.active_layer >= doc.layers.size()) return;
  const document::Layer& layer = doc.layers[doc.active_layer];
  if (layer.locked) return;
  const bool mask_target = editing_active_layer_mask(app);
  if (!mask_target && !enclose_accepts_layer_pixels(app, layer, doc.active_layer)) return;
  if (services.is_layer_key_transformed(app, layer.id)) {
    return set_notice(app, "Transform keyframes",
                      "This frame shows the layer through a transform keyframe, so filling here would land in the "
                      "wrong place. Fill on a frame where the transform is at its original position.");
  }
  const bool blank_bottom = !mask_target && doc.active_layer == 0;
  const std::optional<FillSourceImage> source =
      sample_fill_source(app, services, app.tools.fill.sample_all_layers, blank_bottom);
  if (!source) {
    const auto& store = app.canvas.tile_store.device;
    const bool device_failed = store && store->device_health().has_value();
    // Without a reference layer or the composite, only the blank image can be missing: its size.
    if (blank_bottom && !device_failed && !app.tools.fill.sample_all_layers) {
      set_notice(app, paint::kEncloseStoppedTitle,
                 std::string(paint::enclosure_error_body(paint::EnclosureError::working_memory)));
    }
    return;
  }
  paint::WorkBudget budget = paint::start_work_budget(paint::EnclosureLimits{});
  const document::SelectionMask& sel = app.documents.selection;
  if (!sel.has_selection) return;
  const paint::PixelRect rect{sel.bounds.x0, sel.bounds.y0, sel.bounds.x1, sel.bounds.y1};
  const std::uint64_t width = app.documents.canvas_width, height = app.documents.canvas_height;
  auto result = paint::find_enclosed_regions(source->pixels, width, height, source->premultiplied, sel.mask, rect,
                                             app.tools.fill.tolerance_percent, app.tools.fill.sample, budget);
  if (const auto* error = std::get_if<paint::EnclosureError>(&result)) {
    return set_notice(app, paint::kEncloseStoppedTitle, std::string(paint::enclosure_error_body(*error)));
  }
  const paint::EnclosedRegions& found = std::get<paint::EnclosedRegions>(result);
  if (found.count == 0) {
    return set_notice(app, "Nothing enclosed to fill",
                      "Every region inside the selection touches its edge. Enclose the specks fully and try again.");
  }
  if (!app.hub.stroke_overlay || !app.gpu || rect.x1 >= width || rect.y1 >= height) return;
  const paint::MainColor color = app.brush.main_color;
  if (!mask_target) {
    if (is_paper_base_layer(app, doc.active_layer)) new_layer_when_painting_on_paper(app);
    render::push_recent_color(app.paint_stroke.recent_colors,
                              (std::uint32_t{color.r} << 16) | (std::uint32_t{color.g} << 8) | color.b);
  }
  render::StrokeOverlay& overlay = *app.hub.stroke_overlay;
  write_enclosed_pixels(overlay, found, rect, color);
  clear_stroke_preview_targets(app.gpu->device, overlay);
  const paint::DirtyRect dirty{rect.x0, rect.y0, rect.x1, rect.y1};
  render::upload_canvas_rect_to_gpu(overlay, dirty);
  app.hub.live_stroke.pending_dirty_rect = paint::merge_rects(app.hub.live_stroke.pending_dirty_rect, dirty);

  const std::vector<std::uint64_t> tiles = render::tile_indices_for_canvas_rect(
      app.documents.canvas_width, app.documents.canvas_height, rect.x0, rect.y0, rect.x1, rect.y1);
  auto ctx = stroke_commit_context(app);
  if (!ctx) return;
  // The commit always paints colour: it never reads the erase mode.
  ctx->stroke_blend_mode = 0;
  ctx->mask_editing_mode = app.tools.vector_mask.mask_editing;
  ctx->active_layer_mask_edit = mask_target;
  if (Status s = render::commit_stroke_tiles_to_active_target(*ctx, tiles); !s) {
    return set_notice(app, paint::kEncloseStoppedTitle, "The fill could not be written into the layer: " + s.error().message);
  }
  render::apply_pending_dirty_rect(app.canvas.invalidation, app.hub.live_stroke.pending_dirty_rect);
  app.paint_stroke.canvas_content_counter += 1;
  app.documents.modified = true;
}

}  // namespace tamsel::app
