#pragma once
// The machine's Vulkan device for benchmarks (lavapipe where there is no GPU),
// without validation; none when no device can be had.

#include <optional>

#include "gpu/device.h"
#include "gpu/instance.h"

namespace tamsel::bench {

struct BenchGpu {
  gpu::Instance instance;
  gpu::Device device;
};

inline std::optional<BenchGpu> open_bench_gpu() {
  auto instance = gpu::Instance::create({});
  if (!instance.ok()) return std::nullopt;
  auto adapter = instance->request_adapter({});
  if (!adapter.ok()) return std::nullopt;
  auto device = adapter->request_device({});
  if (!device.ok()) return std::nullopt;
  return BenchGpu{*instance, *device};
}

}  // namespace tamsel::bench
