#include "app/hub_steps.h"

#include <utility>

#include "app/app_state.h"
#include "app/gui_pass.h"
#include "app/stroke_lifecycle.h"
#include "common/panic.h"

namespace tamsel::app {

render::StrokeOverlay make_stroke_overlay(gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  render::StrokeOverlay overlay;
  overlay.queue = device.queue();
  overlay.width = width;
  overlay.height = height;
  overlay.pixels.assign(std::size_t{width} * height * 4, 0);
  gpu::TextureDescriptor d;
  d.label = "stroke overlay";
  d.size = {width, height, 1};
  d.format = gpu::TextureFormat::rgba8_unorm;
  d.usage = gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst | gpu::TextureUsage::copy_src |
            gpu::TextureUsage::render_attachment;
  overlay.texture = device.create_texture(d);
  d.label = "stroke coverage";
  d.format = gpu::TextureFormat::r8_unorm;
  d.usage = gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst | gpu::TextureUsage::render_attachment;
  overlay.coverage = device.create_texture(d);
  // A new texture's content is undefined: start from transparent.
  clear_stroke_preview_targets(device, overlay);
  return overlay;
}

void clear_stroke_preview_targets(gpu::Device& device, render::StrokeOverlay& overlay) {
  if (!overlay.texture.is_valid() || !overlay.coverage.is_valid()) return;
  gpu::CommandEncoder encoder = device.create_command_encoder("stroke preview clear");
  for (const gpu::Texture* target : {&overlay.texture, &overlay.coverage}) {
    gpu::RenderPassEncoder pass = encoder.begin_render_pass(
        {"stroke preview clear", {{target->create_view(), gpu::LoadOp::clear, gpu::StoreOp::store, {0, 0, 0, 0}}}});
    pass.end();
  }
  overlay.queue.submit({encoder.finish()});
}

void restart_brush_worker_after_stop(AppState& app, bool stroke_lost) {
  render::LiveStrokeState& live = app.hub.live_stroke;
  live.pending_commit.reset();
  app.timers.stroke_commit_deadline.reset();
  if (stroke_lost) {
    // A restart while idle keeps the gesture flags.
    drop_stroke_preview(app);
    live.stroke_in_progress = false;
    live.last_dab_position.reset();
  }
  // The old worker's thread is joined before the new one starts.
  app.brush.worker.shut_down();
  auto worker = paint::spawn_brush_worker(app.documents.canvas_width, app.documents.canvas_height);
  if (!worker.ok()) panic("spawn stamp worker: " + worker.error().message);
  app.brush.worker = std::move(worker).value();
  set_notice(app, paint::kBrushStoppedNotice, stroke_lost ? kBrushStrokeDiscardedBody : kBrushWorkerRestartedBody);
  app.frame.redraw_requested = true;
}

std::optional<Duration> drain_brush_replies_step(AppState& app) {
  if (!app.hub.stroke_overlay || !app.brush.worker.running()) return std::nullopt;
  AppBrushReplyHost host(app);
  render::drain_brush_worker_replies(app.hub.live_stroke, *app.hub.stroke_overlay, host, app.clock->now());
  // The stroke's new pixels are shown by the dirty-tile render of this frame.
  render::take_overlay_damage(app.hub.live_stroke, app.canvas.invalidation.damage_bounds);
  // The loop wakes for the pending commit through the handler's commit wait.
  render::LiveStrokeState& live = app.hub.live_stroke;
  const auto& pending = live.pending_commit;
  app.timers.stroke_commit_deadline = pending ? std::optional<Instant>(pending->deadline) : std::nullopt;
  // The tiles under the new stroke pixels are composed again with the stroke.
  if (live.overlay_dirty_rect) {
    render::DamageBounds& damage = app.canvas.invalidation.damage_bounds;
    damage.tracking = true;
    damage.rect = paint::merge_rects(damage.rect, *std::exchange(live.overlay_dirty_rect, std::nullopt));
  }
  // Replies keep coming while the stroke runs or waits for its end.
  if (live.stroke_in_progress || pending) return std::chrono::milliseconds(8);
  return std::nullopt;
}

std::optional<Duration> refresh_layer_thumbnails_step(AppState& app) {
  if (!app.gui || !app.documents.document_open || !app.documents.document || !app.canvas.tile_store.device) {
    return std::nullopt;
  }
  const document::Document& doc = *app.documents.document;
  if (!app.hub.layer_thumbnails) app.hub.layer_thumbnails.emplace(app.clock->now());
  render::LayerThumbnailInputs in;
  in.layers = doc.layers;
  in.active_layer = doc.active_layer;
  in.canvas = {app.documents.canvas_width, app.documents.canvas_height};
  in.stroke_active = app.hub.live_stroke.stroke_in_progress;
  in.now = app.clock->now();
  render::StoreTileReader tiles(app.canvas.tile_store);
  const render::ThumbnailPassOutcome outcome = render::refresh_layer_thumbnails(
      *app.hub.layer_thumbnails, app.hub.changed_tiles, in, tiles, app.gui->thumbnail_textures());
  return outcome.redraw_after;
}

}  // namespace tamsel::app
