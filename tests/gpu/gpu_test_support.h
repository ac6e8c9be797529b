#pragma once
// A device on the machine's Vulkan adapter (lavapipe in CI) with the validation
// layer on. Every uncaptured error and every validation message is recorded;
// a test that expects some takes them with `take_errors`, and whatever is left
// at the end fails the test.

#include <dlfcn.h>
#include <link.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "gpu/device.h"
#include "gpu/instance.h"

namespace tamsel::gpu::testing {

// A software device on a busy two-core machine, with sanitizers, can take far
// longer than the program's own wait limit; tests wait for their results this
// long before calling it a hang.
inline constexpr std::chrono::seconds kTestPollTimeout{180};

// The Vulkan loader unloads the driver and layers when the last instance goes,
// and a leak inside them is then reported from an "unknown module" that no
// suppression can name. Keeping them loaded keeps their leaks attributable to
// them (tests/lsan.supp), and ours visible.
inline void pin_vulkan_driver_libraries() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        const auto slash = name.rfind('/');
        const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
        if (base.starts_with("libvulkan_") || base.starts_with("libVkLayer_")) {
          static_cast<std::vector<std::string>*>(out)->push_back(name);
        }
        return 0;
      },
      &names);
  for (const auto& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

struct RecordedError {
  ErrorType type;
  std::string message;
};

class GpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_tile_wait_limit(kTestPollTimeout);
    InstanceDescriptor descriptor;
    descriptor.validation = true;
    descriptor.extensions = instance_extensions();
    auto instance = Instance::create(descriptor);
    ASSERT_TRUE(instance.ok()) << instance.error().message;
    instance_ = *instance;
    pin_vulkan_driver_libraries();
    auto adapter = instance_.request_adapter({});
    ASSERT_TRUE(adapter.ok()) << adapter.error().message;
    adapter_ = *adapter;
    DeviceDescriptor device_descriptor;
    device_descriptor.uncaptured_error_callback = [this](ErrorType type, const std::string& message) {
      std::lock_guard lock(mutex_);
      errors_.push_back({type, message});
    };
    device_descriptor.device_lost_callback = [this](DeviceLostReason, const std::string& message) {
      std::lock_guard lock(mutex_);
      losses_.push_back(message);
    };
    auto device = adapter_.request_device(device_descriptor);
    ASSERT_TRUE(device.ok()) << device.error().message;
    device_ = *device;
    queue_ = device_.queue();
  }

  void TearDown() override {
    if (device_.is_valid() && !device_.is_lost()) {
      EXPECT_TRUE(device_.poll(PollType::wait, kTestPollTimeout).ok());
    }
    queue_ = Queue();
    device_ = Device();
    adapter_ = Adapter();
    for (const auto& e : take_errors()) {
      ADD_FAILURE() << "uncaptured " << error_type_name(e.type) << " error: " << e.message;
    }
    for (const auto& m : instance_.take_unclaimed_messages()) ADD_FAILURE() << "Vulkan message: " << m;
    instance_ = Instance();
  }

  // Extra instance extensions (a window system's, for surface tests).
  virtual std::vector<std::string> instance_extensions() { return {}; }

  std::vector<RecordedError> take_errors() {
    std::lock_guard lock(mutex_);
    return std::exchange(errors_, {});
  }
  std::vector<std::string> take_losses() {
    std::lock_guard lock(mutex_);
    return std::exchange(losses_, {});
  }

  // Expects exactly one recorded error of `type` whose text contains `part`.
  void expect_one_error(ErrorType type, const std::string& part) {
    const auto errors = take_errors();
    ASSERT_EQ(errors.size(), 1u) << "expected one error containing \"" << part << "\"";
    EXPECT_EQ(errors[0].type, type) << errors[0].message;
    EXPECT_NE(errors[0].message.find(part), std::string::npos) << errors[0].message;
  }

  // Reads a region of one mip level back through a mappable buffer.
  std::vector<std::uint8_t> read_texture(const Texture& texture, std::uint32_t mip, Extent3d size,
                                         Origin3d origin = {}) {
    const std::uint32_t texel = bytes_per_texel(texture.format());
    const std::uint32_t row = size.width * texel;
    const std::uint32_t stride = (row + kCopyBytesPerRowAlignment - 1) / kCopyBytesPerRowAlignment *
                                 kCopyBytesPerRowAlignment;
    const std::uint64_t bytes = std::uint64_t{stride} * size.height * size.depth_or_array_layers;
    Buffer readback = device_.create_buffer({"readback", bytes, BufferUsage::map_read | BufferUsage::copy_dst});
    CommandEncoder encoder = device_.create_command_encoder("readback");
    encoder.copy_texture_to_buffer({texture, mip, origin}, {readback, {0, stride, size.height}}, size);
    queue_.submit({encoder.finish()});
    return read_buffer(readback, bytes, row, stride);
  }

  // Maps a map_read buffer, waits, and returns its bytes (rows of `row`
  // bytes out of every `stride`, or everything when row is 0).
  std::vector<std::uint8_t> read_buffer(Buffer& buffer, std::uint64_t bytes, std::uint32_t row = 0,
                                        std::uint32_t stride = 0) {
    MapStatus status = MapStatus::aborted;
    bool called = false;
    buffer.map_async(MapMode::read, 0, bytes, [&](MapStatus s) {
      status = s;
      called = true;
    });
    const Status polled = device_.poll(PollType::wait, kTestPollTimeout);
    EXPECT_TRUE(polled.ok()) << (polled.ok() ? "" : polled.error().message);
    EXPECT_TRUE(called);
    EXPECT_EQ(status, MapStatus::success);
    std::vector<std::uint8_t> out;
    auto mapped = buffer.get_mapped_range(0, bytes);
    if (mapped.size() != bytes) return out;
    if (row == 0) {
      out.assign(mapped.begin(), mapped.end());
    } else {
      for (std::uint64_t at = 0; at + row <= bytes; at += stride) {
        out.insert(out.end(), mapped.begin() + static_cast<std::ptrdiff_t>(at),
                   mapped.begin() + static_cast<std::ptrdiff_t>(at + row));
      }
    }
    buffer.unmap();
    return out;
  }

  Instance instance_;
  Adapter adapter_;
  Device device_;
  Queue queue_;

 private:
  std::mutex mutex_;
  std::vector<RecordedError> errors_;
  std::vector<std::string> losses_;
};

inline std::vector<std::uint8_t> pattern(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> out(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return out;
}

}  // namespace tamsel::gpu::testing
