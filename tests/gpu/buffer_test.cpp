#include "gpu_test_support.h"

namespace tamsel::gpu {
namespace {

using testing::GpuTest;
using testing::kTestPollTimeout;
using testing::pattern;

TEST_F(GpuTest, QueueWriteThenCopyReadsBackTheSameBytes) {
  const auto data = pattern(4096, 1);
  Buffer source = device_.create_buffer({"source", 4096, BufferUsage::copy_src | BufferUsage::copy_dst});
  Buffer readback = device_.create_buffer({"readback", 4096, BufferUsage::map_read | BufferUsage::copy_dst});
  ASSERT_TRUE(source.is_valid());
  ASSERT_TRUE(readback.is_valid());
  queue_.write_buffer(source, 0, data);
  CommandEncoder encoder = device_.create_command_encoder();
  encoder.copy_buffer_to_buffer(source, 0, readback, 0, 4096);
  queue_.submit({encoder.finish()});
  EXPECT_EQ(read_buffer(readback, 4096), data);
}

// Queue writes land before the commands of the next submission, even when
// those commands were recorded before the write (the tile-slot rules rely on
// this order).
TEST_F(GpuTest, QueueWriteLandsBeforeCommandsRecordedEarlier) {
  Buffer source = device_.create_buffer({"source", 16, BufferUsage::copy_src | BufferUsage::copy_dst});
  Buffer readback = device_.create_buffer({"readback", 16, BufferUsage::map_read | BufferUsage::copy_dst});
  queue_.write_buffer(source, 0, std::vector<std::uint8_t>(16, 1));
  queue_.submit({});
  CommandEncoder encoder = device_.create_command_encoder();
  encoder.copy_buffer_to_buffer(source, 0, readback, 0, 16);
  CommandBuffer commands = encoder.finish();
  queue_.write_buffer(source, 0, std::vector<std::uint8_t>(16, 2));
  queue_.submit({commands});
  EXPECT_EQ(read_buffer(readback, 16), std::vector<std::uint8_t>(16, 2));
}

// Writes larger than a staging chunk and many writes spanning chunks all land.
TEST_F(GpuTest, StagingRingCarriesLargeAndManyWrites) {
  constexpr std::uint64_t kSize = 3 * 1024 * 1024;
  const auto data = pattern(kSize, 7);
  Buffer target = device_.create_buffer({"target", kSize, BufferUsage::copy_src | BufferUsage::copy_dst});
  Buffer readback = device_.create_buffer({"readback", kSize, BufferUsage::map_read | BufferUsage::copy_dst});
  // One write of 2 MiB (above a chunk), then 1 MiB in 4 KiB pieces.
  queue_.write_buffer(target, 0, std::span(data).first(2 * 1024 * 1024));
  for (std::uint64_t at = 2 * 1024 * 1024; at < kSize; at += 4096) {
    queue_.write_buffer(target, at, std::span(data).subspan(at, 4096));
  }
  CommandEncoder encoder = device_.create_command_encoder();
  encoder.copy_buffer_to_buffer(target, 0, readback, 0, kSize);
  queue_.submit({encoder.finish()});
  EXPECT_EQ(read_buffer(readback, kSize), data);
  // Finished chunks are kept for reuse, up to one page of tiles (16 MiB).
  EXPECT_LE(device_.stats().staging_chunks, 16u);
}

TEST_F(GpuTest, RefusedBufferOperationsReportValidationErrors) {
  Buffer copy_only = device_.create_buffer({"copy", 64, BufferUsage::copy_src | BufferUsage::copy_dst});
  Buffer no_dst = device_.create_buffer({"no-dst", 64, BufferUsage::copy_src});
  struct Case {
    const char* name;
    std::function<void()> act;
    const char* message;
  };
  const std::vector<std::uint8_t> eight(8, 0);
  const std::vector<Case> cases = {
      {"misaligned offset", [&] { queue_.write_buffer(copy_only, 2, eight); }, "multiples of 4"},
      {"past the end", [&] { queue_.write_buffer(copy_only, 60, eight); }, "outside the buffer"},
      {"no copy_dst", [&] { queue_.write_buffer(no_dst, 0, eight); }, "lacks copy_dst"},
      {"map and copy_src", [&] {
         (void)device_.create_buffer({"bad", 64, BufferUsage::map_read | BufferUsage::copy_src});
       }, "map_read goes only with copy_dst"},
      {"empty usage", [&] { (void)device_.create_buffer({"bad", 64, BufferUsage::none}); }, "usage is empty"},
      {"too large", [&] {
         (void)device_.create_buffer({"bad", device_.limits().max_buffer_size + 1, BufferUsage::copy_dst});
       }, "above the device limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    expect_one_error(ErrorType::validation, c.message);
  }
}

TEST_F(GpuTest, MapRequestsAreCheckedAndReportedThroughTheCallback) {
  Buffer readable = device_.create_buffer({"readable", 64, BufferUsage::map_read | BufferUsage::copy_dst});
  Buffer plain = device_.create_buffer({"plain", 64, BufferUsage::copy_dst});
  struct Case {
    const char* name;
    Buffer* buffer;
    MapMode mode;
    std::uint64_t offset;
    std::uint64_t size;
    const char* message;
  };
  const Case cases[] = {
      {"no map usage", &plain, MapMode::read, 0, 64, "lacks map_read"},
      {"wrong mode", &readable, MapMode::write, 0, 64, "lacks map_write"},
      {"offset not a multiple of 8", &readable, MapMode::read, 4, 8, "multiple of 8"},
      {"range past the end", &readable, MapMode::read, 56, 16, "outside the buffer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapStatus status = MapStatus::success;
    c.buffer->map_async(c.mode, c.offset, c.size, [&](MapStatus s) { status = s; });
    ASSERT_TRUE(device_.poll().ok());
    EXPECT_EQ(status, MapStatus::validation_error);
    expect_one_error(ErrorType::validation, c.message);
  }

  // A second map while the first is pending is refused; unmapping aborts the first.
  MapStatus first = MapStatus::success;
  MapStatus second = MapStatus::success;
  readable.map_async(MapMode::read, 0, 64, [&](MapStatus s) { first = s; });
  readable.map_async(MapMode::read, 0, 64, [&](MapStatus s) { second = s; });
  readable.unmap();
  ASSERT_TRUE(device_.poll().ok());
  EXPECT_EQ(first, MapStatus::aborted);
  EXPECT_EQ(second, MapStatus::validation_error);
  expect_one_error(ErrorType::validation, "already mapped or pending");
  EXPECT_TRUE(readable.get_mapped_range(0, 64).empty());
}

// The host owns a mapped buffer: a submission using it is refused whole, and
// so is a queue write into it.
TEST_F(GpuTest, SubmissionUsingAMappedBufferIsRefused) {
  Buffer source = device_.create_buffer({"source", 64, BufferUsage::copy_src | BufferUsage::copy_dst});
  Buffer readback = device_.create_buffer({"readback", 64, BufferUsage::map_read | BufferUsage::copy_dst});
  MapStatus status = MapStatus::aborted;
  readback.map_async(MapMode::read, 0, 64, [&](MapStatus s) { status = s; });
  ASSERT_TRUE(device_.poll(PollType::wait, kTestPollTimeout).ok());
  ASSERT_EQ(status, MapStatus::success);
  CommandEncoder encoder = device_.create_command_encoder();
  encoder.copy_buffer_to_buffer(source, 0, readback, 0, 64);
  const SubmissionIndex before = device_.last_submission();
  queue_.submit({encoder.finish()});
  EXPECT_EQ(device_.last_submission(), before);
  expect_one_error(ErrorType::validation, "mapped");
  queue_.write_buffer(readback, 0, std::vector<std::uint8_t>(4, 0));
  expect_one_error(ErrorType::validation, "write_buffer: the buffer is mapped");
  readback.unmap();
}

TEST_F(GpuTest, BufferCopiesRefuseBadRangesAndPoisonTheEncoder) {
  Buffer a = device_.create_buffer({"a", 256, BufferUsage::copy_src | BufferUsage::copy_dst});
  Buffer b = device_.create_buffer({"b", 256, BufferUsage::copy_dst});
  struct Case {
    const char* name;
    std::function<void(CommandEncoder&)> record;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"past the end", [&](CommandEncoder& e) { e.copy_buffer_to_buffer(a, 128, b, 0, 256); }, "outside a buffer"},
      {"misaligned", [&](CommandEncoder& e) { e.copy_buffer_to_buffer(a, 2, b, 0, 8); }, "multiples of 4"},
      {"no copy_src", [&](CommandEncoder& e) { e.copy_buffer_to_buffer(b, 0, a, 0, 8); }, "lacks copy_src"},
      {"same buffer", [&](CommandEncoder& e) { e.copy_buffer_to_buffer(a, 0, a, 128, 8); }, "same buffer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandEncoder encoder = device_.create_command_encoder();
    c.record(encoder);
    expect_one_error(ErrorType::validation, c.message);
    EXPECT_FALSE(encoder.is_valid());
    // Later commands of a poisoned encoder add no further reports; the submit does.
    encoder.copy_buffer_to_buffer(a, 0, b, 0, 8);
    const SubmissionIndex before = device_.last_submission();
    queue_.submit({encoder.finish()});
    EXPECT_EQ(device_.last_submission(), before);
    expect_one_error(ErrorType::validation, "invalid command buffer");
  }
}

}  // namespace
}  // namespace tamsel::gpu
