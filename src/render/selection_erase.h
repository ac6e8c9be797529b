#pragma once
// The selection erase: removes the selected part of one 256 x 256 tile slot
// of a tile page (Delete), or the part that is not selected (Delete
// Outside). Partly selected pixels lose the share the selection byte gives;
// the stored pixels are scaled in linear premultiplied colour, as the CPU
// erase does. Pixels past the canvas edge count as not selected.
//
// Uniform slots: each call writes its 32 bytes into slot (uniform slot mod
// 64) through the queue, so that several tiles recorded into one encoder each
// have their own (at most 64 per submission).
//
// UI thread.

#include <cstddef>
#include <cstdint>

#include "gpu/command_encoder.h"
#include "gpu/device.h"
#include "render/render_into_tile.h"

namespace tamsel::render {

// The 32 bytes each call writes (the shader reads them as std140).
struct SelectionEraseUniform {
  float tile_origin[2] = {0, 0};  // (column x 256 / W, row x 256 / H)
  float tile_extent[2] = {0, 0};  // (256 / W, 256 / H)
  float outside = 0;              // 1 removes what is not selected
  std::uint32_t zero[3] = {0, 0, 0};
};
static_assert(sizeof(SelectionEraseUniform) == 32);

// The uniform of a canvas tile (pure); the canvas width and height must not be 0.
SelectionEraseUniform selection_erase_uniform(std::uint64_t tile_index, std::uint32_t canvas_width,
                                              std::uint32_t canvas_height, bool outside);

// The layout (0 the R8 canvas-sized selection, 1 the uniform with a dynamic
// offset), the 64 uniform slots and the pipeline (sRGB page view, erase blend).
struct SelectionEraseResources {
  gpu::BindGroupLayout layout;
  gpu::Buffer uniforms;  // 64 slots of 256 bytes
  gpu::RenderPipeline pipeline;
};
SelectionEraseResources create_selection_erase_resources(gpu::Device& device);
gpu::BindGroup create_selection_erase_group(gpu::Device& device, const SelectionEraseResources& resources,
                                            const gpu::TextureView& selection);

// Records one pass over the target's slot (its sRGB page view).
void record_selection_erase(gpu::Queue& queue, const SelectionEraseResources& resources,
                            const gpu::BindGroup& group, std::uint32_t canvas_width, std::uint32_t canvas_height,
                            gpu::CommandEncoder& encoder, const TileRenderTarget& target, bool outside,
                            std::size_t uniform_slot);

}  // namespace tamsel::render
