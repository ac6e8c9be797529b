// One painting session on a small document on lavapipe, as a user works:
// every raster tool in turn (through the pen routing or the tool press
// dispatcher), the selection fills and Enclose and Fill through the command
// executor, then every filter kind through its dialog's commands. After each
// step the layer equals a CPU reference (the paint library's kernels, or
// values worked out by hand where the tool's own model is the reference),
// Undo through the executor gives back every layer's bytes and Redo the
// step's. Each filter's preview shows exactly what Apply commits, and a
// cancelled preview leaves the document byte-identical.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/fill_queue.h"
#include "app/hold_to_shape.h"
#include "app/pending_shape.h"
#include "app/stroke_lifecycle.h"
#include "app/tool_cpu_stroke.h"
#include "app/tool_press.h"
#include "app/tool_shape.h"
#include "gpu/gpu_test_support.h"
#include "paint/brushlib_enclose.h"
#include "paint/fill_mask.h"
#include "paint/filter_run.h"
#include "paint/pixel_gradient.h"
#include "paint/pixel_premultiply.h"
#include "paint/shape_geometry.h"
#include "paint/shape_raster.h"

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;
using platform::PointerPhase;
using SessionImage = std::vector<std::uint8_t>;

constexpr std::uint32_t kSessionW = 128, kSessionH = 72;  // one tile
constexpr std::size_t kPainted = 1;                        // the layer above the Paper

// Every layer's bytes and the length of the history.
struct DocumentBytes {
  std::vector<SessionImage> layers;
  std::size_t entries = 0;
  friend bool operator==(const DocumentBytes&, const DocumentBytes&) = default;
};

std::array<std::uint8_t, 4> pixel_at(const SessionImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t(y) * kSessionW + x) * 4;
  return {image.at(i), image.at(i + 1), image.at(i + 2), image.at(i + 3)};
}

// Straight paint (canvas-sized, sRGB) composed over a layer's stored texels.
SessionImage paint_over(const SessionImage& layer, const SessionImage& paint, float opacity = 1.0f) {
  SessionImage out(layer.size());
  for (std::size_t i = 0; i + 3 < layer.size(); i += 4) {
    const auto t = texel_over(&layer[i], &paint[i], opacity);
    std::copy(t.begin(), t.end(), &out[i]);
  }
  return out;
}

// A brush engine stroke's tiles as canvas-sized straight paint.
SessionImage stroke_paint(const paint::StrokeEnd& end) {
  SessionImage out(std::size_t{kSessionW} * kSessionH * 4, 0);
  for (const paint::PackedStrokeTile& t : end.tiles) {
    const SessionImage tile = document::unpack_tile_or_zero_fill(*t.packed);
    for (std::uint32_t y = 0; y < kSessionH; ++y) {
      for (std::uint32_t x = 0; x < kSessionW; ++x) {
        const std::uint64_t cx = t.column * 256 + x, cy = t.row * 256 + y;
        if (cx >= kSessionW || cy >= kSessionH || x >= 256 || y >= 256) continue;
        std::copy_n(&tile[(std::size_t(y) * 256 + x) * 4], 4, &out[(cy * kSessionW + cx) * 4]);
      }
    }
  }
  return out;
}

// Opaque straight paint of one colour where `mask` (canvas-sized) is set.
SessionImage flat_paint(const std::vector<std::uint8_t>& mask, paint::MainColor c) {
  SessionImage out(mask.size() * 4, 0);
  for (std::size_t i = 0; i < mask.size(); ++i)
    if (mask[i]) out[i * 4] = c.r, out[i * 4 + 1] = c.g, out[i * 4 + 2] = c.b, out[i * 4 + 3] = 255;
  return out;
}

// The straight sRGB colour of a stored texel (its alpha as stored).
std::array<int, 4> straight_colour(std::array<std::uint8_t, 4> texel) {
  const render::Rgba c = render::decode_page_texel(texel.data());
  if (c.a <= 0) return {0, 0, 0, 0};
  const auto channel = [&](float v) { return int(std::lround(render::linear_to_srgb(v / c.a) * 255.0f)); };
  return {channel(c.r), channel(c.g), channel(c.b), texel[3]};
}

// Distance from a pixel's centre to the segment a-b.
float distance_to_segment(std::uint32_t x, std::uint32_t y, paint::Vec2 a, paint::Vec2 b) {
  const float px = x + 0.5f, py = y + 0.5f, dx = b.x - a.x, dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  const float t = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// Pixels farther than `reach` from the segment keep their bytes exactly.
void expect_untouched_beyond(const SessionImage& before, const SessionImage& after, paint::Vec2 a, paint::Vec2 b, float reach) {
  int changed = 0;
  for (std::uint32_t y = 0; y < kSessionH; ++y)
    for (std::uint32_t x = 0; x < kSessionW; ++x)
      if (distance_to_segment(x, y, a, b) > reach && pixel_at(after, x, y) != pixel_at(before, x, y)) ++changed;
  EXPECT_EQ(changed, 0) << "pixels changed out of the tool's reach";
}

// Every pixel the step changed that holds enough paint shows `c`, within
// `slack` levels over the three channels (the rounding of colour carried at
// low alpha).
void expect_changes_show_colour(const SessionImage& before, const SessionImage& after, paint::MainColor c, int slack) {
  int worst = 0, changed = 0;
  for (std::uint32_t y = 0; y < kSessionH; ++y) {
    for (std::uint32_t x = 0; x < kSessionW; ++x) {
      const auto s = straight_colour(pixel_at(after, x, y));
      if (pixel_at(after, x, y) == pixel_at(before, x, y) || s[3] < 96) continue;
      worst = std::max(worst, std::abs(s[0] - c.r) + std::abs(s[1] - c.g) + std::abs(s[2] - c.b));
      ++changed;
    }
  }
  EXPECT_GT(changed, 0);
  EXPECT_LE(worst, slack);
}

void expect_image_near(const SessionImage& got, const SessionImage& want, int tolerance) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (std::abs(got[i] - want[i]) > tolerance) {
      const std::size_t p = i / 4;
      FAIL() << "pixel " << p % kSessionW << "," << p / kSessionW << " channel " << i % 4 << ": " << int(got[i])
             << ", expected " << int(want[i]);
    }
  }
}

class RasterSessionTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    app = std::make_unique<AppState>();
    AppState& a = *app;
    open_test_gpu_document(a, instance_, adapter_, device_, queue_, kSessionW, kSessionH);
    document::Document& doc = *a.documents.document;
    doc.active_layer = document::insert_new_raster_layer(doc, kPainted);
    use_exact_fill_options(a);
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }

  SessionImage layer() { return test_layer_bytes(*app, kPainted); }
  DocumentBytes document_bytes() {
    DocumentBytes out;
    for (std::size_t i = 0; i < app->documents.document->layers.size(); ++i) out.layers.push_back(test_layer_bytes(*app, i));
    out.entries = app->documents.history.undo.size();
    return out;
  }
  void run(std::uint16_t code, commands::CommandPayload payload = commands::NoPayload{}) {
    EXPECT_TRUE(execute_app_command(*app, {code, std::move(payload)})) << code;
  }

  void pointer(PointerDevice device, PointerPhase phase, paint::Vec2 p, float pressure = 1.0f) {
    platform::CanvasPointerSample s;
    s.x = p.x, s.y = p.y, s.pressure = pressure, s.phase = phase;
    s.time = (time_ += 0.016);
    dispatch_tool_press(*app, default_tool_press_services(), device, s);
  }
  // A mouse drag along the segment in `steps` moves, with the frame's tool
  // steps between samples.
  void drag(commands::ToolId tool, paint::Vec2 from, paint::Vec2 to, int steps = 1) {
    app->tools.active_tool = tool;
    for (int i = 0; i <= steps; ++i) {
      const float t = float(i) / float(steps);
      const paint::Vec2 p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
      pointer(PointerDevice::mouse, i == 0 ? PointerPhase::press : PointerPhase::move, p);
      frame_steps();
    }
    pointer(PointerDevice::mouse, PointerPhase::release, to);
  }
  void click(commands::ToolId tool, paint::Vec2 at) {
    app->tools.active_tool = tool;
    pointer(PointerDevice::mouse, PointerPhase::press, at);
    pointer(PointerDevice::mouse, PointerPhase::release, at);
  }
  // What the frame loop runs between input events.
  void frame_steps() {
    shape_preview_step(*app);
    run_cpu_tool_steps(*app);
    pending_shape_frame_step(*app);
  }
  // Alt-click with Clone or Heal: where the copy comes from.
  void aim(commands::ToolId tool, paint::Vec2 at) {
    app->input.alt_held = true;
    click(tool, at);
    app->input.alt_held = false;
  }
  // A pen stroke along the segment (waving by `wave` pixels) through the pen
  // routing, pressure rising from `pressure`; the pen-up's commit is settled
  // as the next frame does.
  std::vector<platform::PenSample> pen_line(paint::Vec2 from, paint::Vec2 to, float pressure, float wave) {
    std::vector<platform::PenSample> out;
    constexpr int kSteps = 16;
    for (int i = 0; i <= kSteps; ++i) {
      platform::PenSample s;
      s.x = from.x + (to.x - from.x) * i / kSteps;
      s.y = from.y + (to.y - from.y) * i / kSteps + wave * std::sin(i * 0.6);
      s.pressure = std::min(1.0f, pressure + 0.02f * float(i));
      s.tilt_x = 10;
      s.time = (time_ += 0.008);
      s.device = 1;
      s.phase = i == 0 ? PointerPhase::press : i == kSteps ? PointerPhase::release : PointerPhase::move;
      out.push_back(s);
    }
    feed_test_pen(*app, out);
    finish_pending_stroke(*app);
    return out;
  }
  // A selection of the mask's pixels.
  void select(std::vector<std::uint8_t> mask) {
    document::SelectionMask& sel = app->documents.selection;
    sel.width = kSessionW;
    sel.mask = std::move(mask);
    document::recompute_selection_bounds(sel);
  }
  // The pending shape's engine stroke over `before`, at the brush's opacity.
  SessionImage pending_shape_reference(const SessionImage& before, const PendingShape& shape) {
    const paint::StrokeEnd end =
        stamp_on_test_worker(pending_shape_brush(*app, shape.width),
                             paint::shape_stroke_samples(paint::shape_outline_points(shape.shape)),
                             app->brush.main_color, kSessionW, kSessionH);
    return paint_over(before, stroke_paint(end), pending_shape_brush(*app, shape.width).opacity);
  }

  std::unique_ptr<AppState> app;
  double time_ = 5.0;
};

// A request of every filter kind, each changing pixels.
std::vector<paint::FilterRequest> session_filter_requests() {
  const auto with = [](std::uint8_t kind, paint::FilterParams params) {
    paint::FilterRequest r = *paint::default_filter_request(kind);
    r.params = std::move(params);
    return r;
  };
  const auto plain = [](std::uint8_t kind) { return *paint::default_filter_request(kind); };
  document::CurvesParams curves;
  curves.channels[0].points[0] = {0, 0.15f};
  curves.channels[0].points[1] = {0.5f, 0.7f};
  curves.channels[0].points[2] = {1, 0.9f};
  curves.channels[0].count = 3;
  paint::LevelsSettings levels;
  levels.master = {0.1f, 0.9f, 1.4f, 0, 1};
  document::ColorBalanceParams balance;
  balance.midtones = {0.3f, -0.2f, 0.1f};
  balance.preserve_luminosity = 1;
  // Kinds that leave few tones come last, so every kind finds tones to change.
  return {with(paint::kFilterCurves, curves),
          with(paint::kFilterHueSaturation, paint::HueSaturationFilter{40, 0.2f, 0.1f}),
          with(paint::kFilterLevels, levels),
          with(paint::kFilterColorBalance, balance),
          with(paint::kFilterBrightnessContrast, paint::BrightnessContrastFilter{0.2f, 0.3f}),
          with(paint::kFilterGaussianBlur, paint::GaussianBlurFilter{2.5f}),
          plain(paint::kFilterSharpen),
          with(paint::kFilterMedian, paint::MedianFilter{2, 50}),
          with(paint::kFilterLensBlur, paint::LensBlurFilter{3}),
          with(paint::kFilterMotionBlur, paint::MotionBlurFilter{30, 8}),
          plain(paint::kFilterInvert),
          plain(paint::kFilterGradientMap),
          plain(paint::kFilterColorToAlpha),
          plain(paint::kFilterEmboss),
          with(paint::kFilterPosterize, paint::PosterizeFilter{4}),
          plain(paint::kFilterEdgeDetect),
          plain(paint::kFilterHalftone),
          plain(paint::kFilterThreshold)};
}

// One step of the session: what the user does, and what the layer must hold after it.
struct SessionStep {
  std::string name;
  std::function<void()> act;
  std::function<void(const SessionImage& before, const SessionImage& after)> check;
  // False when the reference is the layer as it was.
  bool changes = true;
};

// The tools, in the order of the session, then the filters. The document: a brush wave along
// the top, a red rectangle (6..34 x 30..64) on the left, a green ring
// (70..120 x 28..68) on the right, a line and the smudged, cloned and
// selection-filled pixels between them; a gradient over everything last.
TEST_F(RasterSessionTest, EveryToolAndFilterLeavesItsReferencePixelsAndUndoesExactly) {
  AppState& a = *app;
  paint::BrushData& brush = a.brush.presets[0];
  const paint::PixelRect whole{0, 0, kSessionW - 1, kSessionH - 1};
  std::vector<platform::PenSample> pen;
  std::optional<PendingShape> placed;

  // A fill's reference: its region on the layer as it was, painted flat.
  const auto fill_region = [&](const SessionImage& before, paint::Vec2 seed) {
    std::vector<std::uint8_t> region;
    const settings::FillToolOptions& f = a.tools.fill;
    const auto found = paint::compute_fill_mask(region, before, kSessionW, kSessionH, std::uint64_t(seed.x),
                                                std::uint64_t(seed.y), f.tolerance_percent, {},
                                                {f.close_gap, f.sample, f.contiguous, f.wall_canvas_edge}, true);
    EXPECT_TRUE(found && found->found);
    return region;
  };
  // A press away from the pending shape's handles applies it.
  const auto apply_pending_shape = [&](paint::Vec2 away) {
    ASSERT_TRUE(a.pending_shape.shape);
    placed = *a.pending_shape.shape;
    pointer(PointerDevice::mouse, PointerPhase::press, away);
    pointer(PointerDevice::mouse, PointerPhase::release, away);
    EXPECT_FALSE(a.pending_shape.shape);
  };

  const SessionStep steps[] = {
      {"brush",
       [&] {
         a.tools.active_tool = commands::kToolBrush;
         brush.size = 8, brush.opacity = 0.8f;
         a.brush.main_color = {200, 40, 90};
         pen = pen_line({10, 12}, {118, 14}, 0.3f, 3);
       },
       [&](const SessionImage& before, const SessionImage& after) {
         const auto end = stamp_on_test_worker(brush, pen_stroke_samples(a, pen), a.brush.main_color, kSessionW,
                                               kSessionH);
         expect_image_near(after, paint_over(before, stroke_paint(end), brush.opacity), 1);
       }},
      {"rectangle",
       [&] {
         a.brush.main_color = {220, 30, 30};
         a.shape_tool.filled = true;
         drag(kToolRectangle, {6, 30}, {34, 64});
       },
       [&](const SessionImage& before, const SessionImage& after) {
         SessionImage paint(before.size(), 0);
         paint::raster_rectangle(paint, kSessionW, whole, {6, 30}, {34, 64}, brush.size, true, {220, 30, 30});
         expect_image_near(after, paint_over(before, paint), 1);
       }},
      {"ellipse outline",
       [&] {
         a.brush.main_color = {30, 160, 60};
         a.shape_tool.filled = false;
         brush.size = 3;
         drag(kToolEllipse, {70, 28}, {120, 68});
       },
       [&](const SessionImage& before, const SessionImage& after) {
         SessionImage paint(before.size(), 0);
         paint::raster_ellipse(paint, kSessionW, whole, {70, 28}, {120, 68}, 3, false, {30, 160, 60});
         expect_image_near(after, paint_over(before, paint), 1);
       }},
      // A short stroke across the ring's left side opens a gap in it.
      {"eraser",
       [&] {
         a.tools.active_tool = kToolEraser;
         a.brush.eraser_brush = paint::default_eraser_brush();
         a.brush.eraser_brush->size = 4, a.brush.eraser_brush->hardness = 1, a.brush.eraser_brush->opacity = 1;
         pen = pen_line({62, 48}, {78, 48}, 1.0f, 0);
       },
       [&](const SessionImage& before, const SessionImage& after) {
         const SessionImage cover = stroke_paint(stamp_on_test_worker(*a.brush.eraser_brush, pen_stroke_samples(a, pen),
                                                               a.brush.main_color, kSessionW, kSessionH));
         SessionImage want = before;
         for (std::size_t i = 0; i + 3 < want.size(); i += 4) {
           const float k = 1.0f - cover[i + 3] / 255.0f;
           const render::Rgba c = render::decode_page_texel(&before[i]);
           if (k < 1.0f) render::encode_page_texel({c.r * k, c.g * k, c.b * k, c.a * k}, &want[i]);
         }
         expect_image_near(after, want, 1);
         EXPECT_EQ(pixel_at(after, 70, 48)[3], 0) << "the ring is cut through";
       }},
      {"flood fill",
       [&] {
         a.brush.main_color = {240, 140, 20};
         click(kToolFill, {20, 47});
         run_queued_fills(a);
       },
       [&](const SessionImage& before, const SessionImage& after) {
         const auto region = fill_region(before, {20, 47});
         expect_image_near(after, paint_over(before, flat_paint(region, {240, 140, 20})), 1);
         EXPECT_TRUE(region[47 * kSessionW + 7] && region[47 * kSessionW + 33]) << "the rectangle's row";
         EXPECT_FALSE(region[47 * kSessionW + 37]) << "not past its edge";
       }},
      {"gap-closing fill",
       [&] {
         a.brush.main_color = {250, 230, 40};
         a.tools.fill.close_gap = 6;
         click(kToolFill, {95, 48});
         run_queued_fills(a);
       },
       [&](const SessionImage& before, const SessionImage& after) {
         const auto region = fill_region(before, {95, 48});
         a.tools.fill.close_gap = 0;
         expect_image_near(after, paint_over(before, flat_paint(region, {250, 230, 40})), 1);
         EXPECT_TRUE(region[48 * kSessionW + 75]) << "the ring's inside";
         EXPECT_FALSE(region[48 * kSessionW + 60]) << "the fill does not run out through the gap";
       }},
      // A line waits as a pending shape: Undo takes it back unapplied; a
      // press away from its handles applies it.
      {"line",
       [&] {
         brush.size = 4, brush.opacity = 0.8f;
         a.brush.main_color = {40, 60, 200};
         const DocumentBytes before = document_bytes();
         drag(kToolLine, {8, 25}, {60, 25});
         ASSERT_TRUE(a.pending_shape.shape);
         run(commands::kCodeUndo);
         EXPECT_FALSE(a.pending_shape.shape);
         EXPECT_EQ(document_bytes(), before) << "the line not applied leaves no trace";
         drag(kToolLine, {8, 25}, {60, 25});
         apply_pending_shape({100, 5});
       },
       [&](const SessionImage& before, const SessionImage& after) {
         ASSERT_TRUE(placed);
         EXPECT_EQ(placed->shape, (paint::ShapeGeometry{paint::GeomLine{{8, 25}, {60, 25}}}));
         expect_image_near(after, pending_shape_reference(before, *placed), 1);
       }},
      // Smudging the orange rectangle into the transparent gap carries orange along.
      {"smudge",
       [&] {
         paint::BrushData smudge = paint::default_mixing_tool_brush("Smudge");
         smudge.mix_amount = 0, smudge.mix_density = 0, smudge.mix_stretch = 0, smudge.size = 10;
         a.brush.smudge_brush = smudge;
         drag(kToolSmudge, {26, 40}, {50, 40}, 12);
       },
       [&](const SessionImage& before, const SessionImage& after) {
         expect_untouched_beyond(before, after, {26, 40}, {50, 40}, 7);
         EXPECT_EQ(pixel_at(before, 42, 40)[3], 0);
         EXPECT_GT(pixel_at(after, 42, 40)[3], 0) << "paint carried into the gap";
         expect_changes_show_colour(before, after, {240, 140, 20}, 9);
       }},
      // Blurring along the rectangle's left edge softens it and keeps its colour.
      {"blur",
       [&] {
         paint::BrushData blur = paint::default_mixing_tool_brush("Blur");
         blur.blur = true, blur.size = 12, blur.flow = 1, blur.hardness = 1;
         a.brush.blur_brush = blur;
         drag(kToolBlur, {6, 40}, {6, 58}, 8);
       },
       [&](const SessionImage& before, const SessionImage& after) {
         expect_untouched_beyond(before, after, {6, 40}, {6, 58}, 9);
         std::uint32_t edge = 0;
         while (edge < kSessionW && pixel_at(before, edge, 47)[3] != 255) ++edge;
         ASSERT_GT(edge, 1u);
         EXPECT_GT(pixel_at(after, edge - 1, 47)[3], pixel_at(before, edge - 1, 47)[3]) << "paint spreads outwards";
         for (int c = 0; c < 4; ++c) EXPECT_NEAR(pixel_at(after, edge + 3, 47)[c], pixel_at(before, edge + 3, 47)[c], 1);
         expect_changes_show_colour(before, after, {240, 140, 20}, 16);
       }},
      // Clone copies the rectangle's edge and the smudge from 20 px left and 13 px up.
      {"clone",
       [&] {
         brush.size = 10, brush.hardness = 1, brush.opacity = 1, brush.flow = 1;
         aim(kToolCloneTool, {30, 45});
         drag(kToolCloneTool, {50, 58}, {58, 58}, 4);
       },
       [&](const SessionImage& before, const SessionImage& after) {
         expect_untouched_beyond(before, after, {50, 58}, {58, 58}, 6.5f);
         // In the core every pixel takes its source's colour; overlapping
         // dabs build a see-through source up, an opaque one is copied as is.
         int opaque = 0;
         for (std::uint32_t y = 52; y <= 64; ++y) {
           for (std::uint32_t x = 44; x <= 64; ++x) {
             if (distance_to_segment(x, y, {50, 58}, {58, 58}) > 3.5f) continue;
             const auto got = pixel_at(after, x, y), source = pixel_at(before, x - 20, y - 13);
             ASSERT_GE(got[3] + 1, source[3]) << x << "," << y;
             if (source[3] == 255) {
               for (int c = 0; c < 4; ++c) ASSERT_NEAR(got[c], source[c], 1) << x << "," << y << " channel " << c;
               ++opaque;
             } else if (source[3] >= 96) {
               const auto g = straight_colour(got), w = straight_colour(source);
               ASSERT_LE(std::abs(g[0] - w[0]) + std::abs(g[1] - w[1]) + std::abs(g[2] - w[2]), 6) << x << "," << y;
             }
           }
         }
         EXPECT_GT(opaque, 20);
       }},
      // Heal copies the plain orange into the plain yellow inside the ring and
      // shifts it to the yellow around: the place keeps its colour.
      {"heal",
       [&] {
         aim(kToolHeal, {18, 50});
         drag(kToolHeal, {92, 44}, {100, 44}, 4);
       },
       [&](const SessionImage& before, const SessionImage& after) {
         expect_image_near(after, before, 1);
       },
       false},
      // Fill Selection (365): a disc with a half-selected rim takes the colour by its weights.
      {"fill selection",
       [&] {
         std::vector<std::uint8_t> disc(std::size_t{kSessionW} * kSessionH, 0);
         for (std::uint32_t y = 0; y < kSessionH; ++y)
           for (std::uint32_t x = 0; x < kSessionW; ++x) {
             const double d = std::hypot(x + 0.5 - 48, y + 0.5 - 64);
             disc[y * kSessionW + x] = d <= 5 ? 255 : d <= 6.5 ? 128 : 0;
           }
         select(std::move(disc));
         a.brush.main_color = {30, 160, 250};
         run(365);
       },
       [&](const SessionImage& before, const SessionImage& after) {
         const document::SelectionMask& sel = a.documents.selection;
         SessionImage paint(before.size(), 0);
         for (std::size_t i = 0; i < sel.mask.size(); ++i)
           paint[i * 4] = 30, paint[i * 4 + 1] = 160, paint[i * 4 + 2] = 250, paint[i * 4 + 3] = sel.mask[i];
         expect_image_near(after, paint_over(before, paint), 1);
       }},
      // Enclose and Fill (395): the regions the selection around the ring wholly holds.
      {"enclose and fill",
       [&] {
         std::vector<std::uint8_t> box(std::size_t{kSessionW} * kSessionH, 0);
         for (std::uint32_t y = 24; y < kSessionH; ++y)
           for (std::uint32_t x = 64; x <= 126; ++x) box[y * kSessionW + x] = 255;
         select(std::move(box));
         a.brush.main_color = {250, 120, 200};
         run(395);
       },
       [&](const SessionImage& before, const SessionImage& after) {
         const document::SelectionMask& sel = a.documents.selection;
         const paint::PixelRect rect{sel.bounds.x0, sel.bounds.y0, sel.bounds.x1, sel.bounds.y1};
         paint::WorkBudget budget = paint::start_work_budget(paint::EnclosureLimits{});
         auto found = paint::find_enclosed_regions(before, kSessionW, kSessionH, true, sel.mask, rect,
                                                   a.tools.fill.tolerance_percent, a.tools.fill.sample, budget);
         ASSERT_TRUE(std::holds_alternative<paint::EnclosedRegions>(found));
         const auto& regions = std::get<paint::EnclosedRegions>(found);
         EXPECT_GT(regions.count, 0u);
         std::vector<std::uint8_t> mask(std::size_t{kSessionW} * kSessionH, 0);
         const std::uint64_t rw = rect.x1 - rect.x0 + 1;
         for (std::uint64_t y = rect.y0; y <= rect.y1; ++y)
           for (std::uint64_t x = rect.x0; x <= rect.x1; ++x)
             mask[y * kSessionW + x] = regions.mask[(y - rect.y0) * rw + (x - rect.x0)];
         expect_image_near(after, paint_over(before, flat_paint(mask, {250, 120, 200})), 1);
         EXPECT_EQ(pixel_at(after, 64, 24), pixel_at(before, 64, 24)) << "the selection's corner";
       }},
      // Hold-to-shape: a pen line held still for 0.8 s becomes a pending line, applied by a press away.
      {"hold to shape",
       [&] {
         a.documents.selection = {};
         ManualClock clock{a.clock->now()};
         a.clock = &clock;
         a.tools.active_tool = commands::kToolBrush;
         a.brush.main_color = {120, 20, 160};
         pointer(PointerDevice::pen, PointerPhase::press, {6, 4}, 0.6f);
         for (float x = 10; x <= 122; x += 4) pointer(PointerDevice::pen, PointerPhase::move, {x, 4}, 0.6f);
         clock.advance(800ms);
         hold_to_shape_frame_step(a);
         pointer(PointerDevice::pen, PointerPhase::release, {122, 4}, 0.6f);
         a.clock = &system_clock();
         apply_pending_shape({64, 50});
       },
       [&](const SessionImage& before, const SessionImage& after) {
         ASSERT_TRUE(placed);
         ASSERT_TRUE(std::holds_alternative<paint::GeomLine>(placed->shape)) << placed->shape.index();
         expect_image_near(after, pending_shape_reference(before, *placed), 1);
       }},
      {"gradient",
       [&] {
         a.tools.gradient.stops = {{0.0f, {20, 40, 220}, 96, false}, {1.0f, {250, 210, 0}, 160, false}};
         a.tools.gradient.dither = false;
         drag(kToolGradient, {0, 0}, {127, 71});
       },
       [&](const SessionImage& before, const SessionImage& after) {
         SessionImage paint(before.size(), 0);
         paint::render_gradient_fill(paint, kSessionW, kSessionH, {0, 0}, {127, 71},
                                     paint::gradient_tool_ramp(a.tools.gradient, {250, 120, 200}),
                                     settings::GradientShape::Linear, false);
         expect_image_near(after, paint_over(before, paint), 1);
       }},
  };
  for (const SessionStep& s : steps) {
    SCOPED_TRACE(s.name);
    const DocumentBytes before = document_bytes();
    s.act();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(a.notice) << a.notice->title;
    const DocumentBytes after = document_bytes();
    ASSERT_EQ(after.entries, before.entries + 1) << "one history entry";
    ASSERT_EQ(after.layers.size(), before.layers.size());
    if (s.changes) {
      ASSERT_NE(after.layers[kPainted], before.layers[kPainted]) << "the step changed nothing";
    }
    EXPECT_EQ(after.layers[0], before.layers[0]) << "the Paper takes no paint";
    s.check(before.layers[kPainted], after.layers[kPainted]);
    ASSERT_FALSE(HasFatalFailure());
    run(commands::kCodeUndo);
    ASSERT_EQ(document_bytes(), before) << "undo restores every layer byte for byte";
    run(commands::kCodeRedo);
    ASSERT_EQ(document_bytes(), after) << "redo brings the step back byte for byte";
  }

  // Every filter kind through its dialog's commands on what the tools left:
  // the preview shows the kernel's result on the layer's straight pixels,
  // Cancel puts the document back byte for byte, Apply commits what the
  // preview showed as one entry.
  const std::vector<paint::FilterRequest> requests = session_filter_requests();
  std::vector<std::uint8_t> kinds;
  for (const auto& r : requests) kinds.push_back(r.kind);
  for (std::uint8_t kind = paint::kFilterCurvesBlue + 1; kind < paint::kNoFilter; ++kind) {
    if (paint::is_filter_kind(kind)) {
      EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << int(kind);
    }
  }
  for (const paint::FilterRequest& asked : requests) {
    SCOPED_TRACE("filter kind " + std::to_string(asked.kind));
    const commands::FilterDialogValues values{asked.kind, paint::filter_request_values(asked)};
    const paint::FilterRequest request = *paint::filter_request_from_values(values.kind, values.values);
    ASSERT_FALSE(paint::filter_request_is_identity(request));
    const DocumentBytes before = document_bytes();
    SessionImage straight = before.layers[kPainted];
    paint::par_unpremultiply_pixels(straight);
    SessionImage want = straight;
    paint::run_filter_kernel(want, {kSessionW, kSessionH, a.documents.canvas_dpi, {}, {}}, request, false);
    ASSERT_NE(want, straight) << "the filter changes the layer";
    paint::par_premultiply_pixels(want);

    run(608, values);
    ASSERT_EQ(a.shell.open_filter_dialog, asked.kind);
    run(615, values);
    EXPECT_TRUE(a.shell.filter_preview_open);
    EXPECT_EQ(layer(), want) << "the preview shows the filtered layer";
    EXPECT_EQ(a.documents.history.undo.size(), before.entries) << "a preview records nothing";
    a.shell.open_filter_dialog = ui::kNoFilterDialog;  // the dialog closes on Cancel
    run(617);
    EXPECT_FALSE(a.shell.filter_preview_open);
    ASSERT_EQ(document_bytes(), before) << "a cancelled preview leaves the document as it was";

    run(608, values);
    run(615, values);
    const SessionImage previewed = layer();
    a.shell.open_filter_dialog = ui::kNoFilterDialog;  // and on Apply
    run(616, values);
    EXPECT_FALSE(a.notice);
    const DocumentBytes after = document_bytes();
    EXPECT_EQ(after.layers[kPainted], previewed) << "Apply commits what the preview showed";
    EXPECT_EQ(after.layers[kPainted], want);
    ASSERT_EQ(after.entries, before.entries + 1);
    run(commands::kCodeUndo);
    ASSERT_EQ(document_bytes(), before) << "undo restores every layer byte for byte";
    run(commands::kCodeRedo);
    ASSERT_EQ(document_bytes(), after);
  }
}

}  // namespace
}  // namespace tamsel::app
