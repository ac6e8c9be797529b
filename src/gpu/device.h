#pragma once
// The logical GPU device and its queue.
//
// Errors follow one path: a failed creation, a refused command or a message of
// the validation layer is reported to the uncaptured-error callback (the handle
// returned is then invalid); a lost device is reported once to the device-lost
// callback. Both callbacks may run on any thread and must only record what
// they get. After loss every operation is a no-op, maps fail with
// `device_lost` and `poll` returns an error.
//
// Thread use: every member of Device and Queue may be called from any thread.
// Map callbacks run inside `poll`, on the thread that polls.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "common/result.h"
#include "gpu/command_encoder.h"
#include "gpu/instance.h"
#include "gpu/pipeline.h"
#include "gpu/resources.h"
#include "gpu/types.h"

namespace tamsel::gpu {

namespace detail {
struct DeviceCore;
struct DeviceOwner;
}  // namespace detail

using UncapturedErrorCallback = std::function<void(ErrorType type, const std::string& message)>;
using DeviceLostCallback = std::function<void(DeviceLostReason reason, const std::string& message)>;

struct DeviceDescriptor {
  std::string label;
  // Bytes of immediate data (push constants) pipelines may use; the adapter
  // must offer at least this many.
  std::uint32_t required_immediate_size = 128;
  UncapturedErrorCallback uncaptured_error_callback;
  DeviceLostCallback device_lost_callback;
};

// The index of a submission; the device has finished it once
// Device::completed_submission() reaches it.
using SubmissionIndex = std::uint64_t;

inline constexpr std::chrono::milliseconds kDefaultPollTimeout{10'000};

// How long the tile store's waits for the device may take before they count
// as a failed poll: kDefaultPollTimeout unless raised (the tests raise it, since
// a software device on a small loaded machine can take longer). Any thread.
std::chrono::nanoseconds tile_wait_limit();
void set_tile_wait_limit(std::chrono::nanoseconds limit);

enum class PollType : std::uint8_t {
  poll,  // handle what has finished, do not wait
  wait,  // wait (up to the timeout) until every submitted piece of work finished
};

class Queue {
 public:
  Queue() = default;
  explicit Queue(std::shared_ptr<detail::DeviceOwner> owner) : owner_(std::move(owner)) {}

  // Runs the command buffers in order, after every queue write made before
  // this call. A refused buffer (invalid, or using an invalid, mapped or
  // destroyed resource) refuses the whole submission with a validation error.
  SubmissionIndex submit(std::span<const CommandBuffer> buffers);
  SubmissionIndex submit(std::initializer_list<CommandBuffer> buffers) {
    return submit(std::span<const CommandBuffer>(buffers.begin(), buffers.size()));
  }

  // Queue writes: the bytes are copied at once into the staging ring and land
  // in the resource before the commands of the next submission.
  // Buffer writes need copy_dst usage, offset and size multiples of 4.
  void write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data);
  // Texture writes need copy_dst usage; `layout.bytes_per_row` has no
  // alignment rule here but must hold a whole row.
  void write_texture(const TexelCopyTextureInfo& destination, std::span<const std::uint8_t> data,
                     const TexelCopyBufferLayout& layout, const Extent3d& size);

 private:
  std::shared_ptr<detail::DeviceOwner> owner_;
};

class Device {
 public:
  Device() = default;
  explicit Device(std::shared_ptr<detail::DeviceOwner> owner) : owner_(std::move(owner)) {}

  bool is_valid() const { return owner_ != nullptr; }
  Queue queue() const { return Queue(owner_); }
  const Limits& limits() const;
  const AdapterInfo& adapter_info() const;
  // Surface textures may be viewed in the formats listed in a surface
  // configuration's `view_formats` (else such a configuration is refused).
  bool surface_view_formats_supported() const;

  Buffer create_buffer(const BufferDescriptor& descriptor);
  Texture create_texture(const TextureDescriptor& descriptor);
  Sampler create_sampler(const SamplerDescriptor& descriptor);
  CommandEncoder create_command_encoder(const std::string& label = {});

  // SPIR-V words, e.g. from a tamsel_add_shaders include.
  ShaderModule create_shader_module(const std::string& label, std::span<const std::uint32_t> spirv);
  BindGroupLayout create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor);
  BindGroup create_bind_group(const BindGroupDescriptor& descriptor);
  PipelineLayout create_pipeline_layout(const PipelineLayoutDescriptor& descriptor);
  RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& descriptor);

  // Handles finished work: releases what it held, destroys resources whose
  // last handle is gone, and runs the callbacks of completed maps. With
  // PollType::wait it first waits for all submitted work, at most `timeout`;
  // ErrorCode::timeout when that passes, ErrorCode::disconnected when the
  // device is lost.
  Status poll(PollType type = PollType::poll, std::chrono::nanoseconds timeout = kDefaultPollTimeout);

  SubmissionIndex last_submission() const;
  SubmissionIndex completed_submission() const;
  bool is_lost() const;

  // Replaces the callbacks (null removes one).
  void set_uncaptured_error_callback(UncapturedErrorCallback callback);
  void set_device_lost_callback(DeviceLostCallback callback);

  // Test hook: makes the device behave as if the fault happened (see
  // InjectedFault).
  void inject_fault(InjectedFault fault);

  // Counters for tests and diagnostics.
  struct Stats {
    std::size_t memory_blocks = 0;
    std::size_t dedicated_allocations = 0;
    std::uint64_t bytes_in_use = 0;
    std::size_t pending_destructions = 0;
    std::size_t staging_chunks = 0;
  };
  Stats stats() const;

  const std::shared_ptr<detail::DeviceOwner>& owner() const { return owner_; }

 private:
  std::shared_ptr<detail::DeviceOwner> owner_;
};

}  // namespace tamsel::gpu
