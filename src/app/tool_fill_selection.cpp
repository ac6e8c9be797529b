#include "app/tool_fill_selection.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/clone_layers.h"
#include "app/cmd_services.h"
#include "app/hub_steps.h"
#include "app/layer_commands.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_brush.h"
#include "app/tool_press.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {

namespace {

constexpr const char* kFillSelectionName = "Fill Selection";

// False when the layer's kind refuses the fill (the user was told where the kind has a message).
bool fill_selection_layer_accepted(AppState& app) {
  const document::Document& doc = *app.documents.document;
  const document::Layer& layer = doc.layers[doc.active_layer];
  if (layer.vector_strokes) {
    show_vector_layer_refusal(app, kFillSelectionName, "Rasterize the layer to use it.");
    return false;
  }
  // Asking whether to rasterize a text layer comes with the text tools.
  if (layer.text) return false;
  if (layer.clone_link) {
    clone_edit_refusal_message(app, kFillSelectionName);
    return false;
  }
  if (doc.active_layer != 0 && layer.vector_content) {
    show_vector_layer_refusal(app, kFillSelectionName, "Fill on a raster layer, or edit the objects in the Vector workspace.");
    return false;
  }
  return !(layer.fill || layer.adjustment || layer.colorize);
}

// Writes the colour into the overlay over the listed tiles, each pixel's
// coverage byte its selection byte, one tile buffer at a time.
void write_selection_fill(render::StrokeOverlay& overlay, const document::SelectionMask& sel,
                          std::span<const std::uint64_t> tiles, paint::MainColor color) {
  const std::uint64_t side = paint::kScratchTileSide, columns = paint::scratch_tiles_for(overlay.width);
  std::vector<std::uint8_t> tile(side * side * 4);
  for (const std::uint64_t index : tiles) {
    const std::uint64_t x0 = (index % columns) * side, y0 = (index / columns) * side;
    const std::uint64_t w = std::min<std::uint64_t>(side, overlay.width - x0);
    const std::uint64_t h = std::min<std::uint64_t>(side, overlay.height - y0);
    std::fill(tile.begin(), tile.end(), std::uint8_t{0});
    for (std::uint64_t y = 0; y < h; ++y) {
      const std::uint8_t* row = sel.mask.data() + (y0 + y) * overlay.width + x0;
      for (std::uint64_t x = 0; x < w; ++x) {
        std::uint8_t* p = tile.data() + (y * side + x) * 4;
        p[0] = color.r;
        p[1] = color.g;
        p[2] = color.b;
        p[3] = row[x];
      }
    }
    overlay.queue.write_texture(
        {overlay.texture, 0, {static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0), 0}}, tile,
        {0, static_cast<std::uint32_t>(side * 4), static_cast<std::uint32_t>(h)},
        {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 1});
  }
}

}  // namespace

void fill_selection(AppState& app) { fill_selection(app, default_tool_press_services()); }

void fill_selection(AppState& app, ToolPressServices& services) {
  auto& doc = app.documents.document;
  const document::SelectionMask& sel = app.documents.selection;
  if (!app.documents.document_open || !doc || doc->active_layer >= doc->layers.size() || !sel.has_selection) return;
  command_services(app).commit_pending_edits(app);
  render::apply_pending_dirty_rect(app.canvas.invalidation, app.hub.live_stroke.pending_dirty_rect);
  if (doc->layers[doc->active_layer].locked) return;
  const bool mask_edit = app.tools.vector_mask.mask_editing && doc->layers[doc->active_layer].mask.has_value();
  if (!mask_edit && !fill_selection_layer_accepted(app)) return;
  if (services.active_layer_key_transformed(app)) {
    set_notice(app, "Transform keyframes",
               "This frame shows the layer through a transform keyframe, so filling the selection here would land in "
               "the wrong place. Fill on a frame where the transform is at its original position.");
    return;
  }
  // The selection must lie on the canvas it was made for, and the canvas be ready for the commit.
  const std::uint64_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  const auto fill_possible = [&] {
    return sel.has_selection && sel.width == w && sel.mask.size() == w * h && sel.bounds.present &&
           sel.bounds.x1 < w && sel.bounds.y1 < h && app.hub.stroke_overlay &&
           app.hub.stroke_overlay->width == w && app.hub.stroke_overlay->height == h && app.gpu &&
           app.canvas.resources && app.canvas.tile_store.device;
  };
  if (!fill_possible()) return;
  if (!mask_edit) {
    if (is_paper_base_layer(app, doc->active_layer)) new_layer_when_painting_on_paper(app);
    if (!services.begin_drawing_on_frame(app)) return;
    if (!fill_possible()) return;  // the selection went meanwhile
  }
  const std::vector<std::uint64_t> tiles = document::selected_tile_indices(sel);
  clear_stroke_preview_targets(app.gpu->device, *app.hub.stroke_overlay);
  const paint::MainColor color = app.brush.main_color;
  write_selection_fill(*app.hub.stroke_overlay, sel, tiles, color);
  const paint::DirtyRect bounds{sel.bounds.x0, sel.bounds.y0, sel.bounds.x1, sel.bounds.y1};
  app.hub.live_stroke.pending_dirty_rect = paint::merge_rects(app.hub.live_stroke.pending_dirty_rect, bounds);

  auto ctx = stroke_commit_context(app);
  if (!ctx) return;
  ctx->mask_editing_mode = mask_edit;
  ctx->active_layer_mask_edit = mask_edit;
  if (Status done = render::commit_stroke_tiles_to_active_target(*ctx, tiles); !done) {
    set_notice(app, "Fill not applied", "The selection could not be filled: " + done.error().message);
  } else {
    app.documents.modified = true;
    app.paint_stroke.canvas_content_counter += 1;
  }
  render::apply_pending_dirty_rect(app.canvas.invalidation, app.hub.live_stroke.pending_dirty_rect);
  app.frame.redraw_requested = true;
  const bool healthy = !app.canvas.tile_store.device || !app.canvas.tile_store.device->device_health();
  if (!mask_edit && healthy) {
    render::push_recent_color(app.paint_stroke.recent_colors,
                              (std::uint32_t{color.r} << 16) | (std::uint32_t{color.g} << 8) | color.b);
  }
}

std::shared_ptr<const std::vector<std::uint8_t>> reference_layer_pixels(AppState& app) {
  if (!app.canvas.tile_store.device) return nullptr;
  render::StoreTileReader reader(app.canvas.tile_store);
  return reference_layer_pixels(app, reader);
}

std::shared_ptr<const std::vector<std::uint8_t>> reference_layer_pixels(AppState& app, render::TileReader& reader) {
  const auto& doc = app.documents.document;
  if (!doc) return nullptr;
  for (std::size_t i = 0; i < doc->layers.size(); ++i) {
    if (!doc->layers[i].reference || !doc->layers[i].visible) continue;
    auto pixels = render::read_layer_rgba(reader, doc->layers,
                                          {app.documents.canvas_width, app.documents.canvas_height}, i);
    if (!pixels) return nullptr;
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(*pixels));
  }
  return nullptr;
}

}  // namespace tamsel::app
