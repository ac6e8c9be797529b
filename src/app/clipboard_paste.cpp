#include "app/clipboard_paste.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "app/app_state.h"
#include "app/cmd_services.h"
#include "app/effect_bundles.h"
#include "app/hub_steps.h"
#include "app/layer_commands.h"
#include "app/layer_pixel_replacement.h"
#include "app/notice.h"
#include "app/pixel_clipboard.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_press.h"
#include "document/document.h"
#include "render/brush_replies.h"
#include "render/canvas_invalidation.h"
#include "render/stroke_commit.h"
#include "render/tile_copy_draw.h"

namespace tamsel::app {

namespace {

// The overlay the image is staged into, when it matches the canvas.
render::StrokeOverlay* paste_overlay(AppState& app) {
  auto& overlay = app.hub.stroke_overlay;
  const std::uint64_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  if (!overlay || overlay->width != w || overlay->height != h || overlay->pixels.size() != w * h * 4) return nullptr;
  return &*overlay;
}

bool paste_gpu_failed(AppState& app) {
  return !app.canvas.tile_store.device || app.canvas.tile_store.device->device_health().has_value();
}

// What every finished paste does to the canvas.
void finish_paste(AppState& app) {
  render::apply_pending_dirty_rect(app.canvas.invalidation, app.hub.live_stroke.pending_dirty_rect);
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  app.canvas.render_needed = true;
  app.documents.modified = true;
  app.paint_stroke.canvas_content_counter += 1;
  app.frame.redraw_requested = true;
}

struct PastedLayer {
  std::string name;
  std::vector<render::TileReplacement> tiles;
  std::vector<std::uint64_t> indices;
};

// Adds the layers above the active one, in order (the first lowest), as one
// undo step; nothing when the layer structure cannot be recorded.
bool add_pasted_layers(AppState& app, std::vector<PastedLayer> layers) {
  auto before = capture_layer_structure_or_notify(app);
  if (!before) return false;
  document::Document& doc = *app.documents.document;
  std::vector<std::size_t> added;
  for (PastedLayer& layer : layers) {
    const std::size_t index = document::insert_new_raster_layer(doc, doc.active_layer + 1);
    document::set_layer_name_at(doc, index, std::move(layer.name));
    replace_layer_tiles(app, doc.layers[index].id, std::move(layer.tiles), layer.indices);
    added.push_back(index);
  }
  record_inserted_layers(app, added, std::move(before));
  return true;
}

}  // namespace

std::optional<std::vector<std::uint64_t>> stage_image_at(AppState& app, std::uint64_t x, std::uint64_t y,
                                                         std::uint64_t width, std::uint64_t height,
                                                         std::span<const std::uint8_t> pixels) {
  if (!app.documents.document_open || !app.documents.document || !app.gpu) return std::nullopt;
  render::StrokeOverlay* overlay = paste_overlay(app);
  const std::uint64_t W = app.documents.canvas_width, H = app.documents.canvas_height;
  if (!overlay || W == 0 || H == 0 || width == 0 || height == 0 || pixels.size() / 4 / width < height) {
    return std::nullopt;
  }
  if (x > W || width > W - x || y > H || height > H - y) {
    x = (W > width ? W - width : 0) / 2;
    y = (H > height ? H - height : 0) / 2;
  }
  const paint::DirtyRect rect{std::min(x, W - 1), std::min(y, H - 1), std::max<std::uint64_t>(std::min(x + width, W), 1) - 1,
                              std::max<std::uint64_t>(std::min(y + height, H), 1) - 1};
  std::vector<std::uint8_t>& scratch = overlay->pixels;
  for (std::uint64_t row = rect.y0; row <= rect.y1; ++row) {
    std::fill_n(scratch.begin() + static_cast<std::ptrdiff_t>((row * W + rect.x0) * 4), (rect.x1 - rect.x0 + 1) * 4,
                std::uint8_t{0});
  }
  for (std::uint64_t r = 0; r < height && y + r < H; ++r) {
    for (std::uint64_t c = 0; c < width && x + c < W; ++c) {
      const std::uint8_t* src = &pixels[(r * width + c) * 4];
      if (src[3] != 0) std::copy_n(src, 4, &scratch[((y + r) * W + x + c) * 4]);
    }
  }
  clear_stroke_preview_targets(app.gpu->device, *overlay);
  render::upload_canvas_rect_to_gpu(*overlay, rect);
  app.hub.live_stroke.pending_dirty_rect = paint::merge_rects(app.hub.live_stroke.pending_dirty_rect, rect);
  const std::uint64_t side = document::kTileSide;
  return render::tile_indices_in_rect_on_grid(rect.x0, rect.y0, rect.x1, rect.y1, (W + side - 1) / side,
                                              (H + side - 1) / side);
}

std::optional<std::vector<std::uint64_t>> stage_clipboard_image(AppState& app) {
  if (!app.clipboard.pixel_clipboard) return std::nullopt;
  const PixelClipboard& clip = *app.clipboard.pixel_clipboard;
  return stage_image_at(app, clip.x, clip.y, clip.width, clip.height, clip.image);
}

Result<std::vector<render::TileReplacement>> render_staged_tiles(AppState& app,
                                                                 std::span<const std::uint64_t> indices) {
  std::optional<render::StrokeCommitContext> ctx = stroke_commit_context(app);
  if (!ctx) return make_error(ErrorCode::unsupported, "the canvas is not ready for pasting");
  // Blank tiles of the canvas's grid, the staged pixels drawn over them.
  const document::TileSlots blank(app.documents.document->grid_tile_count);
  render::TileRenderOptions options;
  options.opacity = 1.0f;
  auto copies = render::draw_into_tile_copies(
      ctx->tiles, ctx->device, ctx->queue, blank, indices,
      [&](gpu::CommandEncoder& encoder, const render::TileRenderTarget& target, std::size_t batch_slot) {
        render::TileRenderOptions slot_options = options;
        slot_options.uniform_slot = batch_slot;
        render::render_into_tile(ctx->queue, ctx->render, ctx->canvas, encoder, ctx->stroke_source, target,
                                 slot_options);
      });
  if (!copies) return std::move(copies).error();
  std::vector<render::TileReplacement> out;
  out.reserve(copies->replacements.size());
  for (auto& [index, tile] : copies->replacements) out.push_back({index, std::move(tile)});
  return out;
}

Status paste_into_layer(AppState& app, std::uint64_t layer_id) {
  if (paste_gpu_failed(app)) return make_error(ErrorCode::io, "the graphics device failed");
  const std::optional<std::vector<std::uint64_t>> tiles = stage_clipboard_image(app);
  if (!tiles) return ok_status();
  if (paste_gpu_failed(app)) return make_error(ErrorCode::io, "the graphics device failed");
  if (tiles->empty() || !refuse_ambiguous_effect_owner(app, layer_id)) return ok_status();
  const std::optional<std::size_t> index = document::layer_index_of(*app.documents.document, layer_id);
  if (!index) return ok_status();
  std::optional<render::StrokeCommitContext> ctx = stroke_commit_context(app);
  if (!ctx) return make_error(ErrorCode::unsupported, "the canvas is not ready for pasting");
  const bool lock_transparency = app.documents.document->layers[*index].alpha_locked;
  auto prepared = render::prepare_tile_copies(*ctx, *index, *tiles, 1.0f, lock_transparency, 0);
  if (!prepared) return std::move(prepared).error();
  render::install_prepared_tile_copies(*ctx, *index, std::move(*prepared));
  return ok_status();
}

void paste_onto_active_layer(AppState& app) {
  // Vector objects have a clipboard of their own; pixels are pasted in every workspace.
  if (!app.documents.document_open || !app.documents.document) return;
  if (!take_system_clipboard_image(app)) return;
  if (app.clipboard.pixel_clipboard->layers.size() > 1) {
    paste_as_new_layer(app);
    return;
  }
  command_services(app).commit_pending_edits(app);
  if (!app.documents.document) return;
  document::Document& doc = *app.documents.document;
  if (doc.active_layer >= doc.layers.size()) return;
  ToolPressServices& services = default_tool_press_services();
  if (doc.active_layer == 0 || services.active_layer_key_transformed(app) ||
      !document::is_plain_pixel_layer(doc.layers[doc.active_layer])) {
    paste_as_new_layer(app);
    return;
  }
  if (doc.layers[doc.active_layer].locked) return;
  const std::uint64_t layer_id = doc.layers[doc.active_layer].id;
  if (!services.begin_drawing_on_frame(app) || !refuse_ambiguous_effect_owner(app, layer_id)) return;
  // A GPU failure ends the paste without history; the device's own report tells the user.
  if (!paste_into_layer(app, layer_id)) return;
  finish_paste(app);
}

void paste_as_new_layer(AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return;
  if (!take_system_clipboard_image(app)) return;
  run_layer_command_prologue(app);
  if (!app.documents.document || !app.clipboard.pixel_clipboard) return;
  const PixelClipboard clip = *app.clipboard.pixel_clipboard;
  std::vector<PastedLayer> made;
  if (clip.layers.size() > 1) {
    if (paste_gpu_failed(app)) return;
    for (const ClipboardLayer& layer : clip.layers) {
      std::optional<std::vector<std::uint64_t>> indices =
          stage_image_at(app, clip.x, clip.y, clip.width, clip.height, layer.pixels);
      if (!indices) continue;
      auto tiles = render_staged_tiles(app, *indices);
      if (!tiles) return;
      made.push_back({layer.name, std::move(*tiles), std::move(*indices)});
    }
    const std::size_t count = made.size();
    if (count > 0) {
      if (!add_pasted_layers(app, std::move(made))) return;
      show_timed_notice(app, "Pasted " + std::to_string(count) + " layers", std::nullopt, false);
    }
  } else {
    if (paste_gpu_failed(app)) return;
    std::optional<std::vector<std::uint64_t>> indices = stage_clipboard_image(app);
    if (!indices) return;
    auto tiles = render_staged_tiles(app, *indices);
    if (!tiles) return;
    made.push_back({"Pasted", std::move(*tiles), std::move(*indices)});
    if (!add_pasted_layers(app, std::move(made))) return;
  }
  finish_paste(app);
}

}  // namespace tamsel::app
