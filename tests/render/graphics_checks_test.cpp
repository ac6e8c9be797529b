#include "render/graphics_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gpu/gpu_test_support.h"
#include "render/gpu_tile_device.h"

namespace tamsel::render {
namespace {

using document::kTileBytes;
using document::TileRef;
using gpu::GraphicsFailure;
using gpu::GraphicsFailureKind;
using gpu::testing::pattern;

struct FakeHost : GraphicsFailureHost {
  bool app_state = true;
  gpu::GpuDeviceHealth* health = nullptr;
  std::vector<std::string> boxes;
  int repaints = 0;
  std::vector<GraphicsFailure> stops;
  int dialogs = 0;

  bool has_app_state() const override { return app_state; }
  gpu::GpuDeviceHealth* tile_device_health() override { return health; }
  void show_validation_retry_box(std::string_view title, std::string_view text) override {
    boxes.push_back(std::string(title) + "|" + std::string(text));
  }
  void repaint_windows_after_retry() override { ++repaints; }
  void stop_graphics(const GraphicsFailure& failure) override { stops.push_back(failure); }
  void show_graphics_stopped_dialog() override { ++dialogs; }
};

GraphicsFailure validation(std::string detail) { return {std::move(detail), GraphicsFailureKind::validation}; }

class GraphicsChecksTest : public ::testing::Test {
 protected:
  void record(GraphicsFailure f) { gpu::record_graphics_error({errors, {}}, std::move(f)); }

  std::shared_ptr<gpu::GraphicsErrorState> errors = std::make_shared<gpu::GraphicsErrorState>();
  gpu::GpuDeviceHealth health;
  FakeHost host;
  GraphicsFailureChecker checker{errors};
};

TEST_F(GraphicsChecksTest, NothingPendingAndBeforeTheFirstWindow) {
  host.health = &health;
  EXPECT_FALSE(checker.check_graphics_failures(host));
  host.app_state = false;
  record(validation("early"));
  health.record_failure(gpu::GpuTileError::readback(gpu::kBufferMapFailed));
  EXPECT_FALSE(checker.check_graphics_failures(host));
  EXPECT_TRUE(errors->validation.has_value());  // untouched
  EXPECT_TRUE(health.take_report());            // not yet reported
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_TRUE(host.stops.empty());
}

// The first validation failure gets one controlled retry after the box; the
// second, even much later, stops graphics with kind 4.
TEST_F(GraphicsChecksTest, OneControlledRetryThenStop) {
  record(validation("first"));
  record(validation("dropped"));  // the slot's first failure wins
  EXPECT_FALSE(checker.check_graphics_failures(host));
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], std::string(kGraphicsRecoveryTitle) + "|" + std::string(kGraphicsRecoveryText));
  EXPECT_EQ(host.repaints, 1);
  EXPECT_EQ(checker.validation_retry_count(), 1);
  EXPECT_FALSE(errors->validation.has_value());
  EXPECT_FALSE(checker.check_graphics_failures(host));

  record(validation("second"));
  EXPECT_TRUE(checker.check_graphics_failures(host));
  ASSERT_EQ(host.stops.size(), 1u);
  EXPECT_EQ(host.stops[0], validation("second"));
  EXPECT_EQ(host.dialogs, 1);
  EXPECT_EQ(host.boxes.size(), 1u);
  // Stopped for good: later checks return true and do nothing.
  record({"late", GraphicsFailureKind::device_loss});
  EXPECT_TRUE(checker.check_graphics_failures(host));
  EXPECT_EQ(host.stops.size(), 1u);
  EXPECT_TRUE(errors->general.has_value());
}

TEST_F(GraphicsChecksTest, GeneralFailureWinsAndLeavesValidationSlot) {
  host.health = &health;
  health.record_failure(gpu::GpuTileError::readback(gpu::kDevicePollFailed));
  record(validation("v"));
  record({"reason=unknown gone", GraphicsFailureKind::device_loss});
  EXPECT_TRUE(checker.check_graphics_failures(host));
  ASSERT_EQ(host.stops.size(), 1u);
  EXPECT_EQ(host.stops[0].kind, GraphicsFailureKind::device_loss);
  EXPECT_TRUE(errors->validation.has_value());
  EXPECT_FALSE(health.take_report());  // the device failure counts as reported
}

TEST_F(GraphicsChecksTest, DeviceFailureStopsWithBackendKindWithoutRetry) {
  host.health = &health;
  health.record_failure(gpu::GpuTileError::readback(gpu::kBufferMapFailed));
  record(validation("v"));
  EXPECT_TRUE(checker.check_graphics_failures(host));
  EXPECT_TRUE(host.boxes.empty());
  ASSERT_EQ(host.stops.size(), 1u);
  EXPECT_EQ(host.stops[0], (GraphicsFailure{"GPU tile readback failed: buffer map failed",
                                            GraphicsFailureKind::backend_failure}));
  EXPECT_FALSE(errors->validation.has_value());  // dropped
}

TEST_F(GraphicsChecksTest, DeviceFailureIsReportedOnce) {
  host.health = &health;
  health.record_failure(gpu::GpuTileError::readback(gpu::kBufferMapFailed));
  ASSERT_TRUE(health.take_report());  // someone reported it already
  record(validation("v"));
  EXPECT_FALSE(checker.check_graphics_failures(host));  // a plain retry
  EXPECT_EQ(host.boxes.size(), 1u);
  EXPECT_FALSE(checker.check_graphics_failures(host));
}

// Faults injected into the real device: recorded first-wins in the error
// state, reported by the tile device to every later user, and no CPU copy is
// lost.
class InjectedFaultTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    const gpu::GraphicsErrorReporter reporter{errors, {}};
    device_.set_uncaptured_error_callback(gpu::uncaptured_error_recorder(reporter));
    device_.set_device_lost_callback(gpu::device_lost_recorder(reporter));
    store = GpuTileDevice::create(device_, 1);
    host.health = &store->health_record();
  }
  void TearDown() override {
    store.reset();
    GpuTest::TearDown();
  }

  document::WritableTile gpu_newer_tile(std::uint32_t seed) {
    auto tile = store->new_tile_from_raw(pattern(kTileBytes, seed));
    auto where = store->ensure_tile_resident(tile);
    EXPECT_TRUE(where.ok());
    queue_.write_texture({where->page.texture, 0, {where->column * 256, where->row * 256, 0}},
                         pattern(kTileBytes, seed + 100), {0, 1024, 256}, {256, 256, 1});
    GpuTileDevice::mark_tile_gpu_dirty(*tile);
    return tile;
  }

  std::shared_ptr<gpu::GraphicsErrorState> errors = std::make_shared<gpu::GraphicsErrorState>();
  std::shared_ptr<GpuTileDevice> store;
  FakeHost host;
  GraphicsFailureChecker checker{errors};
};

TEST_F(InjectedFaultTest, DeviceLost) {
  auto tile = gpu_newer_tile(1);
  const auto cpu_copy = tile->packed();
  device_.inject_fault(gpu::InjectedFault::device_lost);
  std::vector<TileRef> list{tile};
  auto r = store->read_tiles_packed(list);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "GPU tile readback failed: device poll failed");
  EXPECT_TRUE(tile->gpu_newer());
  EXPECT_EQ(tile->packed(), cpu_copy);
  // Every later GPU user hears of it.
  EXPECT_FALSE(store->ensure_tile_resident(store->new_blank_tile()).ok());
  EXPECT_FALSE(store->copy_tile(*tile).ok());
  EXPECT_FALSE(store->health().ok());

  EXPECT_TRUE(checker.check_graphics_failures(host));
  ASSERT_EQ(host.stops.size(), 1u);
  EXPECT_EQ(host.stops[0].kind, GraphicsFailureKind::device_loss);
  EXPECT_EQ(host.stops[0].detail.rfind("reason=", 0), 0u) << host.stops[0].detail;
}

TEST_F(InjectedFaultTest, OutOfMemoryDuringReadback) {
  auto tile = gpu_newer_tile(2);
  const auto cpu_copy = tile->packed();
  device_.inject_fault(gpu::InjectedFault::out_of_memory);  // the readback buffer fails
  std::vector<TileRef> list{tile};
  auto r = store->read_tiles_rgba(false, list);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "GPU tile readback failed: buffer map failed");
  EXPECT_TRUE(tile->gpu_newer());
  EXPECT_EQ(tile->packed(), cpu_copy);
  // A later failure does not replace the first.
  EXPECT_EQ(store->record_failure(gpu::GpuTileError::readback(gpu::kDevicePollFailed)),
            gpu::GpuTileError::readback(gpu::kBufferMapFailed));

  EXPECT_TRUE(checker.check_graphics_failures(host));
  ASSERT_EQ(host.stops.size(), 1u);
  EXPECT_EQ(host.stops[0], (GraphicsFailure{"Out of Memory", GraphicsFailureKind::memory_exhaustion}));
  EXPECT_TRUE(host.boxes.empty());
}

// A GPU-newer victim that cannot be read back stays resident and GPU-newer;
// the request that needed its slot fails and nothing of the victim is lost.
TEST_F(InjectedFaultTest, FailedEvictionKeepsTheVictim) {
  auto victim = gpu_newer_tile(4);
  const auto cpu_copy = victim->packed();
  std::vector<document::WritableTile> rest;
  for (std::uint32_t i = 0; i < 63; ++i) {
    rest.push_back(store->new_blank_tile());
    ASSERT_TRUE(store->ensure_tile_resident(rest.back()).ok());
  }
  device_.inject_fault(gpu::InjectedFault::out_of_memory);
  auto r = store->ensure_tile_resident(store->new_blank_tile());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "GPU tile readback failed: buffer map failed");
  EXPECT_TRUE(victim->residency().has_value());
  EXPECT_TRUE(victim->gpu_newer());
  EXPECT_EQ(victim->packed(), cpu_copy);
  EXPECT_EQ(store->stats().residency_generation, 0u);
  EXPECT_TRUE(checker.check_graphics_failures(host));
  EXPECT_EQ(host.stops.at(0).kind, GraphicsFailureKind::memory_exhaustion);
}

// A page the device could not create: the failure goes through the device's
// error reporting; the tile store neither crashes nor touches CPU copies, and a
// read-back from the broken page is refused instead of taking stale bytes.
TEST_F(InjectedFaultTest, PageCreationOutOfMemory) {
  device_.inject_fault(gpu::InjectedFault::out_of_memory);
  auto tile = store->new_tile_from_raw(pattern(kTileBytes, 5));
  const auto cpu_copy = tile->packed();
  ASSERT_TRUE(store->ensure_tile_resident(tile).ok());
  GpuTileDevice::mark_tile_gpu_dirty(*tile);
  std::vector<TileRef> list{tile};
  auto r = store->read_tiles_packed(list);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, std::string("GPU tile readback failed: ") + std::string(kReadbackCopyRefused));
  EXPECT_EQ(tile->packed(), cpu_copy);
  EXPECT_TRUE(checker.check_graphics_failures(host));
  ASSERT_EQ(host.stops.size(), 1u);
  EXPECT_EQ(host.stops[0], (GraphicsFailure{"Out of Memory", GraphicsFailureKind::memory_exhaustion}));
  EXPECT_TRUE(errors->validation.has_value());  // the refused commands, still unread
}

TEST_F(InjectedFaultTest, ValidationGetsOneRetry) {
  auto tile = gpu_newer_tile(3);
  device_.inject_fault(gpu::InjectedFault::validation);
  EXPECT_FALSE(checker.check_graphics_failures(host));
  EXPECT_EQ(host.boxes.size(), 1u);
  // The retry goes on working: the tile store is healthy.
  std::vector<TileRef> list{tile};
  auto r = store->read_tiles_rgba(false, list);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ((*r)[0], pattern(kTileBytes, 103));

  device_.inject_fault(gpu::InjectedFault::validation);
  EXPECT_TRUE(checker.check_graphics_failures(host));
  ASSERT_EQ(host.stops.size(), 1u);
  EXPECT_EQ(host.stops[0].kind, GraphicsFailureKind::validation);
  EXPECT_EQ(host.dialogs, 1);
}

}  // namespace
}  // namespace tamsel::render
