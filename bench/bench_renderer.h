#pragma once
// The renderer's start-up resources for a square canvas of the benchmarks,
// with one mip level and a window of 1280 x 800.

#include <cstdint>

#include "bench_gpu_device.h"
#include "render/startup_resources.h"

namespace tamsel::bench {

inline render::StartupResources create_bench_startup_resources(BenchGpu& gpu, gpu::Queue queue,
                                                               std::uint32_t canvas_side) {
  render::PipelineContext context{gpu.device, queue, gpu::TextureFormat::bgra8_unorm_srgb, nullptr};
  render::StartupResourceOptions options;
  options.canvas_width = canvas_side;
  options.canvas_height = canvas_side;
  options.canvas_mip_levels = 1;
  options.window_width = 1280;
  options.window_height = 800;
  return render::create_startup_resources(context, options);
}

}  // namespace tamsel::bench
