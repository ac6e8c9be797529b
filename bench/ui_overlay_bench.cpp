// The canvas overlays' cost in a whole UI frame (headless, CPU only) with the
// worst cases the guides and the vector workspace produce, beside the same
// frame without overlays (the toolkit's floor) and beside the same shapes
// painted through the plain toolkit painter, without the overlays' per-shape
// clip test.
//
// Budget: the overlays add at most 2 ms to a frame on one core.
//
// Worst case, on a 1920x1080 screen:
// - a 16384 x 16384 canvas with a one-pixel grid at 2 points per step:
//   16,385 grid lines each way, about 780 + 480 of them in the 1560 x 960
//   canvas area;
// - the Graphic Outlines view with 5,000 outlines of 64 points each, spread
//   over a paper four screens wide (most of them off screen);
// - a 10,000-point lasso, radial symmetry with 64 spokes, three vanishing
//   points with 64 lines each, a 16 x 16 mesh grid and the brush outline.
//
// What still differs between the rows: the plain-painter row hands every
// shape to the toolkit (its clip rectangle hides what is off screen, but each
// shape still becomes vertices); in both rows the grid visits only the lines
// that can be on screen and the outline view drops outlines whose bounds miss
// the canvas area, since those are part of the overlays' own drawing.

#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_ui_context.h"
#include "ui/shell/overlay_paint.h"
#include "ui/shell/overlay_pass.h"
#include "ui/ui.h"

namespace {

using namespace tamsel;
using namespace tamsel::ui;
using namespace tamsel::ui::shell;

constexpr float kWidth = 1920.0f;
constexpr float kHeight = 1080.0f;

CanvasOverlayFrame worst_case_frame() {
  CanvasOverlayFrame f;
  f.canvas_area = {{60, 80}, {kWidth - 300, kHeight - 40}};
  f.outer_bottom_right = {kWidth - 288, kHeight - 28};
  f.document_open = true;
  f.scrollbars_shown = true;

  CanvasFrameInputs& in = f.canvas;
  in.canvas_width = in.canvas_height = 16384;
  in.grid_spacing = 1;
  in.grid_visible = true;
  const float side = 16384.0f * 2.0f;  // 2 points per canvas pixel
  in.canvas_corners = {OverlayPoint{-10000, -10000}, {-10000 + side, -10000}, {-10000 + side, -10000 + side},
                       {-10000, -10000 + side}};
  in.screen_pixels_per_canvas_pixel = 2.0f;
  in.symmetry_visible = true;
  in.symmetry_kind = SymmetryKind::radial;
  in.symmetry_segments = 64;
  in.symmetry_centre = {900, 500};
  in.perspective_visible = true;
  in.perspective_points = 3;
  in.perspective_custom_count = true;
  in.perspective_line_count = 64;
  in.vanishing_point_1_present = true;
  in.vanishing_point_1 = {100, 400};
  in.vanishing_point_2_tag = 1;
  in.vanishing_point_2 = {1800, 400};
  in.vanishing_point_3_tag = 1;
  in.vanishing_point_3 = {900, 3000};
  in.horizon_start = {100, 400};
  in.horizon_end = {1800, 400};
  for (std::size_t i = 0; i < in.guide_segments.size(); ++i) {
    in.guide_segments[i] = {100.0f + 50 * i, 100, 100.0f + 50 * i, 900, kGuideSegmentPresent};
  }
  in.ruler_handles_wanted = true;

  // 5,000 outlines over a paper four screens wide and tall.
  std::vector<OutlineViewPath> paths;
  paths.reserve(5000);
  for (int i = 0; i < 5000; ++i) {
    OutlineViewPath p;
    const float x0 = -3000.0f + static_cast<float>(i % 100) * 90.0f;
    const float y0 = -2000.0f + static_cast<float>(i / 100) * 100.0f;
    for (int k = 0; k < 64; ++k) {
      const float a = static_cast<float>(k) / 63.0f * 6.2831853f;
      p.points.push_back({x0 + 40.0f * std::cos(a), y0 + 40.0f * std::sin(a)});
    }
    p.highlighted = i % 50 == 0;
    paths.push_back(std::move(p));
  }
  f.vector.outline_view_paths = std::move(paths);
  f.vector.outline_view_paper = {OverlayPoint{-3000, -2000}, {6000, -2000}, {6000, 3000}, {-3000, 3000}};

  for (int i = 0; i < 10000; ++i) {
    const float a = static_cast<float>(i) / 10000.0f * 6.2831853f;
    f.edit.lasso_path.push_back({900 + 400 * std::cos(a) + static_cast<float>(i % 7), 500 + 350 * std::sin(a)});
  }
  MeshGrid mesh;
  mesh.columns = mesh.rows = 16;
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) mesh.points.push_back({400.0f + c * 40.0f, 150.0f + r * 40.0f});
  }
  f.edit.mesh_grid = std::move(mesh);
  f.pointer.cursor = {CanvasCursorKind::outline, 1, {900, 500}, 40};
  f.visible_canvas_quad = {OverlayPoint{5000, 5000}, {5800, 5000}, {5800, 5500}, {5000, 5500}};
  f.canvas.frame_timing = FrameTiming{16.6f, 33.3f};
  return f;
}

// Paints through the plain toolkit painter, without the per-shape clip test.
class PlainPainterShapes final : public OverlayShapes {
 public:
  explicit PlainPainterShapes(Painter p) : p_(p) {}
  Rect clip_rect() const override { return p_.clip_rect(); }
  void segment(Pos2 a, Pos2 b, Stroke s) override { p_.line_segment(a, b, s); }
  void polyline(std::span<const Pos2> pts, Stroke s, bool closed) override { p_.line(pts, s, closed); }
  void circle_filled(Pos2 c, float r, Color32 f) override { p_.circle_filled(c, r, f); }
  void circle_stroke(Pos2 c, float r, Stroke s) override { p_.circle_stroke(c, r, s); }
  void rect_filled(Rect r, CornerRadius cr, Color32 f) override { p_.rect_filled(r, cr, f); }
  void rect_stroke(Rect r, CornerRadius cr, Stroke s) override { p_.rect_stroke(r, cr, s); }
  void convex_polygon(std::span<const Pos2> pts, Color32 f, Stroke s) override { p_.convex_polygon(pts, f, s); }
  Vec2 text_size(std::string_view t, const FontId& f) override { return p_.ctx().text_size(t, f); }
  void text(Pos2 pos, Align2 a, std::string_view t, const FontId& f, Color32 c) override { p_.text(pos, a, t, f, c); }

 private:
  Painter p_;
};

enum class OverlayRow { none, overlays, overlays_plain_painter };

void run_overlay_frames(benchmark::State& state, OverlayRow row) {
  Context& ctx = bench::themed_ui_context();
  const CanvasOverlayFrame frame = worst_case_frame();
  std::vector<commands::AppCommand> commands;
  double time = 0.0;
  std::size_t vertices = 0;
  for (auto _ : state) {
    time += 1.0 / 60.0;
    ctx.begin_frame(bench::screen_frame_input({kWidth, kHeight}, {900.0f, 500.0f}, time));
    ctx.background([&](Ui& root) {
      switch (row) {
        case OverlayRow::none: break;
        case OverlayRow::overlays: show_canvas_overlays(root, frame, commands); break;
        case OverlayRow::overlays_plain_painter: {
          PlainPainterShapes shapes(ctx.layer_painter(kCanvasOverlayLayerId, Order::middle, frame.canvas_area));
          const ThemePalette palette = theme_palette(ctx);
          paint_outline_view(shapes, frame.vector, frame.canvas_area, 1.0f, palette);
          paint_canvas_guides(shapes, frame.canvas, frame.canvas_area, 1.0f, palette);
          paint_canvas_editing(shapes, frame, ctx.input().screen_rect(), 1.0f, palette);
          break;
        }
      }
    });
    const FrameOutput out = ctx.end_frame();
    vertices = out.draw.total_vertices;
    commands.clear();
  }
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["cores"] = 1;
}

void BM_FrameWithoutOverlays(benchmark::State& state) { run_overlay_frames(state, OverlayRow::none); }
void BM_FrameWithWorstCaseOverlays(benchmark::State& state) { run_overlay_frames(state, OverlayRow::overlays); }
void BM_FrameWithWorstCaseOverlaysPlainPainter(benchmark::State& state) {
  run_overlay_frames(state, OverlayRow::overlays_plain_painter);
}

BENCHMARK(BM_FrameWithoutOverlays)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameWithWorstCaseOverlays)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameWithWorstCaseOverlaysPlainPainter)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
