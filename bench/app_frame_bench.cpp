// The cost of one frame of the running program when nothing changed: the
// main window as the program starts it (2048 x 2048 document with its paper,
// the UI pass with the top bar and status line, the window surface), and the
// frame the handler runs for a redraw: playback, the hub, the UI pass and the
// presentation, all on the machine's Vulkan device (lavapipe without a GPU).
// Beside it, in the same run, the presentation alone (the same canvas and GUI
// draw without the hub and UI pass) and a bare clear and present of the same
// surface, so the share of each is seen.
//
// Then the latency of painting: a pen stroke of 200 samples on a 4096 x 4096
// document, each sample timed from its delivery to the pen routing until the
// frame that shows its dabs has been presented (the worker's reply drained
// into the live overlay, the dirty tiles composed, the window presented).
//
// Needs a display (run under xvfb-run). The program never runs such a frame
// when idle: with no input and nothing due it draws nothing at all; this is
// the floor of a frame that something asked for.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

#include "app/app_handler.h"
#include "app/app_pen_host.h"
#include "app/command_executor.h"
#include "app/frame.h"
#include "app/program_services.h"
#include "common/clock.h"

namespace {

using namespace tamsel;

struct RunningProgram {
  std::unique_ptr<platform::EventLoop> loop;
  std::unique_ptr<app::AppHandler> handler;

  static RunningProgram* get() {
    static std::optional<RunningProgram> program = []() -> std::optional<RunningProgram> {
      auto loop = platform::EventLoop::create();
      if (!loop.ok()) return std::nullopt;
      RunningProgram p;
      p.loop = std::move(loop).value();
      // A returning user: the first start's pen notice would hold the window.
      settings::Settings settings;
      settings.windows_ink_notice_seen = true;
      p.handler = std::make_unique<app::AppHandler>(std::move(settings), app::InstanceGuard{});
      p.handler->resumed(*p.loop);
      p.handler->finish_startup_now(*p.loop);
      if (!p.handler->state()) return std::nullopt;
      return p;
    }();
    return program ? &*program : nullptr;
  }
};

void BM_IdleFrame(benchmark::State& state) {
  RunningProgram* p = RunningProgram::get();
  if (!p) return state.SkipWithError("no display or no Vulkan device");
  app::AppState& app = *p->handler->state();
  // The first frames upload the fonts and lay the canvas out.
  for (int i = 0; i < 3; ++i) (void)app::update_frame(app);
  for (auto _ : state) {
    const app::FrameOutcome out = app::update_frame(app);
    if (out.code != app::FrameCode::presented) return state.SkipWithError("a frame was not presented");
  }
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The presentation alone: the same draw (backdrop, canvas, the last GUI
// output) without the hub and the UI pass.
void BM_PresentOnly(benchmark::State& state) {
  RunningProgram* p = RunningProgram::get();
  if (!p) return state.SkipWithError("no display or no Vulkan device");
  app::AppState& app = *p->handler->state();
  (void)app::update_frame(app);
  for (auto _ : state) {
    if (app.services.backend->present(app, false) != app::FrameCode::presented) {
      return state.SkipWithError("a frame was not presented");
    }
  }
}
BENCHMARK(BM_PresentOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor on this surface: acquire, clear, submit and present, nothing drawn.
void BM_ClearAndPresent(benchmark::State& state) {
  RunningProgram* p = RunningProgram::get();
  if (!p) return state.SkipWithError("no display or no Vulkan device");
  gpu::GpuContext& g = *p->handler->state()->gpu;
  for (auto _ : state) {
    gpu::SurfaceTexture acquired = g.surface.get_current_texture();
    if (acquired.status != gpu::SurfaceTexture::Status::success) return state.SkipWithError("no surface texture");
    gpu::CommandEncoder encoder = g.device.create_command_encoder("clear");
    encoder.begin_render_pass({"clear", {{acquired.texture.create_view(), gpu::LoadOp::clear, gpu::StoreOp::store, {}}}})
        .end();
    g.queue.submit({encoder.finish()});
    g.surface.present();
    (void)g.device.poll(gpu::PollType::poll);
  }
}
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime();

// One iteration is one pen sample; the stroke's 200 samples are the run's
// 200 iterations, the press before the first and the release after the last.
constexpr int kStrokeSamples = 200;

void BM_StrokeSampleToPresentedPixels(benchmark::State& state) {
  RunningProgram* p = RunningProgram::get();
  if (!p) return state.SkipWithError("no display or no Vulkan device");
  app::AppState& app = *p->handler->state();
  if (!app.documents.document || app.documents.canvas_width != 4096 || app.documents.canvas_height != 4096) {
    if (!app::start_new_document(app, 4096, 4096, document::LinearRgba{1, 1, 1, 1}, 72.0f)) {
      return state.SkipWithError("no 4096 x 4096 document");
    }
  }
  for (int i = 0; i < 3; ++i) (void)app::update_frame(app);
  app::ProgramServices services;
  app::AppPenInputHost host(app, services, [] {});
  const app::CanvasViewportRect vp = host.canvas_viewport();
  if (vp.width < 100 || vp.height < 100) return state.SkipWithError("no canvas on screen");
  const double y0 = vp.y + vp.height * 0.5;
  const double step = vp.width * 0.8 / kStrokeSamples;
  auto sample = [&](int i, platform::PointerPhase phase) {
    platform::PenSample s;
    s.x = vp.x + vp.width * 0.1 + step * i;
    s.y = y0 + 20.0 * std::sin(i * 0.05);
    s.pressure = 0.7f;
    s.time = std::chrono::duration<double>(MonotonicClock::now().time_since_epoch()).count();
    s.device = 1;
    s.phase = phase;
    return s;
  };
  // The stroke's reach so far; it grows with every sample that lands dabs,
  // in the frame that drains the reply and presents it.
  auto reach = [&]() { return app.hub.live_stroke.pending_dirty_rect; };

  int i = 0;
  app::handle_pointer_input(app.input.pen, host, sample(i++, platform::PointerPhase::press));
  (void)app::update_frame(app);
  for (auto _ : state) {
    const auto before = reach();
    const auto start = MonotonicClock::now();
    app::handle_pointer_input(app.input.pen, host, sample(i++, platform::PointerPhase::move));
    bool shown = false;
    for (int frames = 0; frames < 1000 && !shown; ++frames) {
      const app::FrameOutcome out = app::update_frame(app);
      shown = reach() != before && out.code == app::FrameCode::presented;
    }
    if (!shown) return state.SkipWithError("a sample never reached the screen");
    state.SetIterationTime(std::chrono::duration<double>(MonotonicClock::now() - start).count());
  }
  app::handle_pointer_input(app.input.pen, host, sample(i, platform::PointerPhase::release));
  for (int frames = 0; frames < 1000 && app.hub.live_stroke.pending_commit; ++frames) (void)app::update_frame(app);
}
BENCHMARK(BM_StrokeSampleToPresentedPixels)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kStrokeSamples)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
