#pragma once
// Reference-counted handles to GPU resources: buffers, textures, texture views
// and samplers. Copies share one resource. The resource is destroyed once the
// last handle is gone and no submitted work uses it any more (destruction is
// deferred to the device's next poll or submit), so a handle may be released on
// any thread.
//
// A handle whose creation failed is still a handle: it reports !is_valid(), the
// failure went to the device's uncaptured-error callback, and commands that use
// it are refused with a validation error instead of reaching the driver.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "gpu/types.h"

namespace tamsel::gpu {

namespace detail {
struct BufferImpl;
struct TextureImpl;
struct TextureViewImpl;
struct SamplerImpl;
}  // namespace detail

class Buffer {
 public:
  Buffer() = default;
  explicit Buffer(std::shared_ptr<detail::BufferImpl> impl) : impl_(std::move(impl)) {}

  bool is_valid() const;
  std::uint64_t size() const;
  BufferUsage usage() const;
  // A process-unique id, stable for the resource's life (never reused).
  std::uint64_t id() const;

  // Asks for the range to be mapped once the GPU has finished every submitted
  // use of the buffer. `callback` runs inside a later Device::poll (on that
  // thread) with the outcome. The range must lie in the buffer, offset a
  // multiple of 8 and size a multiple of 4, and the buffer must have the
  // matching map usage and not be mapped or pending.
  void map_async(MapMode mode, std::uint64_t offset, std::uint64_t size, std::function<void(MapStatus)> callback);
  // The mapped bytes of a range inside the mapped range; empty when not mapped.
  std::span<const std::uint8_t> get_mapped_range(std::uint64_t offset, std::uint64_t size) const;
  std::span<std::uint8_t> get_mapped_range_mut(std::uint64_t offset, std::uint64_t size);
  // Ends a mapping (or aborts a pending one: its callback sees `aborted`).
  void unmap();

  const std::shared_ptr<detail::BufferImpl>& impl() const { return impl_; }
  friend bool operator==(const Buffer& a, const Buffer& b) { return a.impl_ == b.impl_; }

 private:
  std::shared_ptr<detail::BufferImpl> impl_;
};

class TextureView;

class Texture {
 public:
  Texture() = default;
  explicit Texture(std::shared_ptr<detail::TextureImpl> impl) : impl_(std::move(impl)) {}

  bool is_valid() const;
  std::uint64_t id() const;
  Extent3d size() const;
  TextureFormat format() const;
  TextureUsage usage() const;
  std::uint32_t mip_level_count() const;
  TextureDimension dimension() const;

  TextureView create_view(const TextureViewDescriptor& descriptor = {}) const;

  const std::shared_ptr<detail::TextureImpl>& impl() const { return impl_; }
  friend bool operator==(const Texture& a, const Texture& b) { return a.impl_ == b.impl_; }

 private:
  std::shared_ptr<detail::TextureImpl> impl_;
};

class TextureView {
 public:
  TextureView() = default;
  explicit TextureView(std::shared_ptr<detail::TextureViewImpl> impl) : impl_(std::move(impl)) {}

  bool is_valid() const;
  std::uint64_t id() const;
  TextureFormat format() const;
  Texture texture() const;
  std::uint32_t base_mip_level() const;
  std::uint32_t mip_level_count() const;

  const std::shared_ptr<detail::TextureViewImpl>& impl() const { return impl_; }
  friend bool operator==(const TextureView& a, const TextureView& b) { return a.impl_ == b.impl_; }

 private:
  std::shared_ptr<detail::TextureViewImpl> impl_;
};

class Sampler {
 public:
  Sampler() = default;
  explicit Sampler(std::shared_ptr<detail::SamplerImpl> impl) : impl_(std::move(impl)) {}

  bool is_valid() const;
  std::uint64_t id() const;

  const std::shared_ptr<detail::SamplerImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<detail::SamplerImpl> impl_;
};

}  // namespace tamsel::gpu
