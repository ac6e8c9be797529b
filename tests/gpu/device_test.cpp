#include <atomic>
#include <chrono>
#include <thread>

#include "gpu_test_support.h"

namespace tamsel::gpu {
namespace {

using testing::GpuTest;
using testing::kTestPollTimeout;
using testing::pattern;

// A resource whose last handle goes while the GPU still uses it is destroyed
// only after that work finished (the validation layer would report a use of a
// destroyed object otherwise), and not before a poll sees the work done.
TEST_F(GpuTest, DestructionWaitsForTheWorkThatUsesTheResource) {
  Buffer readback = device_.create_buffer({"readback", 1 << 20, BufferUsage::map_read | BufferUsage::copy_dst});
  {
    Texture texture = device_.create_texture({"t",
                                              {512, 512, 1},
                                              1,
                                              TextureDimension::d2,
                                              TextureFormat::rgba8_unorm,
                                              TextureUsage::copy_src | TextureUsage::render_attachment,
                                              {}});
    CommandEncoder encoder = device_.create_command_encoder();
    encoder.begin_render_pass({"clear", {{texture.create_view(), LoadOp::clear, StoreOp::store, {1, 1, 1, 1}}}})
        .end();
    encoder.copy_texture_to_buffer({texture, 0, {}}, {readback, {0, 2048, 0}}, {512, 512, 1});
    queue_.submit({encoder.finish()});
  }  // every handle of the texture and its view is gone here
  EXPECT_TRUE(device_.poll(PollType::wait, kTestPollTimeout).ok());
  EXPECT_EQ(device_.stats().pending_destructions, 0u);
  const auto bytes = read_buffer(readback, 16);
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(16, 255));
}

// Handles are released on worker threads while the owner thread keeps
// submitting; every resource is still destroyed exactly once, after use.
TEST_F(GpuTest, HandlesMayBeReleasedOnWorkerThreads) {
  const auto data = pattern(256, 9);
  for (int round = 0; round < 4; ++round) {
    std::vector<Buffer> buffers;
    std::vector<Texture> textures;
    for (int i = 0; i < 16; ++i) {
      buffers.push_back(device_.create_buffer({"b", 256, BufferUsage::copy_dst | BufferUsage::copy_src}));
      textures.push_back(device_.create_texture({"t",
                                                 {8, 8, 1},
                                                 1,
                                                 TextureDimension::d2,
                                                 TextureFormat::rgba8_unorm,
                                                 TextureUsage::copy_dst | TextureUsage::texture_binding,
                                                 {}}));
      queue_.write_buffer(buffers.back(), 0, data);
      queue_.write_texture({textures.back(), 0, {}}, data, {0, 32, 8}, {8, 8, 1});
    }
    std::thread worker([b = std::move(buffers), t = std::move(textures)]() mutable {
      b.clear();
      t.clear();
    });
    queue_.submit({});
    worker.join();
    ASSERT_TRUE(device_.poll(PollType::wait, kTestPollTimeout).ok());
  }
  EXPECT_EQ(device_.stats().pending_destructions, 0u);
}

// Device and queue calls from several threads at once: each thread writes,
// copies, submits and maps its own buffers, and reads back its own bytes.
TEST_F(GpuTest, ThreadsShareTheDeviceAndQueue) {
  constexpr int kThreads = 4;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 8; ++round) {
        const auto data = pattern(1024, static_cast<std::uint32_t>(t * 100 + round));
        Buffer source = device_.create_buffer({"s", 1024, BufferUsage::copy_src | BufferUsage::copy_dst});
        Buffer readback = device_.create_buffer({"r", 1024, BufferUsage::map_read | BufferUsage::copy_dst});
        queue_.write_buffer(source, 0, data);
        CommandEncoder encoder = device_.create_command_encoder();
        encoder.copy_buffer_to_buffer(source, 0, readback, 0, 1024);
        queue_.submit({encoder.finish()});
        // The callback may run on another thread's poll: it owns its flag. That
        // thread may have taken the finished work and not yet called back, so
        // this thread's own polls return at once meanwhile: bound the wait by
        // time, not by a count of polls.
        auto done = std::make_shared<std::atomic<bool>>(false);
        readback.map_async(MapMode::read, 0, 1024, [done](MapStatus s) { *done = s == MapStatus::success; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done->load()) {
          if (!device_.poll(PollType::wait, kTestPollTimeout).ok() || std::chrono::steady_clock::now() > deadline) {
            ++mismatches[t];
            return;
          }
          std::this_thread::yield();
        }
        const auto got = readback.get_mapped_range(0, 1024);
        if (!std::equal(got.begin(), got.end(), data.begin(), data.end())) ++mismatches[t];
        readback.unmap();
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST_F(GpuTest, SmallResourcesShareBlocksAndLargeOnesAreDedicated) {
  const auto before = device_.stats();
  {
    std::vector<Buffer> small;
    for (int i = 0; i < 32; ++i) small.push_back(device_.create_buffer({"s", 64 * 1024, BufferUsage::copy_dst}));
    Buffer large = device_.create_buffer({"l", 5 * 1024 * 1024, BufferUsage::copy_dst});
    const auto during = device_.stats();
    // 2 MiB of small buffers fit in one new 4 MiB block.
    EXPECT_LE(during.memory_blocks, before.memory_blocks + 1);
    EXPECT_EQ(during.dedicated_allocations, before.dedicated_allocations + 1);
    EXPECT_GE(during.bytes_in_use, before.bytes_in_use + 7 * 1024 * 1024);
  }
  ASSERT_TRUE(device_.poll().ok());
  const auto after = device_.stats();
  EXPECT_EQ(after.bytes_in_use, before.bytes_in_use);
  EXPECT_EQ(after.dedicated_allocations, before.dedicated_allocations);
}

TEST_F(GpuTest, SamplersAreCreatedAndBadRangesRefused) {
  SamplerDescriptor linear;
  linear.mag_filter = FilterMode::linear;
  linear.min_filter = FilterMode::linear;
  EXPECT_TRUE(device_.create_sampler(linear).is_valid());
  EXPECT_TRUE(device_.create_sampler({}).is_valid());
  SamplerDescriptor bad;
  bad.lod_min_clamp = 4.0f;
  bad.lod_max_clamp = 1.0f;
  EXPECT_FALSE(device_.create_sampler(bad).is_valid());
  expect_one_error(ErrorType::validation, "level-of-detail");
  bad.lod_min_clamp = 0.0f;
  bad.lod_max_clamp = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(device_.create_sampler(bad).is_valid());
  expect_one_error(ErrorType::validation, "level-of-detail");
}

TEST_F(GpuTest, InjectedOutOfMemoryFailsOneCreationOnly) {
  device_.inject_fault(InjectedFault::out_of_memory);
  Buffer failed = device_.create_buffer({"b", 256, BufferUsage::copy_dst});
  EXPECT_FALSE(failed.is_valid());
  expect_one_error(ErrorType::out_of_memory, "Out of Memory");
  // Using the failed handle is refused, not passed to the driver.
  queue_.write_buffer(failed, 0, std::vector<std::uint8_t>(4, 0));
  expect_one_error(ErrorType::validation, "invalid");
  EXPECT_TRUE(device_.create_buffer({"b", 256, BufferUsage::copy_dst}).is_valid());

  device_.inject_fault(InjectedFault::out_of_memory);
  EXPECT_FALSE(device_.create_texture({"t", {4, 4, 1}, 1, TextureDimension::d2, TextureFormat::rgba8_unorm,
                                       TextureUsage::copy_dst, {}})
                   .is_valid());
  expect_one_error(ErrorType::out_of_memory, "Out of Memory");
}

TEST_F(GpuTest, InjectedValidationErrorIsReported) {
  device_.inject_fault(InjectedFault::validation);
  expect_one_error(ErrorType::validation, "injected validation error");
  EXPECT_FALSE(device_.is_lost());
}

// After loss: the callback ran once, work is dropped, pending maps fail with
// device_lost, polls report the loss, and nothing crashes or reports errors.
TEST_F(GpuTest, InjectedDeviceLossStopsEverythingQuietly) {
  Buffer readback = device_.create_buffer({"readback", 256, BufferUsage::map_read | BufferUsage::copy_dst});
  Buffer source = device_.create_buffer({"source", 256, BufferUsage::copy_src | BufferUsage::copy_dst});
  MapStatus status = MapStatus::success;
  readback.map_async(MapMode::read, 0, 256, [&](MapStatus s) { status = s; });

  device_.inject_fault(InjectedFault::device_lost);
  device_.inject_fault(InjectedFault::device_lost);
  const auto losses = take_losses();
  ASSERT_EQ(losses.size(), 1u);
  EXPECT_EQ(losses[0], "injected device loss");
  EXPECT_TRUE(device_.is_lost());

  const Status polled = device_.poll(PollType::wait, kTestPollTimeout);
  ASSERT_FALSE(polled.ok());
  EXPECT_EQ(polled.error().code, ErrorCode::disconnected);
  EXPECT_EQ(status, MapStatus::device_lost);

  queue_.write_buffer(source, 0, std::vector<std::uint8_t>(256, 1));
  CommandEncoder encoder = device_.create_command_encoder();
  encoder.copy_buffer_to_buffer(source, 0, readback, 0, 256);
  const SubmissionIndex before = device_.last_submission();
  queue_.submit({encoder.finish()});
  EXPECT_EQ(device_.last_submission(), before);
  EXPECT_FALSE(device_.create_buffer({"after", 16, BufferUsage::copy_dst}).is_valid());
  readback.map_async(MapMode::read, 0, 256, [&](MapStatus s) { status = s; });
  status = MapStatus::success;
  EXPECT_FALSE(device_.poll().ok());
  EXPECT_EQ(status, MapStatus::device_lost);
  EXPECT_TRUE(take_errors().empty());
}

// A poll with a zero timeout either finds the work done or says it timed out;
// in both cases a later wait completes it and the map succeeds.
TEST_F(GpuTest, PollWaitHonoursItsTimeout) {
  Texture t = device_.create_texture({"t",
                                      {512, 512, 1},
                                      1,
                                      TextureDimension::d2,
                                      TextureFormat::rgba16_float,
                                      TextureUsage::render_attachment | TextureUsage::copy_src,
                                      {}});
  Buffer readback = device_.create_buffer({"r", 512 * 512 * 8, BufferUsage::map_read | BufferUsage::copy_dst});
  CommandEncoder encoder = device_.create_command_encoder();
  for (int i = 0; i < 8; ++i) {
    encoder.begin_render_pass({"c", {{t.create_view(), LoadOp::clear, StoreOp::store, {0.5, 0.5, 0.5, 1}}}}).end();
  }
  encoder.copy_texture_to_buffer({t, 0, {}}, {readback, {0, 512 * 8, 0}}, {512, 512, 1});
  queue_.submit({encoder.finish()});
  MapStatus status = MapStatus::aborted;
  readback.map_async(MapMode::read, 0, 8, [&](MapStatus s) { status = s; });
  const Status quick = device_.poll(PollType::wait, std::chrono::nanoseconds(0));
  if (!quick.ok()) {
    EXPECT_EQ(quick.error().code, ErrorCode::timeout);
    EXPECT_EQ(quick.error().message, "device poll timed out");
  }
  ASSERT_TRUE(device_.poll(PollType::wait, kTestPollTimeout).ok());
  EXPECT_EQ(status, MapStatus::success);
  EXPECT_EQ(device_.completed_submission(), device_.last_submission());
  readback.unmap();
}

}  // namespace
}  // namespace tamsel::gpu
