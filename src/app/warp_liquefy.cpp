#include "app/warp_liquefy.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/filter_session.h"
#include "app/notice.h"
#include "app/tool_pixel_changes.h"
#include "app/pending_edits.h"
#include "app/tool_press.h"
#include "app/warp_mesh.h"
#include "app/warp_state.h"
#include "document/edit_history.h"
#include "document/tile_grid.h"
#include "gpu/startup_resources.h"
#include "render/canvas_invalidation.h"
#include "render/gpu_tile_device.h"
#include "render/layer_readback.h"
#include "render/transform_gpu.h"

namespace tamsel::app {
namespace {

const document::Layer* liquefy_layer(const AppState& app, std::uint64_t id, std::size_t* index = nullptr) {
  const auto& layers = app.documents.document->layers;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].id != id) continue;
    if (index) *index = i;
    return &layers[i];
  }
  return nullptr;
}

bool liquefy_generated(const document::Layer& l) { return l.clone_link || l.adjustment || l.fill || l.colorize; }

bool liquefy_qualifies(const document::Layer& l, std::size_t index) {
  return index != 0 && !l.locked && !l.vector_strokes && !l.vector_content && !liquefy_generated(l) && !l.text &&
         document::present_tile_count(l.pixels.slots) > 0;
}

std::uint64_t liquefy_tile_count(const AppState& app) {
  return ((std::uint64_t{app.documents.canvas_width} + 255) / 256) *
         ((std::uint64_t{app.documents.canvas_height} + 255) / 256);
}

// The canvas sampler, or one of our own where the canvas resources have none.
gpu::Sampler liquefy_sampler(AppState& app) {
  if (app.canvas.resources && app.canvas.resources->samplers.linear.is_valid()) {
    return app.canvas.resources->samplers.linear;
  }
  if (!app.warp.sampler.is_valid()) app.warp.sampler = gpu::create_canvas_samplers(app.gpu->device).linear;
  return app.warp.sampler;
}

render::LiquefyTargetView make_liquefy_copy(AppState& app) {
  render::CanvasRenderTarget t =
      render::create_canvas_render_target(app.gpu->device, app.documents.canvas_width, app.documents.canvas_height);
  return {t.texture, t.plain_view};
}

// The layer's pixels into its copy: transparent, then each present tile's
// slot copied from its page.
bool render_layer_into_copy(AppState& app, const document::Layer& layer, const render::LiquefyTargetView& copy) {
  render::GpuTileDevice& tiles = *app.canvas.tile_store.device;
  if (!tiles.health()) return false;
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  const std::uint64_t columns = (std::uint64_t{w} + 255) / 256;
  gpu::CommandEncoder encoder = app.gpu->device.create_command_encoder("liquefy layer copy");
  encoder.begin_render_pass({"clear", {{copy.view, gpu::LoadOp::clear, gpu::StoreOp::store, {0, 0, 0, 0}}}}).end();
  render::TilePins pins(tiles);
  const auto& slots = layer.pixels.slots;
  for (std::uint64_t i = 0; i < slots.size() && i < liquefy_tile_count(app); ++i) {
    if (!slots[i]) continue;
    auto resident = tiles.ensure_tile_resident(slots[i], pins);
    if (!resident) return false;
    const std::uint32_t x = static_cast<std::uint32_t>(i % columns) * 256, y = static_cast<std::uint32_t>(i / columns) * 256;
    encoder.copy_texture_to_texture({resident->page.texture, 0, {resident->column * 256, resident->row * 256, 0}},
                                    {copy.texture, 0, {x, y, 0}}, {std::min(256u, w - x), std::min(256u, h - y), 1});
  }
  app.gpu->queue.submit({encoder.finish()});
  pins.release();
  return true;
}

void liquefy_preview_layers(AppState& app) {
  WarpState& warp = app.warp;
  warp.preview_layers.clear();
  if (!warp.liquefy) return;
  for (const LiquefyTarget& t : warp.liquefy->targets) {
    const document::Layer* layer = liquefy_layer(app, t.layer_id);
    render::SessionLayerSource source;
    source.view = t.copy.view;
    source.params.opacity = layer ? layer->opacity : 1.0f;
    warp.preview_layers[t.layer_id] = source;
  }
}

// The copies go back to the pool for the next stroke.
void return_liquefy_copies(WarpState& warp, std::vector<LiquefyTarget>& targets) {
  for (LiquefyTarget& t : targets) warp.liquefy_pool.push_back(std::move(t.copy));
  targets.clear();
}

void show_liquefy_damage(AppState& app, const paint::DirtyRect& rect) {
  app.hub.live_stroke.pending_dirty_rect = paint::merge_rects(app.hub.live_stroke.pending_dirty_rect, rect);
  render::DamageBounds& damage = app.canvas.invalidation.damage_bounds;
  damage.tracking = true;
  damage.rect = paint::merge_rects(damage.rect, rect);
  app.frame.redraw_requested = true;
}

// The end of a stroke, written or dropped: the live preview goes, and the
// canvas draws the touched tiles from the layers again.
void finish_liquefy_preview(AppState& app, std::span<const std::uint64_t> touched) {
  filter_services(app).discard_live_preview(app);
  app.warp.preview_layers.clear();
  app.paint_stroke.cpu_tool_session = false;
  app.hub.live_stroke.pending_dirty_rect.reset();
  app.canvas.invalidation.damage_bounds = {};
  app.timers.liquefy_next_step.reset();
  if (!touched.empty()) render::mark_canvas_tiles_dirty(app.canvas.invalidation, touched);
  app.frame.redraw_requested = true;
}

std::vector<std::uint64_t> liquefy_touched(const LiquefySession& s) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t i = 0; i < s.touched_tiles.size(); ++i) {
    if (s.touched_tiles[i] == 1) out.push_back(i);
  }
  return out;
}

bool liquefy_alt(const AppState& app) { return app.input.alt_held; }

void request_liquefy_pass(AppState& app) {
  if (app.warp.liquefy && !app.warp.liquefy->samples.empty()) app.warp.rerender_requested = true;
}

void arm_liquefy_repeat(AppState& app, LiquefySession& s, Instant now) {
  s.repeat_at = now + std::chrono::duration_cast<Duration>(paint::kLiquefyRepeatDelay);
  app.timers.liquefy_next_step = s.repeat_at;
}

void liquefy_press(AppState& app, double wx, double wy, float pressure) {
  WarpState& warp = app.warp;
  if (warp.liquefy) {
    commit_liquefy_session(app);
    if (warp.liquefy) return;
  }
  if (!app.gpu || !app.canvas.tile_store.device || !app.documents.document) return;
  if (!check_liquefy_start(app)) return;
  commit_pending_gestures(app);
  const std::vector<std::uint64_t> ids = liquefy_target_layers(app);
  if (ids.empty()) return;

  auto s = std::make_unique<LiquefySession>();
  for (const std::uint64_t id : ids) {
    render::LiquefyTargetView copy;
    if (!warp.liquefy_pool.empty()) {
      copy = std::move(warp.liquefy_pool.back());
      warp.liquefy_pool.pop_back();
    } else {
      copy = make_liquefy_copy(app);
    }
    s->targets.push_back({id, copy});
    if (!render_layer_into_copy(app, *liquefy_layer(app, id), copy)) {
      return_liquefy_copies(warp, s->targets);
      return;
    }
  }
  // Copies of another canvas size are of no further use.
  warp.liquefy_pool.clear();

  const CanvasToolOptions& o = app.cmd.tool_options;
  const paint::LiquefyBrushGeometry g = paint::liquefy_brush_geometry(o.liquefy.size);
  s->values = {app.documents.canvas_width, app.documents.canvas_height, g.radius,
               paint::clamp_liquefy_strength(o.liquefy.strength),
               static_cast<paint::LiquefyMode>(std::min<std::uint8_t>(o.liquefy.mode, 3)), o.liquefy.reverse, g.dab_side};
  if (!warp.liquefy_pipeline) warp.liquefy_pipeline = render::create_liquefy_pipeline(app.gpu->device);
  s->gpu = render::create_liquefy_stroke_gpu(app.gpu->device, *warp.liquefy_pipeline, g.dab_side, liquefy_sampler(app));
  s->sampler = paint::LiquefySampler(g);
  const paint::Vec2 p = canvas_point_of(app, wx, wy);
  const float x = std::clamp(p.x, 0.0f, float(app.documents.canvas_width));
  const float y = std::clamp(p.y, 0.0f, float(app.documents.canvas_height));
  s->sampler.press(x, y, pressure, liquefy_alt(app));
  if (s->values.mode != paint::LiquefyMode::push) arm_liquefy_repeat(app, *s, app.clock->now());
  render::apply_pending_dirty_rect(app.canvas.invalidation, app.hub.live_stroke.pending_dirty_rect);
  app.paint_stroke.cpu_tool_session = false;
  warp.rerender_requested = false;
  s->touched_tiles.assign(liquefy_tile_count(app), 0);
  s->repeat_anchor = {float(wx), float(wy)};
  warp.liquefy = std::move(s);
  liquefy_preview_layers(app);
}

void liquefy_drag(AppState& app, double wx, double wy, float pressure) {
  LiquefySession* s = app.warp.liquefy.get();
  if (!s) return;
  const paint::Vec2 p = canvas_point_of(app, wx, wy);
  const float x = std::clamp(p.x, 0.0f, float(app.documents.canvas_width));
  const float y = std::clamp(p.y, 0.0f, float(app.documents.canvas_height));
  s->sampler.move(x, y, pressure, liquefy_alt(app), s->samples);
  if (s->values.mode != paint::LiquefyMode::push &&
      std::hypot(float(wx) - s->repeat_anchor[0], float(wy) - s->repeat_anchor[1]) > paint::kLiquefyRepeatRearm) {
    s->repeat_anchor = {float(wx), float(wy)};
    arm_liquefy_repeat(app, *s, app.clock->now());
  }
  request_liquefy_pass(app);
}

// The touched tiles of every target from its copy, as one undo step.
bool write_liquefy_tiles(AppState& app, LiquefySession& s, const std::vector<std::uint64_t>& touched) {
  auto& doc = *app.documents.document;
  std::vector<std::size_t> indices;
  for (const LiquefyTarget& t : s.targets) {
    std::size_t index = 0;
    if (!liquefy_layer(app, t.layer_id, &index)) return false;
    indices.push_back(index);
  }
  render::GpuTileDevice& tiles = *app.canvas.tile_store.device;
  std::vector<render::TileCopies> copies;
  for (const std::size_t index : indices) {
    auto c = render::copy_tiles_at_indices(app.canvas.tile_store, doc.layers[index].pixels.slots, touched);
    if (!c) return false;
    copies.push_back(std::move(*c));
  }
  const std::uint32_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  const std::uint64_t columns = (std::uint64_t{w} + 255) / 256;
  render::TilePins pins(tiles);
  gpu::CommandEncoder encoder = app.gpu->device.create_command_encoder("liquefy write-back");
  for (std::size_t k = 0; k < copies.size(); ++k) {
    for (auto& [index, tile] : copies[k].replacements) {
      auto resident = tiles.ensure_tile_resident_for_write(tile, pins);
      if (!resident) return false;
      const std::uint32_t x = static_cast<std::uint32_t>(index % columns) * 256;
      const std::uint32_t y = static_cast<std::uint32_t>(index / columns) * 256;
      encoder.copy_texture_to_texture({s.targets[k].copy.texture, 0, {x, y, 0}},
                                      {resident->page.texture, 0, {resident->column * 256, resident->row * 256, 0}},
                                      {std::min(256u, w - x), std::min(256u, h - y), 1});
      render::GpuTileDevice::mark_tile_gpu_dirty(*tile);
    }
  }
  app.gpu->queue.submit({encoder.finish()});
  pins.release();

  document::EditHistory& history = app.documents.history;
  document::begin_history_group(history);
  for (std::size_t k = 0; k < copies.size(); ++k) {
    document::Layer& layer = doc.layers[indices[k]];
    std::vector<std::uint64_t> changed;
    document::push_history_entry(
        history, document::HistoryEntry(document::entry::LayerTiles{layer.id, 0, std::move(copies[k].previous)}));
    for (auto& [index, tile] : copies[k].replacements) {
      changed.push_back(index);
      document::put_grid_tile(layer.pixels, index, std::move(tile));
    }
    doc.revision += 1;
    render::mark_layer_tiles_dirty(app.canvas.invalidation.layer_changed_tiles, render::CanvasSize{w, h}, layer.id,
                                   changed);
    notify_layer_pixels_changed(app, default_layer_change_services(), layer.id, changed, false, kToolPixelChange, 0);
  }
  document::end_history_group(history);
  return true;
}

}  // namespace

std::vector<std::uint64_t> liquefy_target_layers(const AppState& app) {
  std::vector<std::uint64_t> out;
  if (!app.documents.document) return out;
  const document::Document& doc = *app.documents.document;
  for (const std::size_t i : doc.selected_layers) {
    if (i < doc.layers.size() && liquefy_qualifies(doc.layers[i], i)) out.push_back(doc.layers[i].id);
  }
  return out;
}

bool check_liquefy_start(AppState& app) {
  if (!app.documents.document) return false;
  const document::Document& doc = *app.documents.document;
  const document::Layer& active = doc.layers.at(doc.active_layer);
  if (app.tools.vector_mask.mask_editing && active.mask) {
    set_notice(app, "Liquefy layer pixels", "Liquefy currently works on raster layer pixels, not layer masks.");
    return false;
  }
  if (app.documents.selection.has_selection) {
    set_notice(app, "Liquefy selection",
               "Clear the pixel selection before using Liquefy. Selection-clipped Liquefy is not available yet.");
    return false;
  }
  for (const std::size_t i : doc.selected_layers) {
    if (i != 0 && i < doc.layers.size() && doc.layers[i].locked) {
      set_notice(app, "Liquefy locked layer", "Unlock every selected layer before using Liquefy.");
      return false;
    }
  }
  if (app.shell.workspace_mode == ui::WorkspaceMode::animation && doc.selected_layers.size() > 1) {
    set_notice(app, "Liquefy animation layers",
               "Multi-layer Liquefy is available in Illustration mode. In Animation mode, select one keyed raster "
               "layer.");
    return false;
  }
  const std::vector<std::uint64_t> ids = liquefy_target_layers(app);
  if (ids.empty()) {
    if (doc.active_layer == 0) {
      set_notice(app, "Liquefy raster layer", "Select at least one painted raster layer above Paper.");
    } else if (active.vector_strokes || active.vector_content) {
      set_notice(app, "Liquefy raster layer", "Select a painted raster layer. Vector and graphic layers are skipped.");
    } else if (liquefy_generated(active)) {
      set_notice(app, "Liquefy raster layer", "Rasterize the generated layer before using Liquefy.");
    } else if (active.text) {
      set_notice(app, "Liquefy text layer", "Rasterize the text layer before using Liquefy.");
    } else {
      set_notice(app, "Liquefy painted layers", "The selected layers contain no raster pixels to deform.");
    }
    return false;
  }
  if (!filter_services(app).check_live_effects_preview(app, ids, "Liquefy")) return false;
  const paint::LiquefyBrushGeometry g = paint::liquefy_brush_geometry(app.cmd.tool_options.liquefy.size);
  if (paint::liquefy_memory_estimate(app.documents.canvas_width, app.documents.canvas_height, ids.size(),
                                     g.dab_side) > paint::kLiquefyMemoryBudget) {
    set_notice(app, "Liquefy memory limit",
               "This canvas and layer selection need too much temporary memory. Select fewer layers or use a smaller "
               "document.");
    return false;
  }
  return true;
}

void liquefy_pointer_event(AppState& app, std::uint8_t kind, double window_x, double window_y, float pressure) {
  if (kind == 0) return liquefy_press(app, window_x, window_y, pressure);
  if (kind == 1) return liquefy_drag(app, window_x, window_y, pressure);
  flush_liquefy_pending_sample(app);
  commit_liquefy_session(app);
}

void flush_liquefy_pending_sample(AppState& app) {
  LiquefySession* s = app.warp.liquefy.get();
  if (!s) return;
  s->sampler.flush(s->samples);
  s->repeat_at.reset();
  app.timers.liquefy_next_step.reset();
  request_liquefy_pass(app);
}

void apply_liquefy_samples(AppState& app) {
  LiquefySession* s = app.warp.liquefy.get();
  if (!s || !app.gpu) return;
  std::vector<render::LiquefyDab> dabs;
  for (const paint::LiquefySample& sample : s->samples) {
    if (auto dab = render::prepare_liquefy_dab(s->values, sample)) dabs.push_back(*dab);
  }
  s->samples.clear();
  if (dabs.empty()) return;
  std::vector<render::LiquefyTargetView> targets;
  for (const LiquefyTarget& t : s->targets) targets.push_back(t.copy);
  render::draw_liquefy_dabs(app.gpu->device, app.gpu->queue, *app.warp.liquefy_pipeline, s->gpu, dabs, targets);
  std::optional<paint::DirtyRect> pass;
  for (const render::LiquefyDab& dab : dabs) {
    render::mark_liquefy_tiles(s->touched_tiles, s->values.width, dab.scissor);
    pass = paint::merge_rects(pass, paint::DirtyRect{dab.scissor.x, dab.scissor.y, dab.scissor.x + dab.scissor.width - 1,
                                                     dab.scissor.y + dab.scissor.height - 1});
  }
  s->changed = true;
  s->dirty = paint::merge_rects(s->dirty, pass);
  for (const LiquefyTarget& t : s->targets) filter_services(app).register_live_preview(app, t.layer_id);
  show_liquefy_damage(app, *pass);
}

void commit_liquefy_session(AppState& app) {
  WarpState& warp = app.warp;
  if (!warp.liquefy) return;
  flush_liquefy_pending_sample(app);
  warp.rerender_requested = false;
  apply_liquefy_samples(app);
  LiquefySession& s = *warp.liquefy;
  const std::vector<std::uint64_t> touched = liquefy_touched(s);
  if (!s.dirty || !s.changed || touched.empty()) return cancel_liquefy_session(app);
  if (!write_liquefy_tiles(app, s, touched)) return;
  std::unique_ptr<LiquefySession> done = std::move(warp.liquefy);
  finish_liquefy_preview(app, touched);
  return_liquefy_copies(warp, done->targets);
}

void cancel_liquefy_session(AppState& app) {
  WarpState& warp = app.warp;
  if (!warp.liquefy) return;
  std::unique_ptr<LiquefySession> s = std::move(warp.liquefy);
  warp.rerender_requested = false;
  const std::vector<std::uint64_t> touched = liquefy_touched(*s);
  return_liquefy_copies(warp, s->targets);
  finish_liquefy_preview(app, touched);
}

void liquefy_repeat_step(AppState& app, Instant now) {
  LiquefySession* s = app.warp.liquefy.get();
  if (!s || !s->repeat_at || now < *s->repeat_at) return;
  const paint::LiquefyRepeatTick tick =
      paint::liquefy_repeat_tick(std::chrono::duration_cast<std::chrono::nanoseconds>(now - *s->repeat_at));
  *s->repeat_at += std::chrono::duration_cast<Duration>(tick.advance);
  app.timers.liquefy_next_step = s->repeat_at;
  s->sampler.hold(tick.samples, liquefy_alt(app), s->samples);
  request_liquefy_pass(app);
}

void rerender_pending_canvas_session(AppState& app) {
  if (app.warp.liquefy) liquefy_repeat_step(app, app.clock->now());
  if (!std::exchange(app.warp.rerender_requested, false)) return;
  if (app.warp.liquefy) {
    apply_liquefy_samples(app);
  } else if (app.warp.mesh) {
    render_mesh_warp_preview(app);
  }
}

}  // namespace tamsel::app
