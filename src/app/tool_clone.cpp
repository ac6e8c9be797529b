#include "app/tool_clone.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/canvas_overlays.h"
#include "app/cpu_stroke.h"
#include "app/hub_steps.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_brush.h"
#include "app/tool_pixel_changes.h"
#include "app/tool_press.h"
#include "common/saturating_cast.h"
#include "paint/clone_dabs.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {

namespace {

constexpr const char* kVectorLayerPromptTemplate = "{name} is not available on a vector layer. Rasterize the layer to use it.";

bool clone_mask_edit(const AppState& app) {
  const document::Document& doc = *app.documents.document;
  return app.tools.vector_mask.mask_editing && doc.layers[doc.active_layer].mask.has_value();
}

std::int32_t clone_offset_component(float source, float point) {
  return saturating_cast<std::int32_t>(std::round(source - point));
}

void clone_press(AppState& app, commands::ToolId tool, paint::Vec2 point, const platform::CanvasPointerSample& in,
                 const paint::BrushData& brush, float view_scale) {
  PointerToolState& pt = app.pointer_tools;
  PaintStrokeState& ps = app.paint_stroke;
  CloneToolState& ct = app.clone_tool;
  // A brush stroke waiting for its commit still needs the overlay; a stroke
  // whose release never came is committed as it stands.
  finish_pending_stroke(app);
  if (ps.cpu_tool_session) commit_active_stroke(app);
  document::Document& doc = *app.documents.document;
  if (doc.active_layer >= doc.layers.size() || doc.layers[doc.active_layer].locked) return;
  if (!pt.clone_source) {
    set_notice(app, kAimCloneSourceTitle, "Hold Alt and click the spot to copy from, then paint.");
    return;
  }
  if (is_paper_base_layer(app, doc.active_layer)) insert_layer_above_paper(app);
  ps.erasing = false;
  ps.mask_stroke = false;
  // Aiming again forgets the offset of the strokes before.
  if (std::exchange(pt.clone_offset_pending, false)) ct.remembered_offset.reset();
  std::array<std::int32_t, 2> offset{clone_offset_component(pt.clone_source->x, point.x),
                                     clone_offset_component(pt.clone_source->y, point.y)};
  if (ct.aligned) {
    if (ct.remembered_offset) {
      offset = *ct.remembered_offset;
    } else {
      ct.remembered_offset = offset;
    }
  }
  CloneStroke& stroke = ct.stroke.emplace();
  stroke.dx = offset[0];
  stroke.dy = offset[1];
  stroke.heal = tool == kToolHeal;
  stroke.brush = brush;
  const std::uint64_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  ct.snapshot.reset(w, h);
  ct.loaded.assign(ct.snapshot.tile_count(), 0);
  begin_cpu_stroke_buffers(app);
  stroke.smoother.view_scale = view_scale;
  stroke.smoother.current_time = pt.last_sample_time;
  paint::begin_smoothed_stroke(stroke.smoother, stroke.brush, point.x, point.y, in.pressure, pt.approach, stroke.queue);

  ps.cursor_hardness = 1.0f;
  ps.tool_result_pending = true;
  ps.cpu_tool_session = true;
  ps.gesture_held = true;
  ps.adds_paint = true;
  ps.tool = tool;
  ps.layer_id = doc.layers[doc.active_layer].id;
  ps.blend_mode = 0;
  ps.preview_opacity = std::clamp(brush.opacity, 0.0f, 1.0f);
}

// The dab's source rectangle, clamped to the canvas.
paint::DirtyRect shifted_clamped(const paint::DirtyRect& r, std::int64_t dx, std::int64_t dy, std::uint64_t w,
                                 std::uint64_t h) {
  const auto clamp_to = [](std::int64_t v, std::uint64_t size) {
    return static_cast<std::uint64_t>(std::clamp<std::int64_t>(v, 0, static_cast<std::int64_t>(size) - 1));
  };
  return {clamp_to(static_cast<std::int64_t>(r.x0) + dx, w), clamp_to(static_cast<std::int64_t>(r.y0) + dy, h),
          clamp_to(static_cast<std::int64_t>(r.x1) + dx, w), clamp_to(static_cast<std::int64_t>(r.y1) + dy, h)};
}

}  // namespace

void clone_tool_event(AppState& app, const platform::CanvasPointerSample& in) {
  const auto& doc = app.documents.document;
  if (!doc || doc->active_layer >= doc->layers.size()) return;
  const bool press = in.phase == platform::PointerPhase::press;
  const commands::ToolId tool = app.tools.active_tool == kToolHeal ? kToolHeal : kToolCloneTool;
  if (app.documents.document_open && doc->layers[doc->active_layer].vector_strokes && !clone_mask_edit(app)) {
    if (press) {
      std::string text = kVectorLayerPromptTemplate;
      text.replace(text.find("{name}"), 6, "Cloning");
      app.vector_layer_prompt = std::move(text);
    }
    return;
  }
  if (clone_mask_edit(app)) {
    if (press) {
      set_notice(app, kCloneMaskTitle,
                 "Cloning inside a layer mask is not supported. Leave mask editing to clone the layer itself.");
    }
    return;
  }
  paint::Vec2 point = canvas_point_of(app, in.x, in.y);
  point = constrain_to_perspective_guides(app, in.phase, point);
  PaintStrokeState& ps = app.paint_stroke;
  ps.view_zoom = view_zoom_of(app, ps.view_zoom);
  const float view_scale = std::clamp(ps.view_zoom, 0.05f, 32.0f);
  if (press) return clone_press(app, tool, point, in, active_brush_preset(app, tool), view_scale);
  CloneToolState& ct = app.clone_tool;
  if (!ps.cpu_tool_session || !ct.stroke) return;
  CloneStroke& stroke = *ct.stroke;
  stroke.smoother.view_scale = view_scale;
  stroke.smoother.current_time = app.pointer_tools.last_sample_time;
  if (in.phase == platform::PointerPhase::move) {
    paint::add_smoothed_stroke_sample(stroke.smoother, stroke.brush, point.x, point.y, in.pressure, stroke.queue);
    ps.cursor_hardness = 1.0f;
    ps.tool_result_pending = true;
    return;
  }
  paint::finish_smoothed_stroke(stroke.smoother, stroke.brush, point.x, point.y, in.pressure, stroke.queue);
  commit_active_stroke(app);
}

Status load_clone_source_tiles(AppState& app, render::TileReader& reader, std::span<const std::uint64_t> tiles) {
  CloneToolState& ct = app.clone_tool;
  std::vector<std::uint64_t> wanted;
  for (const std::uint64_t t : tiles) {
    if (t < ct.loaded.size() && !ct.loaded[t]) wanted.push_back(t);
  }
  if (wanted.empty()) return ok_status();
  const document::Document& doc = *app.documents.document;
  Status read = read_layer_tiles_gamma_premultiplied(reader, doc.layers, doc.active_layer, wanted, ct.snapshot);
  if (read) {
    for (const std::uint64_t t : wanted) ct.loaded[t] = 1;
  }
  return read;
}

void process_clone_dabs(AppState& app) {
  if (!app.clone_tool.stroke || app.clone_tool.stroke->queue.empty() || !app.canvas.tile_store.device) return;
  render::StoreTileReader reader(app.canvas.tile_store);
  process_clone_dabs(app, reader);
}

void process_clone_dabs(AppState& app, render::TileReader& reader) {
  CloneToolState& ct = app.clone_tool;
  if (!ct.stroke || ct.stroke->queue.empty()) return;
  const auto& doc = app.documents.document;
  if (!doc || doc->active_layer >= doc->layers.size()) return;
  // Symmetric copies of the dabs come with the painting symmetry settings.
  const std::vector<paint::Dab> dabs = std::exchange(ct.stroke->queue, {});
  const std::uint64_t w = app.documents.canvas_width, h = app.documents.canvas_height;
  std::vector<std::pair<paint::CloneDab, paint::DirtyRect>> usable;
  std::optional<paint::DirtyRect> batch;
  for (const paint::Dab& d : dabs) {
    if (!(d.radius > 0.0f) || !(d.flow > 0.0f)) continue;
    const paint::CloneDab dab{d.x, d.y, d.radius, d.flow, d.hardness};
    const auto rect = paint::clone_dab_rect(dab, w, h);
    if (!rect) continue;
    usable.emplace_back(dab, *rect);
    batch = paint::merge_rects(batch, *rect);
  }
  if (!batch) return;
  const std::int32_t dx = ct.stroke->dx, dy = ct.stroke->dy;
  const bool heal = ct.stroke->heal;
  const paint::DirtyRect source = shifted_clamped(*batch, dx, dy, w, h);
  std::vector<std::uint64_t> tiles =
      render::tile_indices_for_canvas_rect(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), source.x0,
                                           source.y0, source.x1, source.y1);
  if (heal) {
    const auto own = render::tile_indices_for_canvas_rect(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                                                          batch->x0, batch->y0, batch->x1, batch->y1);
    tiles.insert(tiles.end(), own.begin(), own.end());
  }
  if (Status loaded = load_clone_source_tiles(app, reader, tiles); !loaded && loaded.error().code == ErrorCode::limit) {
    return refuse_cpu_stroke_for_memory(app);
  }
  if (reader.health()) return request_stroke_finish(app);

  std::optional<paint::DirtyRect> changed;
  for (const auto& [dab, rect] : usable) {
    paint::CloneDabJob job;
    job.dab = dab;
    job.edge = paint::clone_dab_edge(dab.radius, dab.hardness);
    job.dx = dx;
    job.dy = dy;
    job.source = &ct.snapshot;
    if (heal) {
      const auto m_dst = paint::average_disc_colour(ct.snapshot, dab.x, dab.y, dab.radius, 0, 0);
      const auto m_src = paint::average_disc_colour(ct.snapshot, dab.x, dab.y, dab.radius, dx, dy);
      if (m_dst && m_src) {
        for (std::size_t c = 0; c < 3; ++c) job.heal_shift[c] = (*m_dst)[c] - (*m_src)[c];
      }
    }
    if (!ensure_cpu_stroke_tiles(app, rect)) return refuse_cpu_stroke_for_memory(app);
    if (paint::apply_clone_dab(job, rect, app.paint_stroke.cpu_buffers.coverage, app.paint_stroke.cpu_buffers.color)) {
      changed = paint::merge_rects(changed, rect);
    }
  }
  if (changed) note_cpu_stroke_change(app, *changed);
}

std::optional<std::array<float, 2>> clone_source_marker_position(const AppState& app) {
  const auto& doc = app.documents.document;
  const commands::ToolId tool = app.tools.active_tool;
  const PointerToolState& pt = app.pointer_tools;
  if (!app.documents.document_open || !doc || (tool != kToolCloneTool && tool != kToolHeal) || !pt.clone_source) {
    return std::nullopt;
  }
  const CloneToolState& ct = app.clone_tool;
  std::optional<std::array<std::int32_t, 2>> offset;
  if (ct.stroke && app.paint_stroke.cpu_tool_session) {
    offset = std::array<std::int32_t, 2>{ct.stroke->dx, ct.stroke->dy};
  } else if (ct.remembered_offset && !pt.clone_offset_pending) {
    offset = ct.remembered_offset;
  }
  paint::Vec2 canvas = *pt.clone_source;
  if (offset) {
    if (!pt.last_pointer) return std::nullopt;
    const paint::Vec2 p = canvas_point_of(app, (*pt.last_pointer)[0], (*pt.last_pointer)[1]);
    canvas = {p.x + static_cast<float>((*offset)[0]), p.y + static_cast<float>((*offset)[1])};
  }
  const CanvasToScreen to_screen{app.canvas.view, app.documents.canvas_width, app.documents.canvas_height,
                                 app.canvas.canvas_view_rect};
  return to_screen.map(canvas.x, canvas.y);
}

void end_clone_stroke(AppState& app) {
  CloneToolState& ct = app.clone_tool;
  ct.stroke.reset();
  // The snapshot's tiles are given back: the next stroke loads what it reads.
  ct.snapshot.clear();
  std::fill(ct.loaded.begin(), ct.loaded.end(), std::uint8_t{0});
}

}  // namespace tamsel::app
