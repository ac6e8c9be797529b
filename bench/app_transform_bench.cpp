// Applying a Transform of a 4096 x 4096 layer on the GPU (lavapipe on
// machines without one), beside memcpy of the same bytes, in one run.
//
//   app_transform_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// Rows:
// - BM_TransformCommit4096: `commit_transform_session` of a whole opaque
//   layer rotated by 0.3 rad and scaled by 0.9: the resampling pass into the
//   shared result target, the new tiles under the destination made in
//   batches of 16 and swapped in with their undo entry, the retained record
//   kept. The start (lift, erase, upload) runs with the timer paused.
// - BM_MemcpyLayerBytes: memcpy of the layer's 64 MiB into a warm buffer.
//
// Rates are layer bytes per second of wall clock. What still differs: the
// commit resamples, blends and packs the record; memcpy moves the bytes once.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/command_executor.h"
#include "app/layer_pixel_replacement.h"
#include "app/tool_pixel_changes.h"
#include "app/transform_session.h"
#include "gpu/instance.h"
#include "render/canvas_invalidation.h"
#include "render/gpu_tile_device.h"
#include "render/startup_resources.h"

namespace {

using namespace tamsel;

constexpr std::uint32_t kSide = 4096;
constexpr std::int64_t kLayerBytes = std::int64_t{kSide} * kSide * 4;

struct TransformFixture {
  std::unique_ptr<app::AppState> app;
  std::size_t layer = 0;

  static TransformFixture* get() {
    static std::unique_ptr<TransformFixture> fixture = []() -> std::unique_ptr<TransformFixture> {
      auto instance = gpu::Instance::create({});
      if (!instance.ok()) return nullptr;
      auto adapter = instance->request_adapter({});
      if (!adapter.ok()) return nullptr;
      auto device = adapter->request_device({});
      if (!device.ok()) return nullptr;
      auto f = std::make_unique<TransformFixture>();
      f->app = std::make_unique<app::AppState>();
      app::AppState& a = *f->app;
      a.gpu.emplace(gpu::GpuContext{*instance, {}, *adapter, *device, device->queue(), {}});
      a.canvas.tile_store.device = render::GpuTileDevice::create(*device, 400);
      a.canvas.resources.emplace();
      a.canvas.resources->pipelines.layouts = render::create_startup_layouts(*device);
      a.canvas.resources->canvas_mask = device->create_texture(
          {"mask", {kSide, kSide, 1}, 1, gpu::TextureDimension::d2, gpu::TextureFormat::r8_unorm,
           gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_dst, {}});
      a.canvas.resources->canvas_mask_view = a.canvas.resources->canvas_mask.create_view();
      if (!app::install_new_document(a, *a.canvas.tile_store.device, kSide, kSide, document::LinearRgba{1, 1, 1, 1},
                                     96.0f)
               .ok()) {
        return nullptr;
      }
      render::reset_canvas_invalidation(a.canvas.invalidation, kSide, kSide);
      document::Document& doc = *a.documents.document;
      f->layer = document::insert_new_raster_layer(doc, doc.layers.size());
      doc.active_layer = f->layer;
      doc.selected_layers = {f->layer};
      std::vector<std::uint8_t> image(static_cast<std::size_t>(kLayerBytes));
      for (std::size_t i = 0; i < image.size(); i += 4) {
        image[i] = static_cast<std::uint8_t>(i >> 4);
        image[i + 1] = static_cast<std::uint8_t>(i >> 12);
        image[i + 2] = 90;
        image[i + 3] = 255;
      }
      if (!app::replace_layer_pixels_from_render(a, app::default_layer_change_services(), doc.layers[f->layer].id,
                                                 image)
               .ok()) {
        return nullptr;
      }
      return f;
    }();
    return fixture.get();
  }
};

void BM_TransformCommit4096(benchmark::State& state) {
  TransformFixture* f = TransformFixture::get();
  if (!f) return state.SkipWithError("no Vulkan adapter");
  app::AppState& a = *f->app;
  for (auto _ : state) {
    state.PauseTiming();
    a.documents.history = {};
    a.transform.session.reset();
    app::start_layer_move_transform(a);
    if (!a.transform.session) return state.SkipWithError("the transform did not start");
    a.transform.session->rotation = 0.3f;
    a.transform.session->scale = {0.9f, 0.9f};
    a.transform.preview_refresh = true;
    (void)a.gpu->device.poll(gpu::PollType::wait, std::chrono::minutes(5));
    state.ResumeTiming();
    app::commit_transform_session(a);
    (void)a.gpu->device.poll(gpu::PollType::wait, std::chrono::minutes(5));
    if (a.transform.session) return state.SkipWithError("the commit failed");
  }
  state.SetBytesProcessed(state.iterations() * kLayerBytes);
}

void BM_MemcpyLayerBytes(benchmark::State& state) {
  std::vector<std::uint8_t> from(static_cast<std::size_t>(kLayerBytes), 7), to(from.size(), 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kLayerBytes);
}

}  // namespace

BENCHMARK(BM_TransformCommit4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MemcpyLayerBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
