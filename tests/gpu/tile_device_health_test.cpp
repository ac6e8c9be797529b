#include "gpu/tile_device_health.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tamsel::gpu {
namespace {

TEST(GpuTileError, DisplayAndDebugTexts) {
  const auto map = GpuTileError::readback(kBufferMapFailed);
  EXPECT_EQ(map.display(), "GPU tile readback failed: buffer map failed");
  EXPECT_EQ(map.debug(), "Readback(buffer map failed)");
  EXPECT_EQ(GpuTileError::device_abandoned().display(), "GPU tile device has been abandoned");
  EXPECT_EQ(GpuTileError::device_abandoned().debug(), "DeviceAbandoned");
  EXPECT_EQ(GpuTileError::recovery_requires_abandonment().display(),
            "GPU recovery snapshots require deliberate device abandonment");
  EXPECT_EQ(LayerPixelsReadError::from_io("No such file or directory").display(),
            "read failed: No such file or directory");
  EXPECT_EQ(LayerPixelsReadError::from_gpu(map).display(), map.display());
  EXPECT_EQ(LayerPixelsReadError::limit("too many tiles").display(), "too many tiles");
}

TEST(GpuDeviceHealth, FirstFailureWinsAndAbandonmentOverridesHealthOnly) {
  GpuDeviceHealth health;
  EXPECT_EQ(gpu_device_health(health), std::nullopt);
  EXPECT_EQ(gpu_device_last_failure(health), std::nullopt);

  const auto first = GpuTileError::readback(kBufferMapFailed);
  EXPECT_EQ(record_gpu_device_failure(health, first), first);
  EXPECT_EQ(record_gpu_device_failure(health, GpuTileError::readback(kDevicePollFailed)), first);
  EXPECT_EQ(gpu_device_health(health), first);

  health.abandon();
  EXPECT_EQ(gpu_device_health(health), GpuTileError::device_abandoned());
  EXPECT_EQ(gpu_device_last_failure(health), first);

  EXPECT_TRUE(health.take_report());
  EXPECT_FALSE(health.take_report());
}

// Many threads record at once: exactly one failure is kept and every caller
// gets that one back.
TEST(GpuDeviceHealth, ConcurrentRecordersAgreeOnOneFailure) {
  GpuDeviceHealth health;
  std::vector<std::thread> threads;
  std::vector<std::string> returned(8);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      returned[i] = record_gpu_device_failure(health, GpuTileError::readback(std::to_string(i))).message();
      (void)gpu_device_health(health);
    });
  }
  for (auto& t : threads) t.join();
  const auto kept = gpu_device_last_failure(health);
  ASSERT_TRUE(kept.has_value());
  for (const auto& r : returned) EXPECT_EQ(r, kept->message());
}

}  // namespace
}  // namespace tamsel::gpu
