#include "app/tool_clone.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/canvas_overlays.h"
#include "app/stroke_brush_settings.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_brush.h"
#include "app/tool_cpu_stroke.h"
#include "app/tool_press.h"
#include "common/saturating_cast.h"
#include "paint/clone_dabs.h"

namespace tamsel::app {

namespace {

bool clone_mask_edit(const AppState& app) {
  const document::Document& doc = *app.documents.document;
  return app.tools.vector_mask.mask_editing && doc.layers[doc.active_layer].mask.has_value();
}

std::int32_t clone_offset_component(double source, double point) {
  return saturating_cast<std::int32_t>(std::round(source - point));
}

// The smoother hands each sample's dabs over in place of the previous ones:
// they join the queue that the frame step empties.
void queue_clone_dabs_from_smoother(AppState& app) {
  std::vector<paint::Dab>& emitted = app.cpu_tools.emitted;
  std::vector<paint::Dab>& queue = app.clone_tool.stroke->queue;
  queue.insert(queue.end(), emitted.begin(), emitted.end());
  emitted.clear();
}

void clone_press(AppState& app, commands::ToolId tool, paint::Vec2 point, const platform::CanvasPointerSample& in) {
  PointerToolState& pt = app.pointer_tools;
  CloneToolState& ct = app.clone_tool;
  // A stroke whose release never came is committed as it stands.
  if (app.paint_stroke.cpu_tool_session) commit_active_stroke(app);
  if (!pt.clone_source) {
    set_notice(app, kAimCloneSourceTitle, "Hold Alt and click the spot to copy from, then paint.");
    return;
  }
  if (!begin_cpu_tool_press(app, tool)) return;
  CanvasToolOptions& options = app.cmd.tool_options;
  // Aiming again forgets the offset of the strokes before.
  if (std::exchange(pt.clone_offset_pending, false)) options.clone_source_offset.reset();
  std::array<std::int32_t, 2> offset{clone_offset_component(pt.clone_source->x, point.x),
                                     clone_offset_component(pt.clone_source->y, point.y)};
  if (options.clone_aligned) {
    if (options.clone_source_offset) {
      offset = {clone_offset_component((*options.clone_source_offset)[0], 0),
                clone_offset_component((*options.clone_source_offset)[1], 0)};
    } else {
      options.clone_source_offset = std::array<double, 2>{double(offset[0]), double(offset[1])};
    }
  }
  CloneStroke& stroke = ct.stroke.emplace();
  stroke.dx = offset[0];
  stroke.dy = offset[1];
  stroke.heal = tool == kToolHeal;
  stroke.brush = build_stroke_brush_settings(app, tool);
  ct.source.reset(app.documents.canvas_width, app.documents.canvas_height);
  ct.loaded.assign(ct.source.tile_count(), 0);
  CpuToolStroke& cpu = app.cpu_tools;
  prepare_cpu_tool_smoother(app);
  cpu.emitted.clear();
  paint::begin_smoothed_stroke(cpu.smoother, stroke.brush, point.x, point.y, in.pressure, pt.approach, cpu.emitted);
  queue_clone_dabs_from_smoother(app);
  mark_cpu_tool_sample(app);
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

// The source copy's missing tiles under the rectangle, read from the active layer.
bool load_clone_source_rect(AppState& app, render::TileReader& reader, const paint::DirtyRect& rect) {
  CloneToolState& ct = app.clone_tool;
  const std::uint64_t across = ct.source.tiles_across(), side = paint::kScratchTileSide;
  std::vector<std::uint64_t> wanted;
  for (std::uint64_t ty = rect.y0 / side; ty <= rect.y1 / side; ++ty) {
    for (std::uint64_t tx = rect.x0 / side; tx <= rect.x1 / side; ++tx) {
      const std::uint64_t index = ty * across + tx;
      if (index < ct.loaded.size() && !ct.loaded[index]) wanted.push_back(index);
    }
  }
  if (wanted.empty()) return true;
  auto got = capture_target_tiles(reader, app, *app.paint_stroke.layer_id, wanted, false);
  if (!got) return false;
  for (auto& [index, bytes] : *got) {
    // The kernel reads colours weighted by their alpha: premultiplied in gamma space.
    premultiply_gamma_in_place(bytes);
    ct.source.put_tile(index, std::move(bytes));
    ct.loaded[index] = 1;
  }
  return true;
}

}  // namespace

void clone_tool_event(AppState& app, const platform::CanvasPointerSample& in) {
  const auto& doc = app.documents.document;
  if (!doc || doc->active_layer >= doc->layers.size()) return;
  const bool press = in.phase == platform::PointerPhase::press;
  const commands::ToolId tool = app.tools.active_tool == kToolHeal ? kToolHeal : kToolCloneTool;
  if (!clone_mask_edit(app) && cpu_tool_refused_on_vector_layer(app, in.phase, "Cloning")) return;
  if (clone_mask_edit(app)) {
    if (press) {
      set_notice(app, kCloneMaskTitle,
                 "Cloning inside a layer mask is not supported. Leave mask editing to clone the layer itself.");
    }
    return;
  }
  const paint::Vec2 point = cpu_tool_point(app, in);
  if (press) return clone_press(app, tool, point, in);
  CloneToolState& ct = app.clone_tool;
  CpuToolStroke& cpu = app.cpu_tools;
  if (!app.paint_stroke.cpu_tool_session || !ct.stroke || cpu.tool != tool) return;
  CloneStroke& stroke = *ct.stroke;
  prepare_cpu_tool_smoother(app);
  if (in.phase == platform::PointerPhase::move) {
    paint::add_smoothed_stroke_sample(cpu.smoother, stroke.brush, point.x, point.y, in.pressure, cpu.emitted);
    queue_clone_dabs_from_smoother(app);
    mark_cpu_tool_sample(app);
    return;
  }
  paint::finish_smoothed_stroke(cpu.smoother, stroke.brush, point.x, point.y, in.pressure, cpu.emitted);
  queue_clone_dabs_from_smoother(app);
  commit_active_stroke(app);
}

bool process_clone_dabs(AppState& app) {
  const CloneToolState& ct = app.clone_tool;
  if (!app.paint_stroke.cpu_tool_session || !ct.stroke || ct.stroke->queue.empty()) return true;
  if (!app.canvas.tile_store.device) return false;
  render::StoreTileReader reader(app.canvas.tile_store);
  return process_clone_dabs(app, reader);
}

bool process_clone_dabs(AppState& app, render::TileReader& reader) {
  CloneToolState& ct = app.clone_tool;
  if (!app.paint_stroke.cpu_tool_session || !ct.stroke || ct.stroke->queue.empty()) return true;
  if (!app.paint_stroke.layer_id) return false;
  const std::vector<paint::Dab> dabs = std::exchange(ct.stroke->queue, {});
  paint::StrokeScratch& scratch = app.cpu_tools.scratch;
  const std::uint64_t w = scratch.buffers.width, h = scratch.buffers.height;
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
  if (!batch) return true;
  const std::int32_t dx = ct.stroke->dx, dy = ct.stroke->dy;
  const bool heal = ct.stroke->heal;
  if (!load_clone_source_rect(app, reader, shifted_clamped(*batch, dx, dy, w, h))) return false;
  // Heal also averages around the place painted.
  if (heal && !load_clone_source_rect(app, reader, *batch)) return false;

  for (const auto& [dab, rect] : usable) {
    paint::CloneDabJob job;
    job.dab = dab;
    job.edge = paint::clone_dab_edge(dab.radius, dab.hardness);
    job.dx = dx;
    job.dy = dy;
    job.source = &ct.source;
    if (heal) {
      const auto m_dst = paint::average_disc_colour(ct.source, dab.x, dab.y, dab.radius, 0, 0);
      const auto m_src = paint::average_disc_colour(ct.source, dab.x, dab.y, dab.radius, dx, dy);
      if (m_dst && m_src) {
        for (std::size_t c = 0; c < 3; ++c) job.heal_shift[c] = (*m_dst)[c] - (*m_src)[c];
      }
    }
    paint::apply_clone_dab(job, rect, scratch);
  }
  return true;
}

std::optional<std::array<float, 2>> clone_source_marker_position(const AppState& app) {
  const auto& doc = app.documents.document;
  const commands::ToolId tool = app.tools.active_tool;
  const PointerToolState& pt = app.pointer_tools;
  if (!app.documents.document_open || !doc || (tool != kToolCloneTool && tool != kToolHeal) || !pt.clone_source) {
    return std::nullopt;
  }
  const CloneToolState& ct = app.clone_tool;
  const CanvasToolOptions& options = app.cmd.tool_options;
  std::optional<std::array<double, 2>> offset;
  if (ct.stroke && app.paint_stroke.cpu_tool_session) {
    offset = std::array<double, 2>{double(ct.stroke->dx), double(ct.stroke->dy)};
  } else if (options.clone_aligned && options.clone_source_offset && !pt.clone_offset_pending) {
    offset = options.clone_source_offset;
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
  // The copy's tiles are given back: the next stroke loads what it reads.
  ct.source.reset(0, 0);
  ct.loaded.clear();
}

}  // namespace tamsel::app
