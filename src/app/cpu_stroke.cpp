#include "app/cpu_stroke.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/hub_steps.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_clone.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {

namespace {

void reset_cpu_stroke_scratch(AppState& app) {
  CpuStrokeBuffers& b = app.paint_stroke.cpu_buffers;
  b.color.clear();
  b.coverage.clear();
  b.upload_rect.reset();
  b.stroke_rect.reset();
}

// The session's flags cleared and the canvas under the stroke redrawn.
void end_cpu_tool_session(AppState& app) {
  PaintStrokeState& ps = app.paint_stroke;
  ps.cpu_tool_session = false;
  ps.tool_result_pending = false;
  end_clone_stroke(app);
  reset_cpu_stroke_scratch(app);
  drop_stroke_preview(app);
  app.frame.redraw_requested = true;
}

}  // namespace

void begin_cpu_stroke_buffers(AppState& app) {
  CpuStrokeBuffers& b = app.paint_stroke.cpu_buffers;
  const std::uint64_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  if (b.color.width() != w || b.color.height() != h) {
    b.color.reset(w, h);
    b.coverage.reset(w, h);
  }
  reset_cpu_stroke_scratch(app);
  if (app.hub.stroke_overlay && app.gpu) clear_stroke_preview_targets(app.gpu->device, *app.hub.stroke_overlay);
}

bool ensure_cpu_stroke_tiles(AppState& app, const paint::DirtyRect& rect) {
  CpuStrokeBuffers& b = app.paint_stroke.cpu_buffers;
  return b.color.ensure_rect(rect) && b.coverage.ensure_rect(rect);
}

void note_cpu_stroke_change(AppState& app, const paint::DirtyRect& rect) {
  CpuStrokeBuffers& b = app.paint_stroke.cpu_buffers;
  b.upload_rect = paint::merge_rects(b.upload_rect, rect);
  b.stroke_rect = paint::merge_rects(b.stroke_rect, rect);
  render::LiveStrokeState& live = app.hub.live_stroke;
  live.pending_dirty_rect = paint::merge_rects(live.pending_dirty_rect, rect);
}

void upload_pending_tile_region(AppState& app) {
  CpuStrokeBuffers& b = app.paint_stroke.cpu_buffers;
  const std::optional<paint::DirtyRect> rect = std::exchange(b.upload_rect, std::nullopt);
  if (!rect || !app.hub.stroke_overlay) return;
  render::StrokeOverlay& overlay = *app.hub.stroke_overlay;
  if (overlay.width != b.color.width() || overlay.height != b.color.height() || overlay.width == 0 ||
      overlay.height == 0) {
    return;
  }
  const std::uint64_t x1 = std::min<std::uint64_t>(rect->x1, overlay.width - 1);
  const std::uint64_t y1 = std::min<std::uint64_t>(rect->y1, overlay.height - 1);
  const std::uint64_t side = paint::kScratchTileSide;
  for (std::uint64_t ty = rect->y0 / side; ty <= y1 / side; ++ty) {
    for (std::uint64_t tx = rect->x0 / side; tx <= x1 / side; ++tx) {
      const std::uint8_t* tile = b.color.tile(ty * b.color.columns() + tx);
      if (!tile) continue;  // never written: the overlay was cleared at the press
      const std::uint64_t ax = std::max(rect->x0, tx * side), ay = std::max(rect->y0, ty * side);
      const std::uint64_t bx = std::min(x1, tx * side + side - 1), by = std::min(y1, ty * side + side - 1);
      const std::uint64_t offset = ((ay - ty * side) * side + (ax - tx * side)) * 4;
      overlay.queue.write_texture(
          {overlay.texture, 0, {static_cast<std::uint32_t>(ax), static_cast<std::uint32_t>(ay), 0}},
          std::span<const std::uint8_t>(tile, paint::RgbaTileScratch::kTileElems),
          {offset, static_cast<std::uint32_t>(side * 4), static_cast<std::uint32_t>(by - ay + 1)},
          {static_cast<std::uint32_t>(bx - ax + 1), static_cast<std::uint32_t>(by - ay + 1), 1});
    }
  }
  render::DamageBounds& damage = app.canvas.invalidation.damage_bounds;
  damage.tracking = true;
  damage.rect = paint::merge_rects(damage.rect, paint::DirtyRect{rect->x0, rect->y0, x1, y1});
  app.frame.redraw_requested = true;
}

void run_cpu_tool_step(AppState& app) {
  if (!app.paint_stroke.cpu_tool_session) return;
  process_clone_dabs(app);
  upload_pending_tile_region(app);
}

void commit_cpu_tool_stroke(AppState& app) {
  run_cpu_tool_step(app);
  if (!app.paint_stroke.cpu_tool_session) return;  // the step ended the stroke
  const auto& doc = app.documents.document;
  const std::optional<paint::DirtyRect> rect = app.paint_stroke.cpu_buffers.stroke_rect;
  if (rect && doc && doc->active_layer < doc->layers.size()) {
    const std::vector<std::uint64_t> tiles = render::tile_indices_for_canvas_rect(
        app.documents.canvas_width, app.documents.canvas_height, rect->x0, rect->y0, rect->x1, rect->y1);
    auto ctx = stroke_commit_context(app);
    Status done = ctx ? render::record_active_layer_tile_edit(*ctx, tiles, app.paint_stroke.preview_opacity)
                      : Status(make_error(ErrorCode::unknown, "The canvas is not ready for the stroke."));
    if (!done) {
      set_notice(app, "Stroke not applied", "The stroke could not be written into the layer: " + done.error().message);
    } else {
      app.paint_stroke.canvas_content_counter += 1;
      app.documents.modified = true;
    }
  }
  end_cpu_tool_session(app);
}

void abandon_cpu_tool_stroke(AppState& app) { end_cpu_tool_session(app); }

void refuse_cpu_stroke_for_memory(AppState& app) {
  abandon_cpu_tool_stroke(app);
  set_notice(app, "Not enough memory for this stroke",
             "The stroke was stopped and the layer left as it was. Close other documents or paint over a smaller "
             "area, then try again.");
}

}  // namespace tamsel::app
