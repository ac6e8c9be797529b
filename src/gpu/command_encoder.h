#pragma once
// Recording of GPU work: copies and render passes go into a CommandEncoder,
// `finish` turns it into a CommandBuffer, and Queue::submit runs it. Memory
// barriers and image layouts are handled by the layer; callers only order
// their commands.
//
// Thread use: one encoder is used by one thread at a time; different encoders
// may be recorded on different threads. A command the layer refuses (bad
// range, missing usage, invalid resource) reports a validation error through
// the device callback and makes the encoder invalid: its command buffer is
// refused at submit, and nothing of it runs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpu/pipeline.h"
#include "gpu/resources.h"
#include "gpu/types.h"

namespace tamsel::gpu {

namespace detail {
struct CommandEncoderImpl;
}  // namespace detail

struct TexelCopyBufferInfo {
  Buffer buffer;
  TexelCopyBufferLayout layout;
};

struct TexelCopyTextureInfo {
  Texture texture;
  std::uint32_t mip_level = 0;
  Origin3d origin;
};

struct RenderPassColorAttachment {
  TextureView view;
  LoadOp load_op = LoadOp::clear;
  StoreOp store_op = StoreOp::store;
  Color clear_value;
};

struct RenderPassDescriptor {
  std::string label;
  std::vector<RenderPassColorAttachment> color_attachments;
};

class CommandBuffer {
 public:
  CommandBuffer() = default;
  explicit CommandBuffer(std::shared_ptr<detail::CommandEncoderImpl> impl) : impl_(std::move(impl)) {}
  bool is_valid() const;
  const std::shared_ptr<detail::CommandEncoderImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<detail::CommandEncoderImpl> impl_;
};

class RenderPassEncoder;

class CommandEncoder {
 public:
  CommandEncoder() = default;
  explicit CommandEncoder(std::shared_ptr<detail::CommandEncoderImpl> impl) : impl_(std::move(impl)) {}

  bool is_valid() const;

  void copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset, const Buffer& destination,
                             std::uint64_t destination_offset, std::uint64_t size);
  void copy_buffer_to_texture(const TexelCopyBufferInfo& source, const TexelCopyTextureInfo& destination,
                              const Extent3d& size);
  void copy_texture_to_buffer(const TexelCopyTextureInfo& source, const TexelCopyBufferInfo& destination,
                              const Extent3d& size);
  void copy_texture_to_texture(const TexelCopyTextureInfo& source, const TexelCopyTextureInfo& destination,
                               const Extent3d& size);

  // Starts a render pass; the encoder takes no other command until the pass
  // ends. The pass's commands are checked as they come and recorded at
  // `end`, after the layout transitions the pass needs.
  RenderPassEncoder begin_render_pass(const RenderPassDescriptor& descriptor);

  CommandBuffer finish();

  const std::shared_ptr<detail::CommandEncoderImpl>& impl() const { return impl_; }

 private:
  std::shared_ptr<detail::CommandEncoderImpl> impl_;
};

class RenderPassEncoder {
 public:
  RenderPassEncoder() = default;
  explicit RenderPassEncoder(std::shared_ptr<detail::CommandEncoderImpl> impl) : impl_(std::move(impl)) {}

  void set_pipeline(const RenderPipeline& pipeline);
  // `dynamic_offsets` holds one offset per dynamic-offset entry of the group,
  // in binding order; each a multiple of the device's uniform alignment.
  void set_bind_group(std::uint32_t index, const BindGroup& group, std::span<const std::uint32_t> dynamic_offsets = {});
  // Immediate data (push constants) from `offset`; multiples of 4, within
  // the pipeline layout's immediate size at the next draw.
  void set_immediates(std::uint32_t offset, std::span<const std::uint8_t> data);
  void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset = 0, std::uint64_t size = 0);
  void set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset = 0, std::uint64_t size = 0);
  // Framebuffer pixels, y down; NDC y points up as in the renderer's maths.
  void set_viewport(float x, float y, float width, float height, float min_depth = 0.0f, float max_depth = 1.0f);
  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
  void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1, std::uint32_t first_vertex = 0,
            std::uint32_t first_instance = 0);
  void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1, std::uint32_t first_index = 0,
                    std::int32_t base_vertex = 0, std::uint32_t first_instance = 0);
  // Records the pass into its encoder; the encoder takes commands again.
  void end();

 private:
  std::shared_ptr<detail::CommandEncoderImpl> impl_;
};

}  // namespace tamsel::gpu
