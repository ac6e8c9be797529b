#include "app/tool_smudge.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_cpu_stroke.h"
#include "paint/pixel_premultiply.h"
#include "render/layer_readback.h"
#include "render/reference_composite.h"

namespace tamsel::app {

namespace {

void queue_smudge_from_smoother(CpuToolStroke& cpu, const paint::BrushData& brush, float pressure) {
  paint::queue_smudge_dabs(cpu.smudge, brush, cpu.symmetry, pressure, cpu.emitted, cpu.smoother.spacing_records());
  cpu.emitted.clear();
}

void open_smudge_session(AppState& app, const paint::BrushData& brush, paint::Vec2 point) {
  CpuToolStroke& cpu = app.cpu_tools;
  paint::SmudgeSession& ss = cpu.smudge;
  ss = paint::SmudgeSession{};
  cpu.sample_all_layers = app.cmd.tool_options.smudge_sample_all_layers;
  ss.target = cpu.stroke_on_mask     ? paint::SmudgeTarget::layer_mask
              : cpu.sample_all_layers ? paint::SmudgeTarget::all_layers
                                      : paint::SmudgeTarget::layer_pixels;
  ss.layer_id = *app.paint_stroke.layer_id;
  ss.captured.reset(app.documents.canvas_width, app.documents.canvas_height);
  const std::uint64_t copies = paint::smudge_copy_count(cpu.symmetry);
  ss.copies.assign(copies, paint::SmudgeCopy{});
  ss.start_points.emplace();
  for (std::uint64_t k = 0; k < copies; ++k) {
    const paint::SymmetryImage img = paint::map_point_through_symmetry(cpu.symmetry, k, point.x, point.y, 0.0f);
    ss.start_points->push_back({k, img.x, img.y});
  }
  ss.radius = brush.size / 2.0f;
  ss.paint_amount = std::clamp(brush.mix_amount, 0.0f, 1.0f);
  const paint::MainColor& fg = app.brush.main_color;
  ss.foreground = {float(fg.r), float(fg.g), float(fg.b)};
  ss.sample_share = paint::smudge_sample_share(brush);
}

// The composite's tile `index` in the form the sampler reads (256 x 256,
// straight colour, zero past the canvas edge).
std::vector<std::uint8_t> composite_tile_straight(const paint::SmudgeSession& ss, std::uint64_t index) {
  std::vector<std::uint8_t> tile(paint::kScratchTileBytes, 0);
  const std::uint64_t w = ss.captured.width(), h = ss.captured.height(), across = ss.captured.tiles_across();
  const std::vector<std::uint8_t>& canvas = *ss.composite;
  if (across == 0 || canvas.size() < w * h * 4) return tile;
  const std::uint64_t x0 = (index % across) * paint::kScratchTileSide, y0 = (index / across) * paint::kScratchTileSide;
  if (x0 >= w || y0 >= h) return tile;
  const std::uint64_t cols = std::min<std::uint64_t>(paint::kScratchTileSide, w - x0);
  const std::uint64_t rows = std::min<std::uint64_t>(paint::kScratchTileSide, h - y0);
  for (std::uint64_t r = 0; r < rows; ++r) {
    const auto from = canvas.begin() + std::ptrdiff_t(((y0 + r) * w + x0) * 4);
    std::copy(from, from + std::ptrdiff_t(cols * 4), tile.begin() + std::ptrdiff_t(r * paint::kScratchTileSide * 4));
  }
  paint::par_unpremultiply_pixels(tile);
  return tile;
}

}  // namespace

void refresh_smudge_canvas_copy(AppState& app) {
  paint::SmudgeSession& ss = app.cpu_tools.smudge;
  if (ss.target != paint::SmudgeTarget::all_layers || ss.composite) return;
  auto& store = app.canvas.tile_store.device;
  if (!app.documents.document || !store || store->device_health()) return;
  // The CPU composite reads the tiles' CPU copies, so newer GPU pixels come back first.
  if (!store->read_back_gpu_newer_tiles()) return;
  ss.composite = render::reference_compose_canvas(*app.documents.document, app.documents.canvas_width,
                                                  app.documents.canvas_height, render::Rgba{});
}

void smudge_tool_event(AppState& app, commands::ToolId tool, const platform::CanvasPointerSample& s) {
  if (cpu_tool_refused_on_vector_layer(app, s.phase, "Smudge")) return;
  const paint::Vec2 p = cpu_tool_point(app, s);
  CpuToolStroke& cpu = app.cpu_tools;
  paint::BrushData brush = cpu_tool_brush(app, tool);
  if (s.phase == platform::PointerPhase::press) {
    cpu.generated_tip = brush.has_tip_image() ? nullptr : paint::make_round_dab_tip(brush.hardness);
  }
  if (!brush.has_tip_image()) brush.tip = cpu.generated_tip;
  prepare_cpu_tool_smoother(app);
  const bool running = app.paint_stroke.cpu_tool_session && cpu.tool == kToolSmudge;
  switch (s.phase) {
    case platform::PointerPhase::press:
      if (!begin_cpu_tool_press(app, kToolSmudge)) return;
      open_smudge_session(app, brush, p);
      cpu.emitted.clear();
      paint::begin_smoothed_stroke(cpu.smoother, brush, p.x, p.y, s.pressure, app.pointer_tools.approach, cpu.emitted);
      queue_smudge_from_smoother(cpu, brush, s.pressure);
      mark_cpu_tool_sample(app);
      return;
    case platform::PointerPhase::move:
      if (!running) return;
      paint::add_smoothed_stroke_sample(cpu.smoother, brush, p.x, p.y, s.pressure, cpu.emitted);
      queue_smudge_from_smoother(cpu, brush, s.pressure);
      mark_cpu_tool_sample(app);
      return;
    case platform::PointerPhase::release:
      if (!running) return;
      paint::finish_smoothed_stroke(cpu.smoother, brush, p.x, p.y, s.pressure, cpu.emitted);
      // The tail's dabs are laid at a middle pressure, whatever the pen-up reported.
      queue_smudge_from_smoother(cpu, brush, 0.5f);
      commit_active_stroke(app);
      return;
  }
}

bool process_smudge_gpu_step(AppState& app) {
  CpuToolStroke& cpu = app.cpu_tools;
  paint::SmudgeSession& ss = cpu.smudge;
  if (!app.paint_stroke.cpu_tool_session || cpu.tool != kToolSmudge) return true;
  if (!ss.start_points && ss.batches.empty()) return true;
  const std::vector<std::uint64_t> wanted = paint::smudge_tiles_to_capture(ss);
  const bool from_layer = ss.target == paint::SmudgeTarget::layer_pixels || ss.target == paint::SmudgeTarget::layer_mask;
  if (ss.target == paint::SmudgeTarget::all_layers) {
    // Without a composite nothing is captured: the stroke sees the ground it
    // has painted itself and transparency elsewhere.
    refresh_smudge_canvas_copy(app);
    if (ss.composite) {
      for (const std::uint64_t index : wanted) {
        if (!ss.captured.has_tile(index)) ss.captured.put_tile(index, composite_tile_straight(ss, index));
      }
    }
  } else if (from_layer && !wanted.empty()) {
    render::StoreTileReader reader(app.canvas.tile_store);
    auto captured = capture_target_tiles(reader, app, ss.layer_id, wanted, ss.target == paint::SmudgeTarget::layer_mask);
    if (!captured) return false;
    for (auto& [index, bytes] : *captured) {
      if (!ss.captured.has_tile(index)) ss.captured.put_tile(index, std::move(bytes));
    }
  }
  paint::apply_smudge_batches(ss, cpu.scratch);
  return true;
}

}  // namespace tamsel::app
