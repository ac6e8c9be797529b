// The UI toolkit's frame cost: the UI pass of a frame with 1,000 widgets
// (headless, CPU only) and the render of its draw data on the GPU layer
// (lavapipe on machines without a GPU), beside a render pass that only clears
// the same target, measured in the same run. Also the start-up cost of the
// fonts: reading the font files and building the first glyph atlas.
//
// The 1,000 widgets: 40 rows of 25 (labels, buttons, check boxes, drag values
// and sliders in turn) on a 1920x1080 screen with the program's theme and fonts.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "bench_gpu_device.h"
#include "bench_ui_context.h"
#include "ui/context_impl.h"
#include "ui/gui_renderer.h"
#include "ui/ui.h"
#include "ui/widgets/theme.h"

namespace {

using namespace tamsel;
using namespace tamsel::ui;

constexpr float kWidth = 1920.0f;
constexpr float kHeight = 1080.0f;
constexpr int kRows = 40;
constexpr int kColumns = 25;

struct WidgetState {
  bool checks[kRows * kColumns] = {};
  double values[kRows * kColumns] = {};
  std::string labels[kRows * kColumns];
  WidgetState() {
    for (int i = 0; i < kRows * kColumns; ++i) {
      labels[i] = "Item " + std::to_string(i);
      values[i] = i % 100;
    }
  }
};

void thousand_widgets(Ui& ui, WidgetState& s) {
  for (int row = 0; row < kRows; ++row) {
    ui.push_id(static_cast<std::uint64_t>(row), [&](Ui& scoped) {
      scoped.horizontal([&](Ui& r) {
        r.spacing_mut().slider_width = 40.0f;
        for (int c = 0; c < kColumns; ++c) {
          const int i = row * kColumns + c;
          const std::string salt = std::to_string(c);
          switch (c % 5) {
            case 0: r.label(s.labels[i]); break;
            case 1: r.button(salt, s.labels[i]); break;
            case 2: r.checkbox(salt, s.checks[i], "On"); break;
            case 3: r.drag_value(salt, s.values[i]); break;
            case 4: r.slider(salt, s.values[i], 0.0, 100.0, {.logarithmic = false, .show_value = false, .formatter = {}, .step = {}}); break;
          }
        }
      });
    });
  }
}

RawInput screen_input(double time) {
  return bench::screen_frame_input({kWidth, kHeight}, {kWidth * 0.5f, kHeight * 0.5f}, time);
}

Context& themed_context() { return bench::themed_ui_context(); }

void BM_UiPass1000Widgets(benchmark::State& state) {
  Context& ctx = themed_context();
  WidgetState s;
  double t = 0.0;
  std::size_t vertices = 0;
  for (auto _ : state) {
    FrameOutput out = ctx.run(screen_input(t += 1.0 / 60.0), [&](Context& c) {
      c.background([&](Ui& ui) { thousand_widgets(ui, s); });
    });
    vertices = out.draw.total_vertices;
    benchmark::DoNotOptimize(out);
  }
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["widgets"] = kRows * kColumns;
}
BENCHMARK(BM_UiPass1000Widgets)->Unit(benchmark::kMillisecond)->UseRealTime();

struct GpuFixture {
  gpu::Instance instance;
  gpu::Device device;
  gpu::Queue queue;
  gpu::Texture target;
  std::optional<GuiRenderer> renderer;

  static GpuFixture* get() {
    static std::optional<GpuFixture> fixture = []() -> std::optional<GpuFixture> {
      auto gpu = tamsel::bench::open_bench_gpu();
      if (!gpu) return std::nullopt;
      GpuFixture f;
      f.instance = gpu->instance;
      f.device = gpu->device;
      f.queue = f.device.queue();
      gpu::TextureDescriptor td;
      td.label = "frame";
      td.size = {static_cast<std::uint32_t>(kWidth), static_cast<std::uint32_t>(kHeight), 1};
      td.format = gpu::TextureFormat::rgba8_unorm;
      td.usage = gpu::TextureUsage::render_attachment;
      f.target = f.device.create_texture(td);
      f.renderer.emplace(f.device, gpu::TextureFormat::rgba8_unorm);
      return f;
    }();
    return fixture ? &*fixture : nullptr;
  }

  // One frame's GUI pass: clear, then the UI's draw data when given.
  void frame(const DrawData* draw) {
    if (draw) renderer->prepare(*draw);
    gpu::CommandEncoder enc = device.create_command_encoder("frame");
    gpu::RenderPassEncoder pass =
        enc.begin_render_pass({"gui", {{target.create_view(), gpu::LoadOp::clear, gpu::StoreOp::store, {}}}});
    if (draw) renderer->record(pass, static_cast<std::uint32_t>(kWidth), static_cast<std::uint32_t>(kHeight));
    pass.end();
    queue.submit({enc.finish()});
    (void)device.poll(gpu::PollType::wait);
  }
};

FrameOutput thousand_widget_frame(Context& ctx) {
  WidgetState s;
  return ctx.run(screen_input(0.0), [&](Context& c) { c.background([&](Ui& ui) { thousand_widgets(ui, s); }); });
}

// The triangles' total area (points), overlaps counted each time: the work
// of the rasteriser, beside the vertex count.
double covered_area(const DrawData& draw) {
  double area = 0.0;
  for (const DrawList& list : draw.lists) {
    const auto position = [&](std::uint32_t v) {
      float p[2];
      std::memcpy(p, list.vertex_bytes.data() + static_cast<std::size_t>(v) * kVertexStride, sizeof p);
      return std::array<double, 2>{p[0], p[1]};
    };
    for (const DrawCommand& c : list.commands) {
      for (std::uint32_t i = 0; i + 2 < c.index_count; i += 3) {
        const std::uint32_t at = c.index_offset + i;
        const auto a = position(c.vertex_offset + list.indices[at]);
        const auto b = position(c.vertex_offset + list.indices[at + 1]);
        const auto d = position(c.vertex_offset + list.indices[at + 2]);
        area += std::abs((b[0] - a[0]) * (d[1] - a[1]) - (d[0] - a[0]) * (b[1] - a[1])) * 0.5;
      }
    }
  }
  return area;
}

void render_rows(benchmark::State& state, const DrawData& draw, const TexturesDelta& textures) {
  GpuFixture* f = GpuFixture::get();
  if (!f) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  f->renderer->update_textures(textures);
  for (auto _ : state) f->frame(&draw);
  std::size_t commands = 0;
  for (const auto& list : draw.lists) commands += list.commands.size();
  state.counters["vertices"] = static_cast<double>(draw.total_vertices);
  state.counters["draws"] = static_cast<double>(commands);
  state.counters["screens_covered"] = covered_area(draw) / (kWidth * kHeight);
}

void BM_UiRender1000Widgets(benchmark::State& state) {
  Context& ctx = themed_context();
  const FrameOutput out = thousand_widget_frame(ctx);
  render_rows(state, out.draw, ctx.all_textures());
}
BENCHMARK(BM_UiRender1000Widgets)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the render's time goes (same draw data, same target, same run):
//  - Prepare: our CPU side alone (gathering the lists, the queue writes) and a
//    submit of an empty pass, beside the clear-only frame;
//  - NoFragments: every draw clipped to one pixel, so the vertices are still
//    processed but almost nothing is shaded;
//  - NoAntiAlias: the same widgets tessellated without the anti-aliased fringes.
// The 1,000-widget frame is already a single draw (one list, one texture, one
// clip), so there are no draws of ours to merge.
void BM_UiPrepare1000Widgets(benchmark::State& state) {
  GpuFixture* f = GpuFixture::get();
  if (!f) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  Context& ctx = themed_context();
  const FrameOutput out = thousand_widget_frame(ctx);
  f->renderer->update_textures(ctx.all_textures());
  for (auto _ : state) {
    f->renderer->prepare(out.draw);
    f->frame(nullptr);
  }
}
BENCHMARK(BM_UiPrepare1000Widgets)->Unit(benchmark::kMillisecond)->UseRealTime();


void BM_UiRender1000WidgetsNoFragments(benchmark::State& state) {
  Context& ctx = themed_context();
  FrameOutput out = thousand_widget_frame(ctx);
  for (DrawList& list : out.draw.lists) {
    for (DrawCommand& c : list.commands) c.clip_rect = {{0.0f, 0.0f}, {1.0f, 1.0f}};
  }
  render_rows(state, out.draw, ctx.all_textures());
}
BENCHMARK(BM_UiRender1000WidgetsNoFragments)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UiRender1000WidgetsNoAntiAlias(benchmark::State& state) {
  static Context* plain = [] {
    auto* c = new Context();
    c->set_fonts(install_ui_fonts());
    apply_theme_palette_to_style(default_theme_palette(), *c);
    ImGuiStyle& style = c->impl().imgui->Style;
    style.AntiAliasedFill = false;
    style.AntiAliasedLines = false;
    style.AntiAliasedLinesUseTex = false;
    return c;
  }();
  // The first frame builds the atlas; the second draws with it.
  (void)thousand_widget_frame(*plain);
  const FrameOutput out = thousand_widget_frame(*plain);
  render_rows(state, out.draw, plain->all_textures());
}
BENCHMARK(BM_UiRender1000WidgetsNoAntiAlias)->Unit(benchmark::kMillisecond)->UseRealTime();

// The software rasteriser's cost per covered pixel through our renderer: the
// whole target covered by translucent quads, one draw, no widgets.
void BM_UiRenderFullScreenQuads(benchmark::State& state) {
  Context& ctx = themed_context();
  const int quads = static_cast<int>(state.range(0));
  const FrameOutput out = ctx.run(screen_input(0.0), [&](Context& c) {
    c.background([&](Ui& ui) {
      for (int i = 0; i < quads; ++i) {
        ui.painter().rect_filled({{0.0f, 0.0f}, {kWidth, kHeight}}, {}, Color32::from_rgba_unmultiplied(200, 80, 40, 128));
      }
    });
  });
  render_rows(state, out.draw, ctx.all_textures());
  state.counters["pixels"] = quads * kWidth * kHeight;
}
BENCHMARK(BM_UiRenderFullScreenQuads)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same per-pixel work split into small triangles, as widgets and glyphs
// are: 10,000 squares of 10 x 10 points (20,000 triangles, half a screen).
void BM_UiRenderSmallQuads(benchmark::State& state) {
  Context& ctx = themed_context();
  const FrameOutput out = ctx.run(screen_input(0.0), [&](Context& c) {
    c.background([&](Ui& ui) {
      for (int i = 0; i < 10'000; ++i) {
        const float x = static_cast<float>(i % 125) * 15.0f, y = static_cast<float>(i / 125) * 13.0f;
        ui.painter().rect_filled({{x, y}, {x + 10.0f, y + 10.0f}}, {}, Color32::from_rgba_unmultiplied(200, 80, 40, 128));
      }
    });
  });
  render_rows(state, out.draw, ctx.all_textures());
}
BENCHMARK(BM_UiRenderSmallQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: the same pass on the same target with nothing drawn.
void BM_ClearOnlyFrame(benchmark::State& state) {
  GpuFixture* f = GpuFixture::get();
  if (!f) {
    state.SkipWithError("no Vulkan device");
    return;
  }
  for (auto _ : state) f->frame(nullptr);
}
BENCHMARK(BM_ClearOnlyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// An idle frame: the pass that runs when nothing asked for a redraw is none at
// all (the frame's repaint delay is empty); the cheapest pass that can run is a
// pass over an unchanged small UI with no input.
void BM_UiPassIdleSmallUi(benchmark::State& state) {
  Context& ctx = themed_context();
  WidgetState s;
  double t = 0.0;
  for (auto _ : state) {
    RawInput raw;
    raw.screen_size = {kWidth, kHeight};
    raw.time = (t += 1.0 / 60.0);
    FrameOutput out = ctx.run(raw, [&](Context& c) {
      c.background([&](Ui& ui) {
        for (int i = 0; i < 20; ++i) ui.label(s.labels[i]);
      });
    });
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_UiPassIdleSmallUi)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Start-up: read the font files and build the first atlas (text styles of the theme).
void BM_FontsFirstAtlas(benchmark::State& state) {
  for (auto _ : state) {
    Context ctx;
    ctx.set_fonts(install_ui_fonts());
    apply_theme_palette_to_style(default_theme_palette(), ctx);
    benchmark::DoNotOptimize(ctx.text_width("Tamsel", ctx.style().font(TextStyle::body)));
  }
}
BENCHMARK(BM_FontsFirstAtlas)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
