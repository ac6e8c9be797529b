#include "app/canvas_resize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <unordered_set>

#include "app/app_state.h"
#include "app/clone_layers.h"
#include "app/cmd_services.h"
#include "app/colorize_work.h"
#include "app/crop_tool.h"
#include "app/hub_steps.h"
#include "app/notice.h"
#include "app/playback_step.h"
#include "app/selection_store.h"
#include "app/tool_pixel_changes.h"
#include "app/view_canvas.h"
#include "common/saturating_cast.h"
#include "document/colorize_hints.h"
#include "document/geometry_ops.h"
#include "document/history_recorders.h"
#include "document/layer_effects.h"
#include "document/layer_structure.h"
#include "paint/brush_worker.h"
#include "paint/pixel_premultiply.h"
#include "render/canvas_invalidation.h"
#include "render/layer_readback.h"

namespace tamsel::app {

namespace {

using paint::CanvasTransform;
using PackedSlots = std::vector<std::optional<document::PackedTile>>;

struct ResizedMaskJob {
  PackedSlots tiles;
  bool enabled = true;
};

// Everything one new layer needs, built before anything is committed.
struct ResizedLayerJob {
  document::Layer layer;  // a copy of the old layer whose canvas-bound fields are transformed
  PackedSlots pixels;
  std::optional<ResizedMaskJob> mask;
  std::optional<ResizedMaskJob> painted_mask;
};

struct FolderMaskJob {
  std::uint64_t folder_id = 0;
  ResizedMaskJob mask;
};

void resize_notice_too_large(AppState& app, std::uint64_t estimate) {
  const std::uint64_t mib = saturating_add(estimate, 1'048'575) / 1'048'576;
  set_notice(app, "Canvas resize is too large",
             "Resizing this document needs about " + std::to_string(mib) +
                 " MiB to hold every layer at once, which is more than Tamsel can safely allocate. Flatten or "
                 "delete some layers first, or resize to a smaller canvas.");
}

std::uint64_t packed_bytes(const PackedSlots& slots) {
  std::uint64_t n = 0;
  for (const auto& t : slots)
    if (t) n = saturating_add(n, t->size());
  return n;
}

bool same_request(const document::DocumentSet& docs, const CanvasResizeRequest& r, const CanvasTransform& t) {
  return r.width == docs.canvas_width && r.height == docs.canvas_height && r.resolution == docs.canvas_dpi &&
         t.scale_x == 1.0f && t.scale_y == 1.0f && t.offset_x == 0.0f && t.offset_y == 0.0f && !t.swap_axes;
}

// Artboards must stay whole and inside the new canvas.
bool artboards_survive(const document::Deliverables& d, const CanvasResizeRequest& r, const CanvasTransform& t) {
  for (const document::Artboard& a : d.artboards) {
    const auto p = paint::transform_point(t, a.rect[0], a.rect[1]);
    const auto q = paint::transform_point(t, a.rect[2], a.rect[3]);
    const double x0 = std::min(p[0], q[0]), x1 = std::max(p[0], q[0]);
    const double y0 = std::min(p[1], q[1]), y1 = std::max(p[1], q[1]);
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return false;
    if (x0 < 0 || y0 < 0 || x1 > r.width || y1 > r.height || x1 - x0 < 1.0 || y1 - y0 < 1.0) return false;
  }
  return true;
}

// The selection-channel checks; the refusal text, or none.
std::optional<std::string> selection_channel_refusal(const document::Document& doc, const CanvasResizeRequest& r) {
  if (Status st = document::validate_selection_channels(doc.selection_channels); !st) return st.error().message;
  std::unordered_set<std::uint64_t> seen;
  std::uint64_t total = 0;
  const std::uint64_t pixels = std::uint64_t(r.width) * r.height;
  for (const document::SelectionChannel& c : doc.selection_channels) {
    if (seen.size() >= 1024) return "Selection channels exceed the 1024 channel limit.";
    if (!seen.insert(c.id).second) return "Selection channels contain a duplicate ID.";
    if (pixels == 0 || pixels > 268'435'456)
      return "A selection channel has unsupported dimensions (maximum 256 MiB per channel).";
    total = saturating_add(total, pixels);
    if (total > 2'147'483'648)
      return "Selection channels exceed the 2048 MiB combined memory limit. Delete unused channels or reduce the "
             "canvas size first.";
  }
  return std::nullopt;
}

std::vector<document::SelectionChannel> transformed_channels(const document::Document& doc, std::uint32_t ow,
                                                             std::uint32_t oh, const CanvasResizeRequest& r,
                                                             const CanvasTransform& t) {
  std::vector<document::SelectionChannel> out;
  out.reserve(doc.selection_channels.size());
  const auto orientation = paint::transform_orientation(t);
  for (const document::SelectionChannel& c : doc.selection_channels) {
    std::vector<std::uint8_t> plane = c.width == ow && c.height == oh && c.mask.size() == std::uint64_t(ow) * oh
                                          ? c.mask
                                          : paint::translate_byte_plane(c.mask, c.width, c.height, ow, oh, 0, 0, false);
    if (orientation) {
      plane = paint::orient_byte_plane(plane, ow, oh, *orientation);
    } else if (paint::has_non_unit_scale(t)) {
      plane = paint::resample_byte_plane(plane, ow, oh, r.width, r.height);
    } else {
      plane = paint::translate_byte_plane(plane, ow, oh, r.width, r.height, paint::offset_toward_zero(t.offset_x),
                                          paint::offset_toward_zero(t.offset_y), false);
    }
    out.push_back({c.name, std::move(plane), c.id, r.width, r.height});
  }
  return out;
}

// Shadow angles (degrees) turn with the canvas and stay in (-180, 180].
float turned_shadow_angle(float angle, paint::PlaneOrientation o) {
  switch (o) {
    case paint::PlaneOrientation::rotate_cw: angle -= 90; break;
    case paint::PlaneOrientation::rotate_ccw: angle += 90; break;
    case paint::PlaneOrientation::rotate_180: angle += 180; break;
    case paint::PlaneOrientation::flip_horizontal: angle = 180 - angle; break;
    case paint::PlaneOrientation::flip_vertical: angle = -angle; break;
  }
  float a = std::fmod(angle + 180.0f, 360.0f);
  if (a < 0) a += 360.0f;
  a -= 180.0f;
  return a == -180.0f ? 180.0f : a;
}

void transform_effects(document::LayerEffectState& state, const CanvasTransform& t) {
  document::LayerEffects& e = state.effects;
  if (const auto o = paint::transform_orientation(t)) {
    for (auto& s : e.drop_shadows) s.angle = turned_shadow_angle(s.angle, *o);
    for (auto& s : e.inner_shadows) s.angle = turned_shadow_angle(s.angle, *o);
  }
  if (!paint::has_non_unit_scale(t)) return;
  const float m = paint::transform_area_scale(t);
  const auto scaled = [m](float v) { return std::min(v * m, 1000.0f); };
  for (auto* list : {&e.drop_shadows, &e.inner_shadows})
    for (auto& s : *list) s.distance = scaled(s.distance), s.size = scaled(s.size);
  if (e.outer_glow) e.outer_glow->size = scaled(e.outer_glow->size);
  for (auto& g : e.inner_glows) g.size = scaled(g.size);
}

void transform_colorize(document::ColorizeSettings& c, const CanvasTransform& t, const CanvasResizeRequest& r) {
  const float h = std::max(std::abs(t.swap_axes ? t.scale_y : t.scale_x), 1.1920929e-7f);
  bool acceptable = true;
  for (document::ColorizeHint& hint : c.hints) {
    for (auto& p : hint.points) {
      const auto q = paint::transform_point(t, p[0], p[1]);
      p = {narrow_to_float(q[0]), narrow_to_float(q[1])};
    }
    hint.width = std::isfinite(hint.width) ? std::clamp(hint.width * h, 1.0f, 256.0f) : hint.width;
    acceptable = acceptable && document::colorize_hint_is_acceptable(hint, r.width, r.height);
  }
  if (!acceptable) c.hints = document::clip_colorize_hints_to_canvas(std::move(c.hints), r.width, r.height);
}

// The linear part of the transform, rounded half away from zero and kept to +-16384.
void transform_clone_offset(document::CloneSource& link, const CanvasTransform& t) {
  const auto v = paint::transform_vector(t, link.dx, link.dy);
  const auto component = [](double d) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(saturating_cast<std::int64_t>(std::round(d)), -16384,
                                                               16384));
  };
  link.dx = component(v[0]);
  link.dy = component(v[1]);
}

// The transform as an affine: x' = a x + c y + e, y' = b x + d y + f.
document::Affine2D transform_as_affine(const CanvasTransform& t) {
  if (!t.swap_axes) return {t.scale_x, 0, 0, t.scale_y, t.offset_x, t.offset_y};
  return {0, t.scale_y, t.scale_x, 0, t.offset_x, t.offset_y};
}

// A copy of the tree with the transform applied after every node's own.
document::VectorNodeRef transformed_node(const document::VectorNodeRef& node, const document::Affine2D& m) {
  auto copy = std::make_shared<document::VectorNode>(*node);
  document::append_affine_to_node_transform(*copy, m);
  for (auto& child : copy->children)
    if (child) child = transformed_node(child, m);
  return copy;
}

document::VectorStrokeRef transformed_stroke(const document::VectorStroke& stroke, const CanvasTransform& t) {
  auto copy = std::make_shared<document::VectorStroke>(stroke);
  const auto map = [&t](float x, float y) {
    const auto p = paint::transform_point(t, x, y);
    return std::array<float, 2>{narrow_to_float(p[0]), narrow_to_float(p[1])};
  };
  for (document::VPoint& p : copy->points) {
    const auto q = map(p.x, p.y);
    p.x = q[0], p.y = q[1];
  }
  const auto a = map(stroke.bounds[0], stroke.bounds[1]), b = map(stroke.bounds[2], stroke.bounds[3]);
  copy->bounds = {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]), std::max(a[1], b[1])};
  return copy;
}

// Vector objects, brush strokes and the text size follow the canvas.
void transform_vector_fields(document::Layer& layer, const CanvasTransform& t) {
  if (layer.vector_content) {
    const document::Affine2D m = transform_as_affine(t);
    for (auto& root : layer.vector_content->roots)
      if (root) root = transformed_node(root, m);
  }
  if (layer.vector_strokes)
    for (auto& stroke : layer.vector_strokes->strokes)
      if (stroke) stroke = transformed_stroke(*stroke, t);
  const float m = paint::transform_area_scale(t);
  if (layer.text && std::abs(m - 1.0f) > 1.1920929e-7f) layer.text->size *= m;
}

// A mask plane from the old canvas to the new one, packed; none when the read fails.
std::optional<ResizedMaskJob> resize_mask_slots(render::TileReader& reader, const document::TileSlots& slots,
                                                bool enabled, render::CanvasSize old_size,
                                                const CanvasResizeRequest& r, const CanvasTransform& t) {
  document::LayerMask mask{slots, enabled};
  auto plane = render::read_tile_grid_rgba(reader, mask, old_size);
  if (!plane.ok()) return std::nullopt;
  const auto moved = paint::transform_byte_plane(plane->values, old_size.width, old_size.height, r.width, r.height, t);
  return ResizedMaskJob{paint::pack_mask_plane_into_tiles(moved, r.width, r.height), enabled};
}

std::vector<std::uint8_t> resized_layer_pixels(std::vector<std::uint8_t> rgba, render::CanvasSize old_size,
                                               const CanvasResizeRequest& r, const CanvasTransform& t, bool bottom) {
  paint::par_unpremultiply_pixels(rgba);
  if (const auto o = paint::transform_orientation(t)) return paint::orient_rgba_plane(rgba, old_size.width, old_size.height, *o);
  if (paint::has_non_unit_scale(t))
    return paint::resample_rgba_plane(rgba, old_size.width, old_size.height, r.width, r.height);
  return paint::translate_rgba_plane(rgba, old_size.width, old_size.height, r.width, r.height,
                                     paint::offset_toward_zero(t.offset_x), paint::offset_toward_zero(t.offset_y),
                                     bottom);
}

document::TileSlots pixel_tiles_from_packed(document::TileDevice& tiles, const PackedSlots& packed) {
  document::TileSlots slots(packed.size());
  for (std::size_t i = 0; i < packed.size(); ++i) {
    if (!packed[i]) continue;
    std::vector<std::uint8_t> rgba = document::unpack_tile_or_zero_fill(*packed[i]);
    paint::par_premultiply_pixels(rgba);
    slots[i] = tiles.new_tile_from_raw(rgba);
  }
  return slots;
}

document::TileSlots mask_tiles_from_packed(document::TileDevice& tiles, PackedSlots& packed) {
  document::TileSlots slots(packed.size());
  for (std::size_t i = 0; i < packed.size(); ++i) {
    if (!packed[i]) continue;
    slots[i] = tiles.tile_from_packed_bytes(std::make_shared<const document::PackedTile>(std::move(*packed[i])));
  }
  return slots;
}

void transform_document_geometry(AppState& app, const CanvasTransform& t) {
  if (t == CanvasTransform{}) return;
  document::Document& doc = *app.documents.document;
  const auto box = [&t](std::array<float, 4>& r) {
    const auto p = paint::transform_point(t, r[0], r[1]);
    const auto q = paint::transform_point(t, r[2], r[3]);
    r = {narrow_to_float(std::min(p[0], q[0])), narrow_to_float(std::min(p[1], q[1])),
         narrow_to_float(std::max(p[0], q[0])), narrow_to_float(std::max(p[1], q[1]))};
  };
  for (document::Artboard& a : doc.deliverables.artboards) box(a.rect);
  for (document::ComicPanel& panel : app.documents.panels)
    for (std::size_t i = 0; i + 1 < panel.corners.size(); i += 2) {
      const auto p = paint::transform_point(t, panel.corners[i], panel.corners[i + 1]);
      panel.corners[i] = narrow_to_float(p[0]);
      panel.corners[i + 1] = narrow_to_float(p[1]);
    }
  command_services(app).transform_ruler_geometry(app, t);
  app.frame.redraw_requested = true;
}

}  // namespace

bool canvas_sides_allowed(std::uint32_t width, std::uint32_t height) {
  return width >= 1 && height >= 1 && width <= kMaxCanvasSide && height <= kMaxCanvasSide;
}

Error canvas_sides_error(std::uint32_t width, std::uint32_t height) {
  return make_error(ErrorCode::limit, "Each side of the canvas must be between 1 and 16384 pixels; " +
                                          std::to_string(width) + " \u00d7 " + std::to_string(height) +
                                          " is outside that range.");
}

bool refuse_canvas_sides(AppState& app, std::uint32_t width, std::uint32_t height) {
  if (canvas_sides_allowed(width, height)) return false;
  set_notice(app, "Canvas size not supported", canvas_sides_error(width, height).message);
  return true;
}

void resize_canvas(AppState& app, const CanvasResizeRequest& r, const CanvasTransform& t) {
  document::DocumentSet& docs = app.documents;
  // 1. Artboards are checked first, even with no document open.
  if (docs.document && !artboards_survive(docs.document->deliverables, r, t)) {
    set_notice(app, "Canvas resize would cut an artboard",
               "Resize or move the affected artboards before cropping the canvas.");
    return;
  }
  if (!docs.document_open || !docs.document || !app.canvas.tile_store.device) return;
  // A canvas the graphics device cannot hold (or no canvas at all) is refused
  // before anything is committed.
  if (refuse_canvas_sides(app, r.width, r.height)) return;

  // 3. What is pending lands on the old canvas first.
  CommandServices& services = command_services(app);
  services.finish_pending_stroke(app);
  reset_edited_crop_rect(app);
  services.commit_pending_edits(app);
  services.commit_stroke_edit_session(app);
  // 4. Nothing would change.
  if (same_request(docs, r, t)) return;

  document::Document& doc = *docs.document;
  // 5. Live effects must fit the new canvas.
  for (const document::Layer& layer : doc.layers) {
    if (!layer.effects) continue;
    if (!document::validate_layer_effects(layer.effects->effects) ||
        !document::check_layer_effects_memory(r.width, r.height, layer.effects->effects).ok()) {
      set_notice(app, "Canvas resize is too large for live effects",
                 "These dimensions would make the layer-effects editor exceed Tamsel's safe memory limit. Reduce the "
                 "canvas size or flatten the generated effect layers first.");
      return;
    }
  }
  // 6. No Colorize result stays pending across the resize.
  solve_pending_colorize_layers(app);
  // 7, 8. Selection channels.
  if (const auto refusal = selection_channel_refusal(doc, r)) {
    set_notice(app, "Cannot resize selection channels", *refusal);
    return;
  }
  const std::uint32_t ow = docs.canvas_width, oh = docs.canvas_height;
  const render::CanvasSize old_size{ow, oh};
  std::vector<document::SelectionChannel> channels = transformed_channels(doc, ow, oh, r, t);

  // 9-11. Every layer and folder mask rebuilt as packed tiles, under the estimate.
  const std::uint64_t planes = saturating_add(std::uint64_t(r.width) * r.height, std::uint64_t(ow) * oh);
  std::uint64_t estimate = saturating_add(saturating_add(planes, planes), saturating_add(planes, planes));
  render::StoreTileReader reader(app.canvas.tile_store);
  std::vector<ResizedLayerJob> jobs;
  jobs.reserve(doc.layers.size());
  for (std::size_t i = 0; i < doc.layers.size(); ++i) {
    const document::Layer& old = doc.layers[i];
    ResizedLayerJob job{old.clone(), {}, {}, {}};
    if (job.layer.clone_link) transform_clone_offset(*job.layer.clone_link, t);
    if (job.layer.effects) transform_effects(*job.layer.effects, t);
    if (job.layer.colorize) transform_colorize(*job.layer.colorize, t, r);
    transform_vector_fields(job.layer, t);
    auto rgba = render::read_layer_rgba(reader, doc.layers, old_size, i);
    if (!rgba.ok()) return;
    const auto moved = resized_layer_pixels(std::move(rgba).value(), old_size, r, t, i == 0);
    job.pixels = paint::pack_rgba_into_tiles(moved, r.width, r.height);
    if (!tile_reader_health(reader).ok()) return;
    if (old.mask) {
      job.mask = resize_mask_slots(reader, old.mask->slots, old.mask->enabled, old_size, r, t);
      if (!job.mask) return;
    }
    if (old.painted_mask) {
      job.painted_mask = resize_mask_slots(reader, old.painted_mask->slots, old.painted_mask->enabled, old_size, r, t);
      if (!job.painted_mask) return;
    }
    estimate = saturating_add(estimate, packed_bytes(job.pixels));
    if (job.mask) estimate = saturating_add(estimate, packed_bytes(job.mask->tiles));
    if (job.painted_mask) estimate = saturating_add(estimate, packed_bytes(job.painted_mask->tiles));
    if (estimate > kCanvasResizeByteLimit) {
      resize_notice_too_large(app, estimate);
      return;
    }
    jobs.push_back(std::move(job));
  }
  std::vector<FolderMaskJob> folder_jobs;
  for (const auto& [folder_id, mask] : doc.folder_masks) {
    auto job = resize_mask_slots(reader, mask.slots, mask.enabled, old_size, r, t);
    if (!job) return;
    estimate = saturating_add(estimate, packed_bytes(job->tiles));
    if (estimate > kCanvasResizeByteLimit) {
      resize_notice_too_large(app, estimate);
      return;
    }
    folder_jobs.push_back({folder_id, std::move(*job)});
  }

  // 12, 13. The new layer records.
  document::TileDevice& tiles = *app.canvas.tile_store.device;
  const document::GridSize grid = document::canvas_grid_size(r.width, r.height);
  std::vector<document::Layer> layers;
  layers.reserve(jobs.size());
  for (ResizedLayerJob& job : jobs) {
    document::Layer layer = std::move(job.layer);
    layer.pixels.slots = pixel_tiles_from_packed(tiles, job.pixels);
    layer.pixels.occupancy = document::summarize_tile_occupancy(layer.pixels.slots, grid.columns);
    if (job.mask) layer.mask = document::LayerMask{mask_tiles_from_packed(tiles, job.mask->tiles), job.mask->enabled};
    if (job.painted_mask)
      layer.painted_mask =
          document::LayerMask{mask_tiles_from_packed(tiles, job.painted_mask->tiles), job.painted_mask->enabled};
    layers.push_back(std::move(layer));
  }
  std::unordered_map<std::uint64_t, document::FolderMask> folder_masks;
  for (FolderMaskJob& job : folder_jobs)
    folder_masks.emplace(job.folder_id,
                         document::FolderMask{mask_tiles_from_packed(tiles, job.mask.tiles), job.mask.enabled});
  // 15. The timeline keeps its frames over the new grid.
  document::AnimationTimeline timeline = docs.timeline;
  timeline.cel_tile_count = grid.tile_count;

  // 16. Commit.
  CanvasStepExtras extras_before = current_canvas_step_extras(app);
  document::ViewContext view;
  if (doc.active_layer < doc.layers.size()) view.active_layer_id = doc.layers[doc.active_layer].id;
  view.panels = docs.panels;
  view.extra = encode_canvas_step_extras(extras_before);
  const document::CanvasRecord old_canvas{ow, oh, docs.canvas_dpi};

  reset_selection_for_canvas(app, r.width, r.height);
  auto [old_layers, old_active] = document::replace_layer_list(doc, std::move(layers), r.width, r.height,
                                                               doc.active_layer);
  std::swap(doc.folder_masks, folder_masks);
  doc.revision += 1;
  rebuild_canvas_resources(app, r);
  std::swap(docs.timeline, timeline);
  std::swap(doc.selection_channels, channels);
  document::record_canvas_snapshot(docs.history, old_canvas, std::move(view), std::move(old_layers), old_active,
                                   std::move(channels), std::move(folder_masks), timeline);
  transform_document_geometry(app, t);
  docs.modified = true;
  render::invalidate_canvas_after_edit(app.canvas.invalidation);
  app.canvas.render_needed = true;

  // A fill layer that cannot be drawn again at the new size keeps the resize:
  // its dependants still follow it.
  (void)services.rerender_fill_layers(app);
  queue_refresh_of_all_clones(app);
  std::vector<std::uint64_t> colorize_ids;
  for (const document::Layer& layer : doc.layers)
    if (layer.colorize) colorize_ids.push_back(layer.id);
  queue_colorize_solves(app, colorize_ids);
  mark_all_layers_changed(app);
  app.frame.redraw_requested = true;
}

void rebuild_canvas_resources(AppState& app, const CanvasResizeRequest& request) {
  command_services(app).finish_pending_stroke(app);
  document::DocumentSet& docs = app.documents;
  if (std::isfinite(request.resolution) && request.resolution > 0) docs.canvas_dpi = request.resolution;
  docs.canvas_width = request.width;
  docs.canvas_height = request.height;
  reset_crop_to_canvas(app);
  if (app.playback.timeline.playing) {
    PlaybackHooks hooks;
    hooks.invalidate_canvas_keeping_frames = [&app] { app.canvas.render_needed = true; };
    hooks.request_redraw = [&app] { app.frame.redraw_requested = true; };
    halt_playback(app.playback, hooks);
  }
  // The brush worker and the live stroke overlay are sized with the canvas.
  if (auto worker = paint::spawn_brush_worker(request.width, request.height); worker.ok())
    app.brush.worker = std::move(worker).value();
  if (app.gpu && app.hub.stroke_overlay)
    app.hub.stroke_overlay = make_stroke_overlay(app.gpu->device, request.width, request.height);
  rebuild_canvas_for_document(app);
}

// ---- the spare bytes of a canvas step: artboard rectangles and the ruler state

namespace {

void extras_put(std::vector<std::uint8_t>& out, const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}
template <class T>
void extras_put_value(std::vector<std::uint8_t>& out, T v) {
  extras_put(out, &v, sizeof v);
}

struct ExtrasReader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  template <class T>
  bool get(T& v) {
    if (bytes.size() - at < sizeof v) return false;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    at += sizeof v;
    return true;
  }
  bool count(std::uint64_t& n, std::size_t each) {
    return get(n) && each > 0 && n <= (bytes.size() - at) / each;
  }
};

constexpr std::uint8_t kExtrasVersion = 1;

}  // namespace

std::vector<std::uint8_t> encode_canvas_step_extras(const CanvasStepExtras& extras) {
  std::vector<std::uint8_t> out;
  extras_put_value(out, kExtrasVersion);
  extras_put_value(out, std::uint64_t(extras.artboards.size()));
  for (const auto& [id, rect] : extras.artboards) {
    extras_put_value(out, id);
    extras_put(out, rect.data(), sizeof rect);
  }
  extras_put_value(out, std::uint8_t(extras.rulers ? 1 : 0));
  if (extras.rulers) {
    const document::RulerParts& r = *extras.rulers;
    extras_put_value(out, std::uint64_t(r.guides.size()));
    for (const auto& g : r.guides) {
      extras_put_value(out, g.layer_id);
      extras_put(out, g.data.data(), g.data.size());
    }
    extras_put_value(out, std::uint8_t(r.values ? 1 : 0));
    if (r.values) {
      extras_put_value(out, std::uint64_t(r.values->size()));
      extras_put(out, r.values->data(), r.values->size() * sizeof(std::uint64_t));
    }
    extras_put_value(out, std::uint8_t(r.other ? 1 : 0));
    if (r.other) {
      extras_put_value(out, std::uint64_t(r.other->size()));
      extras_put(out, r.other->data(), r.other->size());
    }
  }
  return out;
}

std::optional<CanvasStepExtras> decode_canvas_step_extras(std::span<const std::uint8_t> bytes) {
  ExtrasReader in{bytes};
  std::uint8_t version = 0, flag = 0;
  std::uint64_t n = 0;
  if (!in.get(version) || version != kExtrasVersion || !in.count(n, 24)) return std::nullopt;
  CanvasStepExtras out;
  out.artboards.resize(n);
  for (auto& [id, rect] : out.artboards)
    if (!in.get(id) || !in.get(rect)) return std::nullopt;
  if (!in.get(flag)) return std::nullopt;
  if (flag) {
    document::RulerParts r;
    if (!in.count(n, 32)) return std::nullopt;
    r.guides.resize(n);
    for (auto& g : r.guides)
      if (!in.get(g.layer_id) || !in.get(g.data)) return std::nullopt;
    if (!in.get(flag)) return std::nullopt;
    if (flag) {
      if (!in.count(n, sizeof(std::uint64_t))) return std::nullopt;
      r.values.emplace(n);
      for (auto& v : *r.values)
        if (!in.get(v)) return std::nullopt;
    }
    if (!in.get(flag)) return std::nullopt;
    if (flag) {
      if (!in.count(n, 1)) return std::nullopt;
      r.other.emplace(bytes.begin() + std::ptrdiff_t(in.at), bytes.begin() + std::ptrdiff_t(in.at + n));
      in.at += n;
    }
    out.rulers = std::move(r);
  }
  if (in.at != bytes.size()) return std::nullopt;
  return out;
}

CanvasStepExtras current_canvas_step_extras(AppState& app) {
  CanvasStepExtras out;
  if (app.documents.document)
    for (const document::Artboard& a : app.documents.document->deliverables.artboards)
      out.artboards.push_back({a.id, a.rect});
  out.rulers = command_services(app).snapshot_ruler_state(app);
  return out;
}

void restore_canvas_step_extras(AppState& app, CanvasStepExtras extras) {
  if (app.documents.document) {
    for (document::Artboard& a : app.documents.document->deliverables.artboards)
      for (const auto& [id, rect] : extras.artboards)
        if (id == a.id) a.rect = rect;
  }
  if (extras.rulers) command_services(app).restore_ruler_state(app, std::move(*extras.rulers));
}

}  // namespace tamsel::app
