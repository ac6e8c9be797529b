#include "app/tool_blur.h"

#include "app/app_state.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_cpu_stroke.h"
#include "render/layer_readback.h"

namespace tamsel::app {

namespace {

void queue_blur_from_smoother(CpuToolStroke& cpu) {
  cpu.blur.queue.insert(cpu.blur.queue.end(), cpu.emitted.begin(), cpu.emitted.end());
  cpu.emitted.clear();
}

}  // namespace

void blur_tool_event(AppState& app, commands::ToolId tool, const platform::CanvasPointerSample& s) {
  if (cpu_tool_refused_on_vector_layer(app, s.phase, "Blur")) return;
  const paint::Vec2 p = cpu_tool_point(app, s);
  CpuToolStroke& cpu = app.cpu_tools;
  const paint::BrushData brush = cpu_tool_brush(app, tool);
  prepare_cpu_tool_smoother(app);
  const bool running = app.paint_stroke.cpu_tool_session && cpu.tool == kToolBlur;
  switch (s.phase) {
    case platform::PointerPhase::press:
      if (!begin_cpu_tool_press(app, kToolBlur)) return;
      paint::begin_blur_stroke(cpu.blur, app.documents.canvas_width, app.documents.canvas_height,
                               paint::blur_radius_for(brush.size, paint::blur_radius_value(brush)));
      cpu.emitted.clear();
      paint::begin_smoothed_stroke(cpu.smoother, brush, p.x, p.y, s.pressure, app.pointer_tools.approach, cpu.emitted);
      queue_blur_from_smoother(cpu);
      mark_cpu_tool_sample(app);
      return;
    case platform::PointerPhase::move:
      if (!running) return;
      paint::add_smoothed_stroke_sample(cpu.smoother, brush, p.x, p.y, s.pressure, cpu.emitted);
      queue_blur_from_smoother(cpu);
      mark_cpu_tool_sample(app);
      return;
    case platform::PointerPhase::release:
      if (!running) return;
      paint::finish_smoothed_stroke(cpu.smoother, brush, p.x, p.y, s.pressure, cpu.emitted);
      queue_blur_from_smoother(cpu);
      commit_active_stroke(app);
      return;
  }
}

bool process_blur_dabs(AppState& app) {
  CpuToolStroke& cpu = app.cpu_tools;
  if (!app.paint_stroke.cpu_tool_session || cpu.tool != kToolBlur || cpu.blur.queue.empty()) return true;
  if (!app.paint_stroke.layer_id) return false;
  const std::uint64_t layer_id = *app.paint_stroke.layer_id;
  const bool mask = cpu.stroke_on_mask;
  render::StoreTileReader reader(app.canvas.tile_store);
  const paint::BlurSourceLoader load = [&](std::span<const std::uint64_t> tiles, paint::TiledImage& source) {
    auto got = capture_target_tiles(reader, app, layer_id, tiles, mask);
    if (!got) return false;
    for (auto& [index, bytes] : *got) {
      // Blur averages colours weighted by their alpha: premultiplied in gamma space.
      if (!mask) premultiply_gamma_in_place(bytes);
      source.put_tile(index, std::move(bytes));
    }
    return true;
  };
  return !paint::apply_blur_dabs(cpu.blur, cpu.symmetry, cpu.scratch, load).failed;
}

}  // namespace tamsel::app
