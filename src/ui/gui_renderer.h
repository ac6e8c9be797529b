#pragma once
// Draws the toolkit's FrameOutput with the GPU layer: a pipeline on the
// attachment's format, one texture per store texture (and the font atlas), and
// this frame's vertices and indices in two growing buffers.
//
// Per frame, on the thread that owns the device's queue use:
//   renderer.update_textures(output.textures);   // uploads and releases
//   renderer.prepare(output.draw);                // queue-writes vertices and indices
//   ... begin the frame's render pass on a view of `target_format` ...
//   renderer.record(pass, width_px, height_px);
// A frame that reuses the previous UI output skips both calls and records again.
//
// Colours: vertices and textures are straight-alpha sRGB. On a UNORM target
// (recommended: the sRGB surface texture's linear twin view) blending is done on
// the encoded values, matching the toolkit exactly; on an sRGB target the
// colour is decoded first (opaque colours exact, translucent edges blended in
// linear light).

#include <cstdint>
#include <unordered_map>

#include "gpu/device.h"
#include "ui/context.h"
#include "ui/texture_store.h"

namespace tamsel::ui {

class GuiRenderer {
 public:
  GuiRenderer(gpu::Device device, gpu::TextureFormat target_format);

  bool is_valid() const { return pipeline_.is_valid(); }
  void update_textures(const TexturesDelta& delta);
  void prepare(const DrawData& draw);
  void record(gpu::RenderPassEncoder& pass, std::uint32_t width_px, std::uint32_t height_px) const;

  std::size_t texture_count() const { return textures_.size(); }

 private:
  struct GpuTexture {
    gpu::Texture texture;
    gpu::BindGroup bind_group;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TextureOptions options;
  };
  struct PreparedCommand {
    Rect clip;
    TextureId texture = 0;
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;
    std::int32_t base_vertex = 0;
  };

  void ensure_buffer(gpu::Buffer& buffer, std::uint64_t bytes, gpu::BufferUsage usage, const char* label);

  gpu::Device device_;
  gpu::Queue queue_;
  gpu::TextureFormat target_format_;
  gpu::BindGroupLayout bind_layout_;
  gpu::RenderPipeline pipeline_;
  gpu::Sampler linear_sampler_;
  gpu::Sampler nearest_sampler_;
  gpu::Buffer vertex_buffer_;
  gpu::Buffer index_buffer_;
  std::unordered_map<TextureId, GpuTexture> textures_;
  std::vector<PreparedCommand> commands_;
  Vec2 display_size_;
  float pixels_per_point_ = 1.0f;
};

}  // namespace tamsel::ui
