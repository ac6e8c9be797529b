#include "app/transform_session.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <limits>
#include <utility>

#include "app/app_state.h"
#include "app/clone_layers.h"
#include "app/cmd_services.h"
#include "app/crash_log.h"
#include "app/fill_queue.h"
#include "app/filter_session.h"
#include "app/layer_pixel_replacement.h"
#include "app/notice.h"
#include "app/pending_edits.h"
#include "app/retained_transform_ops.h"
#include "app/tool_pixel_changes.h"
#include "app/tool_press.h"
#include "document/edit_history.h"
#include "document/retained_transform.h"
#include "document/selection_channels.h"
#include "render/canvas_invalidation.h"
#include "render/layer_readback.h"
#include "render/render_into_tile.h"
#include "render/stroke_commit.h"

namespace tamsel::app {

namespace {

constexpr std::uint64_t kMiB = 1'048'576;
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
constexpr const char* kTooLarge = "Transform is too large";
constexpr const char* kNotApplied = "Transform could not be applied";

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a > kU64Max - b ? kU64Max : a + b; }
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) { return b != 0 && a > kU64Max / b ? kU64Max : a * b; }

render::CanvasSize transform_canvas(const AppState& app) {
  return {app.documents.canvas_width, app.documents.canvas_height};
}

std::optional<std::size_t> transform_layer_index(const document::Document& doc, std::uint64_t id) {
  for (std::size_t i = 0; i < doc.layers.size(); ++i) {
    if (doc.layers[i].id == id) return i;
  }
  return std::nullopt;
}

// A layer whose pixels a Transform may lift: raster pixels the layer keeps
// as they are, with nothing that rebuilds or derives them.
bool transformable_layer(const document::Layer& l) {
  return !l.vector_strokes && !l.vector_content && !l.effects && !l.adjustment && !l.clone_link && !l.colorize &&
         !l.text;
}

// The selected layers in selection order (the active one when none is
// listed), the Paper layer left out.
std::vector<std::size_t> transform_selected_layers(const document::Document& doc) {
  std::vector<std::size_t> out;
  for (const std::size_t i : doc.selected_layers) {
    if (i > 0 && i < doc.layers.size() && std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
  }
  if (out.empty() && doc.active_layer > 0 && doc.active_layer < doc.layers.size()) out.push_back(doc.active_layer);
  return out;
}

// The selection replaced by `mask`, with an undo entry holding `before`
// when it is given (inside the session's group).
void set_transform_selection(AppState& app, std::vector<std::uint8_t> mask) {
  document::SelectionMask& sel = app.documents.selection;
  sel.mask = std::move(mask);
  document::recompute_selection_bounds(sel);
  sel.outline_valid = false;
  const std::uint32_t height = sel.width ? static_cast<std::uint32_t>(sel.mask.size() / sel.width) : 0;
  sel.texture_writes.push_back({0, 0, sel.width, height, true});
  app.timers.selection_present = sel.has_selection;
  app.frame.redraw_requested = true;
}

// The whole canvas at full strength, never feathered.
std::vector<std::uint8_t> whole_canvas_mask(const AppState& app) {
  return std::vector<std::uint8_t>(std::size_t{app.documents.canvas_width} * app.documents.canvas_height, 255);
}

// A pixel commit's context over `source` (a canvas-sized straight-alpha view).
std::optional<render::StrokeCommitContext> transform_commit_context(AppState& app, const gpu::TextureView& source) {
  auto& doc = app.documents.document;
  auto& store = app.canvas.tile_store.device;
  if (!doc || !store || !app.gpu || !app.canvas.resources) return std::nullopt;
  PaintStrokeState& ps = app.paint_stroke;
  if (!ps.commit_resources) ps.commit_resources = render::create_tile_render_resources(app.gpu->device);
  render::StrokeCommitHooks hooks;
  hooks.notify_layer_pixels_changed = [&app](std::uint64_t layer_id, std::span<const std::uint64_t> tiles, bool mask) {
    notify_layer_pixels_changed(app, default_layer_change_services(), layer_id, tiles, mask, kToolPixelChange, 0);
  };
  return render::StrokeCommitContext{
      *doc,
      app.documents.history,
      *store,
      app.gpu->queue,
      app.gpu->device,
      *ps.commit_resources,
      render::create_tile_source_group(app.gpu->device, *ps.commit_resources, source,
                                       app.canvas.resources->canvas_mask_view),
      {app.documents.canvas_width, app.documents.canvas_height, false, false},
      app.canvas.invalidation,
      std::move(hooks),
      app.clock->now()};
}

render::TransformGpuShared& transform_gpu(AppState& app) {
  std::optional<render::TransformGpuShared>& g = app.transform.gpu;
  const std::uint32_t w = std::max(app.documents.canvas_width, 1u), h = std::max(app.documents.canvas_height, 1u);
  if (!g || g->width != w || g->height != h) g = render::create_transform_gpu_shared(app.gpu->device, app.gpu->queue, w, h);
  return *g;
}

void mark_sources_wholly_dirty(AppState& app, const TransformSession& session) {
  const std::vector<std::uint64_t> all = all_canvas_tile_indices(app);
  for (const TransformLayerSource& s : session.sources) {
    render::mark_layer_tiles_dirty(app.hub.changed_tiles, transform_canvas(app), s.layer_id, all);
  }
}

// One lifted layer before its GPU record: the layer index and its pixels.
struct KeptLayer {
  std::size_t index = 0;
  std::vector<std::uint8_t> pixels;
};

// The lifted pixels taken out of each kept layer (and of no other): every
// pixel keeps what the selection did not take, scaled in linear light by
// the unselected share, each layer one tile history entry inside the open
// group. False when a read or write failed.
bool erase_lifted_pixels(AppState& app, std::span<const KeptLayer> kept, std::span<const std::uint8_t> mask,
                         bool& changed) {
  render::StoreTileReader reader(app.canvas.tile_store);
  for (const KeptLayer& k : kept) {
    auto image = render::read_layer_rgba(reader, app.documents.document->layers, transform_canvas(app), k.index);
    if (!image) return false;
    std::vector<std::uint8_t>& px = *image;
    bool layer_changed = false;
    for (std::size_t i = 0; i < mask.size() && i * 4 + 3 < px.size(); ++i) {
      const std::uint8_t m = mask[i];
      if (m == 0 || px[i * 4 + 3] == 0) continue;
      const auto kept_part = document::scale_pixel_by_opacity({px[i * 4], px[i * 4 + 1], px[i * 4 + 2], px[i * 4 + 3]},
                                                              static_cast<std::uint8_t>(255 - m));
      const std::array<std::uint8_t, 4> v = kept_part.value_or(std::array<std::uint8_t, 4>{0, 0, 0, 0});
      std::copy(v.begin(), v.end(), px.begin() + static_cast<std::ptrdiff_t>(i * 4));
      layer_changed = true;
    }
    if (layer_changed) {
      const std::uint64_t id = app.documents.document->layers[k.index].id;
      if (!replace_layer_pixels_from_render(app, default_layer_change_services(), id, px)) return false;
      changed = true;
    }
  }
  return true;
}

// The placement as the retained record keeps it.
document::RetainedAffineParams retained_params_of(const TransformSession& s) {
  const auto u32 = [](std::uint64_t v) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
  };
  document::RetainedAffineParams p;
  p.content_bounds = {u32(s.content_bounds[0]), u32(s.content_bounds[1]), u32(s.content_bounds[2]),
                      u32(s.content_bounds[3])};
  p.pivot = s.pivot;
  p.offset = s.offset;
  p.scale = s.scale;
  p.rotation = s.rotation;
  p.mode = s.mode;
  if (s.shape == document::TransformShape::quad) p.corners = s.corners;
  return p;
}

RetainedSource retained_source_of(const TransformSession& s, const TransformLayerSource& source) {
  const auto u32 = [](float v) {
    return static_cast<std::uint32_t>(std::clamp(static_cast<double>(v), 0.0, 4294967295.0));
  };
  return {document::pack_rgba8_image(source.pixels),
          {u32(s.source_rect[0]), u32(s.source_rect[1]), u32(s.source_rect[2]), u32(s.source_rect[3])}};
}

void abort_transform_group(AppState& app) {
  const std::vector<std::uint64_t> dirty = document::abort_history_group(
      app.documents.history, *app.documents.document, app.documents.timeline, *app.canvas.tile_store.device,
      &app.documents.selection);
  render::mark_canvas_tiles_dirty(app.canvas.invalidation, dirty);
}

// The start itself; `previous_selection` is the selection the user had
// before a whole-canvas selection was made for the start (Cancel and Undo
// give it back).
void start_transform_session_over(AppState& app, std::optional<std::vector<std::uint8_t>> previous_selection) {
  // 1. One canvas session at a time, and something selected.
  if (app.transform.session || !app.documents.document_open || !app.documents.document || !app.gpu ||
      !app.canvas.tile_store.device) {
    return;
  }
  if (command_services(app).pending_items(app).mesh_session) return;
  const document::SelectionMask& sel = app.documents.selection;
  if (!sel.has_selection) return;
  document::Document& doc = *app.documents.document;
  if (doc.active_layer >= doc.layers.size()) return;
  const document::Layer& active = doc.layers[doc.active_layer];
  // 2-4. The active layer decides.
  if (active.vector_content) {
    if (app.shell.workspace_mode == ui::WorkspaceMode::vector) {
      app.tools.active_tool = commands::kToolGraphicSelect;
    } else {
      show_vector_layer_refusal(app, "Transform",
                                "Switch to the Vector workspace to move, scale or rotate its objects with the "
                                "Selection tool.");
    }
    return;
  }
  if (active.clone_link) return clone_edit_refusal_message(app, "Transform");
  if (active.effects || active.adjustment || active.colorize) return;
  // 5, 6. The target layers.
  const std::vector<std::size_t> selected = transform_selected_layers(doc);
  bool text_seen = false;
  for (const std::size_t i : selected) {
    if (doc.layers[i].locked) return;
    text_seen = text_seen || doc.layers[i].text.has_value();
  }
  std::vector<std::size_t> targets;
  for (const std::size_t i : selected) {
    if (transformable_layer(doc.layers[i])) targets.push_back(i);
  }
  if (targets.empty()) {
    if (text_seen) {
      set_notice(app, "Transform",
                 "A text layer rebuilds its pixels from the text, so a transform baked into it would be lost the "
                 "next time you edit the text. Move, scale or rotate it with the Text tool, or use Layer > Rasterize "
                 "> Rasterize Text first.");
    }
    return;
  }
  // 7. The source rectangle.
  const std::uint32_t cw = app.documents.canvas_width, ch = app.documents.canvas_height;
  if (sel.mask.size() != std::size_t{cw} * ch) return;
  const std::array<std::uint64_t, 4> rect = document::transform_source_rect(cw, ch, sel.bounds.x0, sel.bounds.y0, sel.bounds.x1, sel.bounds.y1);
  if (rect[2] == 0 || rect[3] == 0) return;
  // 8. The budget, before anything is read.
  const bool full = std::all_of(sel.mask.begin(), sel.mask.end(), [](std::uint8_t m) { return m == 255; });
  const std::uint64_t rect_bytes = sat_mul(sat_mul(rect[2], rect[3]), 8);
  const std::uint64_t per_layer =
      sat_add(sat_mul(sat_mul(sat_mul(cw, ch), 4), full ? 1 : 2), rect_bytes);
  const std::uint64_t first_read = sat_add(rect_bytes, sel.mask.size());
  if (first_read > kTransformBudgetBytes) {
    return set_notice(app, kTooLarge,
                      "There is not enough memory to read this selection safely. Select a smaller area or close "
                      "other documents, then try again.");
  }
  // 9.
  append_crash_log("begin_transform: up to " + std::to_string(targets.size()) + " layer(s) at " + std::to_string(cw) +
                   "x" + std::to_string(ch) + ", " + std::to_string(per_layer / kMiB) + " MiB each, budget " +
                   std::to_string(kTransformBudgetBytes / kMiB) + " MiB");
  command_services(app).finish_text_edit(app);
  run_queued_fills(app);
  // 10.
  for (const std::size_t i : targets) {
    if (!filter_services(app).refuse_ambiguous_effect_owner(app, doc.layers[i].id)) return;
  }
  // 11. Lift.
  const std::vector<std::uint8_t> mask = sel.mask;
  std::vector<KeptLayer> kept;
  std::optional<document::PixelRect> content;
  std::uint64_t lifted_total = 0;
  render::StoreTileReader reader(app.canvas.tile_store);
  for (const std::size_t i : targets) {
    if (sat_add(lifted_total, first_read) > kTransformBudgetBytes) {
      return set_notice(app, kTooLarge,
                        "There is not enough memory to read another selected layer safely. Select a smaller area or "
                        "fewer layers, then try again.");
    }
    auto region = render::read_layer_region_rgba(reader, doc.layers, transform_canvas(app), i, rect[0], rect[1],
                                                 rect[2], rect[3]);
    if (!region) return;
    document::LiftedPixels lifted = document::lift_selected_pixels(*region, mask, cw, rect);
    if (!lifted.bounds) continue;
    const std::uint64_t needed = sat_add(sat_mul(kept.size() + 1, per_layer), mask.size());
    if (needed > kTransformBudgetBytes) {
      return set_notice(app, kTooLarge,
                        "This transform would need about " +
                            std::to_string(needed / kMiB + (needed % kMiB != 0 ? 1 : 0)) +
                            " MiB, exceeding its current " + std::to_string(kTransformBudgetBytes / kMiB) +
                            " MiB memory budget. Select a smaller area, transform fewer layers at once, or close "
                            "other documents and try again.");
    }
    if (!content) {
      content = lifted.bounds;
    } else {
      content->min_x = std::min(content->min_x, lifted.bounds->min_x);
      content->min_y = std::min(content->min_y, lifted.bounds->min_y);
      content->max_x = std::max(content->max_x, lifted.bounds->max_x);
      content->max_y = std::max(content->max_y, lifted.bounds->max_y);
    }
    lifted_total = sat_add(lifted_total, lifted.rgba.size());
    kept.push_back({i, std::move(lifted.rgba)});
  }
  // 12.
  append_crash_log("begin_transform: lifted " + std::to_string(kept.size()) +
                   " layer(s) to CPU, uploading textures next");
  if (kept.empty()) {
    return show_timed_notice(app, "Transform: nothing to transform here",
                             "The selected layers have no pixels inside the selection. Paint something, pick a layer "
                             "that has pixels, or select the area that holds them.",
                             true);
  }
  // 13.
  std::vector<std::uint64_t> kept_ids;
  for (const KeptLayer& k : kept) kept_ids.push_back(doc.layers[k.index].id);
  if (!filter_services(app).check_live_effects_preview(app, kept_ids, "Transform")) return;
  // 14, 15. Inside the session's group: the lifted pixels leave exactly the
  // layers they were lifted from, and the selection is cleared.
  document::begin_history_group(app.documents.history);
  bool changed = false;
  if (!erase_lifted_pixels(app, kept, mask, changed) || !changed) {
    abort_transform_group(app);
    return;
  }
  const std::vector<std::uint8_t>& before = previous_selection ? *previous_selection : mask;
  document::push_history_entry(app.documents.history,
                               document::HistoryEntry(document::entry::Selection{
                                   document::SelectionWholeMask{document::pack_bytes_rle(before), before.size()}}));
  app.transform.selection_before = before;
  set_transform_selection(app, std::vector<std::uint8_t>(mask.size(), 0));
  // 16, 17.
  TransformSession session;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    session.sources.push_back(prepare_transform_layer_source(app, kept_ids[k], static_cast<std::uint32_t>(rect[2]),
                                                             static_cast<std::uint32_t>(rect[3]),
                                                             std::move(kept[k].pixels), !full));
  }
  append_crash_log("begin_transform: " + std::to_string(kept.size()) + " floating texture(s) uploaded, transform live");
  // 18.
  session.source_rect = {static_cast<float>(rect[0]), static_cast<float>(rect[1]), static_cast<float>(rect[2]),
                         static_cast<float>(rect[3])};
  session.content_bounds = {content->min_x, content->min_y, content->max_x, content->max_y};
  session.pivot = {static_cast<float>(content->min_x + content->max_x + 1) / 2.0f,
                   static_cast<float>(content->min_y + content->max_y + 1) / 2.0f};
  session.mode = app.transform.mode;
  if (session.mode != document::kTransformFree) {
    session.shape = document::TransformShape::quad;
    session.corners = document::content_box_quad(session);
  }
  install_transform_session(app, std::move(session));
}

}  // namespace

TransformLayerSource prepare_transform_layer_source(AppState& app, std::uint64_t layer_id, std::uint32_t width,
                                                    std::uint32_t height, std::vector<std::uint8_t> pixels,
                                                    bool partial) {
  TransformLayerSource s;
  s.layer_id = layer_id;
  s.width = width;
  s.height = height;
  s.pixels = std::move(pixels);
  render::TransformGpuShared& shared = transform_gpu(app);
  std::optional<std::vector<std::uint8_t>> base;
  if (partial && app.documents.document) {
    if (const auto index = transform_layer_index(*app.documents.document, layer_id)) {
      render::StoreTileReader reader(app.canvas.tile_store);
      if (auto image = render::read_layer_rgba(reader, app.documents.document->layers, transform_canvas(app), *index)) {
        base = std::move(*image);
      }
    }
  }
  s.gpu = render::prepare_transform_layer_gpu(
      app.gpu->device, app.gpu->queue, shared, width, height, s.pixels,
      base ? std::optional<std::span<const std::uint8_t>>(*base) : std::nullopt);
  return s;
}

void install_transform_session(AppState& app, TransformSession session) {
  TransformToolState& t = app.transform;
  t.session = std::move(session);
  t.preview_layers.clear();
  for (const TransformLayerSource& s : t.session->sources) {
    const auto index = transform_layer_index(*app.documents.document, s.layer_id);
    if (!index) continue;
    const document::Layer& l = app.documents.document->layers[*index];
    t.preview_layers[s.layer_id] = {s.gpu.preview_target.plain_view,
                                   render::layer_draw_params(static_cast<std::uint8_t>(l.blend_mode), l.opacity,
                                                             std::nullopt, l.clipped, l.mask && l.mask->enabled)};
  }
  ++t.tool_session_counter;
  render::apply_pending_dirty_rect(app.canvas.invalidation, app.hub.live_stroke.pending_dirty_rect);
  t.overlay_redraw = true;
  t.canvas_edit_in_progress = true;
  t.preview_refresh = true;
  app.frame.redraw_requested = true;
}

void start_transform_session(AppState& app) { start_transform_session_over(app, std::nullopt); }

void start_layer_move_transform(AppState& app) {
  TransformToolState& t = app.transform;
  if (t.session || t.suppress_auto_start || !app.documents.document_open) return;
  if (app.documents.selection.has_selection) return start_transform_session_over(app, std::nullopt);
  std::vector<std::uint8_t> previous = app.documents.selection.mask;
  set_transform_selection(app, whole_canvas_mask(app));
  start_transform_session_over(app, std::move(previous));
  if (!t.session) set_transform_selection(app, std::vector<std::uint8_t>(app.documents.selection.mask.size(), 0));
}

void refresh_transform_preview(AppState& app) {
  TransformToolState& t = app.transform;
  const bool requested = std::exchange(t.preview_refresh, false);
  if (!requested || !t.session || !app.gpu) return;
  TransformSession session = std::move(*t.session);
  t.session.reset();
  const std::uint32_t cw = app.documents.canvas_width, ch = app.documents.canvas_height;
  const auto bounds = document::transform_destination_bounds(cw, ch, session);
  render::TransformGpuShared& shared = transform_gpu(app);
  render::write_transform_uniform(app.gpu->queue, shared, render::transform_uniform_block(session, cw, ch));
  std::optional<document::PixelRect> region = bounds;
  if (bounds && session.preview_bounds) {
    const document::PixelRect& p = *session.preview_bounds;
    region = document::PixelRect{std::min(bounds->min_x, p.min_x), std::min(bounds->min_y, p.min_y),
                                   std::max(bounds->max_x, p.max_x), std::max(bounds->max_y, p.max_y)};
  }
  if (region && region->max_x <= std::numeric_limits<std::uint32_t>::max() &&
      region->max_y <= std::numeric_limits<std::uint32_t>::max()) {
    gpu::CommandEncoder encoder = app.gpu->device.create_command_encoder("transform preview");
    for (const TransformLayerSource& s : session.sources) {
      render::encode_transform_resample(encoder, shared, s.gpu, region);
      render::encode_transform_compose(app.gpu->device, encoder, shared, s.gpu, *region);
    }
    app.gpu->queue.submit({encoder.finish()});
  }
  session.preview_bounds = bounds;
  if (region) {
    const paint::DirtyRect rect{region->min_x, region->min_y, region->max_x, region->max_y};
    render::grow_dirty_rects(app.hub.live_stroke, rect);
    render::take_overlay_damage(app.hub.live_stroke, app.canvas.invalidation.damage_bounds);
  }
  t.canvas_edit_in_progress = true;
  t.session = std::move(session);
}

void commit_transform_session(AppState& app) {
  TransformToolState& t = app.transform;
  if (!t.session) return;
  t.preview_refresh = true;
  refresh_transform_preview(app);
  TransformSession session = std::move(*t.session);
  t.session.reset();
  const std::uint32_t cw = app.documents.canvas_width, ch = app.documents.canvas_height;
  const auto bounds = document::transform_destination_bounds(cw, ch, session);
  std::vector<std::uint64_t> tiles;
  if (bounds) tiles = render::tile_indices_for_canvas_rect(cw, ch, bounds->min_x, bounds->min_y, bounds->max_x, bounds->max_y);
  render::TransformGpuShared& shared = transform_gpu(app);
  std::vector<std::pair<std::size_t, render::TileCopies>> prepared;
  for (const TransformLayerSource& s : session.sources) {
    const auto index = app.documents.document ? transform_layer_index(*app.documents.document, s.layer_id) : std::nullopt;
    if (!index) {
      set_notice(app, kNotApplied, "A source layer is no longer available. Cancel the transform to restore its original pixels.");
      t.session = std::move(session);
      return;
    }
    render::write_transform_uniform(app.gpu->queue, shared, render::transform_uniform_block(session, cw, ch));
    gpu::CommandEncoder encoder = app.gpu->device.create_command_encoder("transform commit");
    render::encode_transform_resample(encoder, shared, s.gpu, std::nullopt);
    app.gpu->queue.submit({encoder.finish()});
    auto ctx = transform_commit_context(app, shared.result.plain_view);
    if (!ctx) {
      set_notice(app, kNotApplied, "The transformed pixels could not be prepared: the graphics device is not ready");
      t.session = std::move(session);
      return;
    }
    auto copies = render::prepare_tile_copies(*ctx, *index, tiles, 1.0f, false, 0);
    if (!copies) {
      set_notice(app, kNotApplied, "The transformed pixels could not be prepared: " + copies.error().message);
      t.session = std::move(session);
      return;
    }
    prepared.emplace_back(*index, std::move(*copies));
  }
  for (std::size_t k = 0; k < prepared.size(); ++k) {
    auto& [index, copies] = prepared[k];
    const std::uint64_t id = session.sources[k].layer_id;
    std::vector<std::pair<std::uint64_t, std::optional<std::vector<std::uint8_t>>>> replaced;
    for (const document::TileSnapshotItem& item : copies.previous) {
      replaced.emplace_back(item.slot, item.bytes ? std::optional<std::vector<std::uint8_t>>(*item.bytes) : std::nullopt);
    }
    auto ctx = transform_commit_context(app, shared.result.plain_view);
    if (ctx) (void)render::install_prepared_tile_copies(*ctx, index, std::move(copies));
    retain_layer_transform(app, id, retained_source_of(session, session.sources[k]), std::move(replaced),
                           retained_params_of(session));
  }
  mark_sources_wholly_dirty(app, session);
  document::end_history_group(app.documents.history);
  t.selection_before.clear();
  app.documents.modified = true;
  end_transform_edit(app);
}

void cancel_transform_session(AppState& app) {
  TransformToolState& t = app.transform;
  if (!t.session) return;
  TransformSession session = std::move(*t.session);
  t.session.reset();
  if (app.documents.document && app.canvas.tile_store.device && app.documents.history.group_depth > 0) {
    abort_transform_group(app);
  }
  set_transform_selection(app, std::move(t.selection_before));
  t.selection_before.clear();
  mark_sources_wholly_dirty(app, session);
  end_transform_edit(app);
}

void end_transform_edit(AppState& app) {
  TransformToolState& t = app.transform;
  ++t.tool_session_counter;
  t.preview_refresh = false;
  t.canvas_edit_in_progress = false;
  t.preview_layers.clear();
  filter_services(app).discard_live_preview(app);
  render::apply_pending_dirty_rect(app.canvas.invalidation, app.hub.live_stroke.pending_dirty_rect);
  if (t.remembered_tool != commands::kNoTool) {
    app.tools.active_tool = t.remembered_tool;
    t.remembered_tool = commands::kNoTool;
  }
  if (app.timed_notice && app.timed_notice->title == "Editing the retained transform") app.timed_notice.reset();
  app.frame.redraw_requested = true;
}

void flip_transform_session(AppState& app, bool horizontal) {
  TransformToolState& t = app.transform;
  if (!t.session) return;
  t.session->scale[horizontal ? 0 : 1] = -t.session->scale[horizontal ? 0 : 1];
  t.preview_refresh = true;
  t.overlay_redraw = true;
  app.frame.redraw_requested = true;
}

void set_transform_mode(AppState& app, std::uint8_t mode) {
  if (mode > document::kTransformSkew) return;
  TransformToolState& t = app.transform;
  t.mode = mode;
  if (t.session) {
    TransformSession& s = *t.session;
    if (mode == document::kTransformFree) {
      s.shape = document::TransformShape::affine;
    } else if (s.shape == document::TransformShape::affine) {
      s.corners = document::transform_session_quad(s);
      s.shape = document::TransformShape::quad;
    }
    s.mode = mode;
    s.drag.reset();
    t.overlay_redraw = true;
    t.preview_refresh = true;
  }
  app.frame.redraw_requested = true;
}

void set_transform_numeric_field(AppState& app, std::uint32_t field, float value) {
  TransformToolState& t = app.transform;
  if (!t.session || !document::set_transform_numeric_value(*t.session, field, value)) return;
  t.overlay_redraw = true;
  t.preview_refresh = true;
  app.frame.redraw_requested = true;
}

void run_layer_move(AppState& app) {
  if (!app.documents.document_open || !app.documents.document) return;
  CommandServices& services = command_services(app);
  // 1. Liquefy ends first.
  if (app.tools.active_tool == commands::kToolLiquefy) {
    services.run_pending_step(app, PendingStep::commit_liquefy_session, std::nullopt);
    if (services.pending_items(app).liquefy_session || !app.gpu) return;
    services.run_pending_step(app, PendingStep::cancel_liquefy_session, std::nullopt);
  }
  // 2-4. The active layer decides.
  document::Document& doc = *app.documents.document;
  if (doc.active_layer == 0 || doc.active_layer >= doc.layers.size() || app.transform.session) return;
  const document::Layer& active = doc.layers[doc.active_layer];
  if (active.locked) return;
  if (active.text) {
    return set_notice(app, "Layer Move",
                      "A text layer rebuilds its pixels from the text, so a move baked into it would be lost the next "
                      "time you edit the text. Move it with the Text tool, or use Layer > Rasterize > Rasterize Text "
                      "first.");
  }
  if (active.vector_content) {
    if (app.shell.workspace_mode == ui::WorkspaceMode::vector) return select_tool(app, kToolLayerMove);
    return show_vector_layer_refusal(app, "Layer Move",
                                     "Switch to the Vector workspace to move, scale or rotate its objects with the "
                                     "Selection tool.");
  }
  // 5. Everything pending is committed.
  services.commit_pending_edits(app);
  commit_transform_session(app);
  services.run_pending_step(app, PendingStep::commit_mesh_warp_session, std::nullopt);
  services.run_pending_step(app, PendingStep::commit_liquefy_session, std::nullopt);
  // 8.
  const PendingItems pending = services.pending_items(app);
  if (app.transform.session || pending.mesh_session || pending.liquefy_session || !app.gpu) return;
  services.finish_text_edit(app);
  // 9-11. The whole canvas, unfeathered, under the Transform tool.
  std::vector<std::uint8_t> saved = app.documents.selection.mask;
  const commands::ToolId saved_tool = app.tools.active_tool;
  const commands::ToolId saved_remembered = app.transform.remembered_tool;
  set_transform_selection(app, whole_canvas_mask(app));
  app.transform.remembered_tool = saved_tool;
  app.tools.active_tool = kToolTransform;
  start_transform_session_over(app, saved);
  // 12. Nothing opened: everything as it was.
  if (!app.transform.session) {
    set_transform_selection(app, std::move(saved));
    app.tools.active_tool = saved_tool;
    app.transform.remembered_tool = saved_remembered;
  }
}

}  // namespace tamsel::app
