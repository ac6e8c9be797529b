#pragma once
// Render into tile: the one step that writes a canvas-space GPU source (a
// committed stroke, a fill, a paste...) into one 256x256 tile slot of a tile
// page. The caller made the tile resident for writing (GpuTileDevice::
// ensure_tile_resident_for_write, which pins the slot and marks the tile
// GPU-newer) and records the copy and the draw here; it finishes and submits
// the encoder, then releases the pins.
//
// Mode 0 blends the source over a copy of the slot's old pixels with the
// blend code, opacity, Lock Transparency and the selection; any other mode
// writes the source directly (into the alternative target for layer pixels,
// into the target for a mask). The source is RGBA8 read through a plain
// (unorm) view, colour sRGB-encoded, straight alpha (the live stroke's form);
// stored bytes are decoded with the shared table, as by the CPU reference.
// The selection is one byte per canvas pixel.
//
// Uniform slots: each call writes its 48 bytes into slot (uniform slot mod 64)
// of `tile_composite_uniforms` through the queue, which lands before the next
// submission; a caller that records several tiles into one encoder gives each
// its own slot (at most 64 per submission). `dest_copy_texture` is copied and
// read within the same recorded sequence, one tile after the other.
//
// UI thread.

#include <cstddef>
#include <cstdint>

#include "gpu/command_encoder.h"
#include "gpu/device.h"

namespace tamsel::render {

inline constexpr std::uint64_t kTileCompositeSlotBytes = 256;
inline constexpr std::uint64_t kTileCompositeSlots = 64;

// The 48 bytes each call writes (layout fixed; the shaders read it as std140).
struct TileCompositeUniform {
  float tile_origin[2] = {0, 0};  // (col x 256 / W, row x 256 / H)
  float tile_size[2] = {0, 0};    // (256 / W, 256 / H)
  float selection_clip = 0;       // 1 when asked for and a selection is active
  float opacity = 0;              // clamped to 0..1
  float preserve_transparency = 0;
  std::uint32_t blend_code = 0;   // the stroke blend table's code; 0 normal
  float smudge = 0;               // 1 when the mode is 0 and the Smudge GPU flag is set
  float slot_origin[2] = {0, 0};  // pixels in the page
  float mask_target = 0;          // 1 when the mode is 0 and the target is a mask
};
static_assert(sizeof(TileCompositeUniform) == 48);

// What one call draws.
struct TileRenderTarget {
  gpu::TextureView target;              // the page view drawn into
  gpu::TextureView alternative_target;  // for mode != 0 on layer pixels
  gpu::Texture page_texture;            // the page holding the slot (copy source)
  std::uint32_t slot_x = 0;             // the slot's pixel origin in the page
  std::uint32_t slot_y = 0;
  std::uint64_t tile_index = 0;         // the canvas tile the slot holds
};

struct TileRenderOptions {
  std::uint8_t mode = 0;  // 0 blends with the existing pixels; other values write
  float opacity = 1.0f;
  bool preserve_transparency = false;
  bool selection_clip = false;
  std::uint32_t blend_code = 0;
  std::size_t uniform_slot = 0;  // only the low 6 bits are used
  bool mask_target = false;
};

// What the application state gives every call.
struct TileRenderCanvas {
  std::uint32_t width = 0;  // must not be 0
  std::uint32_t height = 0;
  bool selection_active = false;
  bool smudge_gpu = false;  // the stroke targets hold Smudge results
};

// The shader number of a layer or stroke blend mode (0..30): modes 0..25
// keep their number, 26 (Pass Through) becomes 0, 27..30 become 26..29; a
// value outside 0..30 counts as Normal.
std::uint32_t blend_code_of_mode(std::uint8_t mode);

// The uniform of one call (pure).
TileCompositeUniform tile_composite_uniform(const TileRenderCanvas& canvas, const TileRenderTarget& target,
                                            const TileRenderOptions& options);

// The shared resources: the 64-slot uniform buffer, the destination copy, the
// sRGB decoding table and the three pipelines, on a layout of their own: the
// start-up `tile_draw` bindings (0 source, 1 sampler, 2 uniform with a dynamic
// offset, 3 destination copy, 4 sampler, 5 mask, 6 selection) and 7 the table.
struct TileRenderResources {
  gpu::BindGroupLayout layout;
  gpu::Buffer tile_composite_uniforms;  // 64 slots of 256 bytes
  gpu::Buffer srgb_decode_table;        // 256 floats
  gpu::Texture dest_copy_texture;       // 256 x 256 RGBA8 sRGB
  gpu::TextureView dest_copy_view;    // plain (unorm) view
  gpu::Sampler sampler;                 // nearest; the shaders fetch texels
  gpu::RenderPipeline tile_blend_pipeline;
  gpu::RenderPipeline tile_write_pipeline;
  gpu::RenderPipeline tile_mask_write_pipeline;
};
TileRenderResources create_tile_render_resources(gpu::Device& device);

// A bind group of the layout for a canvas-space source (plain view, straight
// alpha) and the selection (R8, canvas-sized; any texture when none is used).
gpu::BindGroup create_tile_source_group(gpu::Device& device, const TileRenderResources& resources,
                                        const gpu::TextureView& source, const gpu::TextureView& selection);

// Records the destination copy (mode 0) and one scissored pass over the slot.
void render_into_tile(gpu::Queue& queue, const TileRenderResources& resources, const TileRenderCanvas& canvas,
                      gpu::CommandEncoder& encoder, const gpu::BindGroup& bind_group, const TileRenderTarget& target,
                      const TileRenderOptions& options);

}  // namespace tamsel::render
