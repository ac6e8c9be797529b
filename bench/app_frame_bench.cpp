// The cost of one frame of the running program when nothing changed: the
// main window as the program starts it (2048 x 2048 document with its paper,
// the UI pass with the top bar and status line, the window surface), and the
// frame the handler runs for a redraw: playback, the hub, the UI pass and the
// presentation, all on the machine's Vulkan device (lavapipe without a GPU).
// Beside it, in the same run, the presentation alone (the same canvas and GUI
// draw without the hub and UI pass) and a bare clear and present of the same
// surface, so the share of each is seen.
//
// Needs a display (run under xvfb-run). The program never runs such a frame
// when idle: with no input and nothing due it draws nothing at all; this is
// the floor of a frame that something asked for.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "app/app_handler.h"
#include "app/frame.h"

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
      p.handler = std::make_unique<app::AppHandler>(settings::Settings{}, app::InstanceGuard{});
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

}  // namespace

BENCHMARK_MAIN();
