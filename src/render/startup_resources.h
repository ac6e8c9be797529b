#pragma once
// The render pipelines made once at start-up, with their bind group layouts,
// and the first placement of the canvas in the window.
//
// The table of pipelines (numbers 1 to 22) fixes for each its bindings,
// immediate data size, target format and blend state; the shaders are written
// against it. The display lookup and the canvas samplers come from
// gpu/startup_resources.h.
//
// UI thread, once the device exists.

#include <array>
#include <cstdint>
#include <vector>

#include "gpu/command_encoder.h"
#include "gpu/startup_resources.h"
#include "render/pipelines.h"

namespace tamsel::render {

inline constexpr std::size_t kStartupPipelineCount = 22;

struct StartupLayouts {
  gpu::BindGroupLayout compose;          // 1, 3: 0 T, 1 T, 2 S, 3 U, 4 T, 5 T
  gpu::BindGroupLayout placement;        // 2: 0 T
  gpu::BindGroupLayout filter;           // 4, 5, 6: 0 N, 1 U
  gpu::BindGroupLayout filter_second;    // 7: 0 N, 1 U, 2 N
  gpu::BindGroupLayout stroke_compose;   // 8: 0 T, 1 T, 2 S, 3 Ud >= 64, 4..8 T
  gpu::BindGroupLayout tile_draw;        // 9, 10, 11: 0 T, 1 S, 2 Ud >= 48 (vertex and fragment), 3 T, 4 S, 5 T, 6 T
  gpu::BindGroupLayout overlay;          // 13, 16: 0 T, 1 S, 2 U
  gpu::BindGroupLayout rect;             // 14: 0 T, 1 S, 2 U (vertex and fragment)
  gpu::BindGroupLayout sampled;          // 15, 21: 0 T, 1 S
  gpu::BindGroupLayout layer_transform;  // 17..20: 0 T, 1 T, 2 S, 3 U
  gpu::BindGroupLayout slot;             // 22: 0 T, 1 S, 2 Ud >= 64
};

StartupLayouts create_startup_layouts(gpu::Device& device);

// Immediate data sizes of the table.
inline constexpr std::uint32_t kComposeImmediateSize = 64;
inline constexpr std::uint32_t kTexturedRectImmediateSize = 16;
inline constexpr std::uint32_t kPlacementImmediateSize = 8;  // ivec2 offset

struct StartupPipelines {
  StartupLayouts layouts;
  // Pipeline n of the table is table[n - 1]; 12 is display.canvas.
  std::array<gpu::RenderPipeline, kStartupPipelineCount> table;
  CanvasDisplayPipelines display;
  UniformPipeline uniform;
  UniformPipelineAlt uniform_alt;
  // Renders one canvas mip level from the level above (the `placement`
  // layout: the upper level at binding 0), into RGBA8 sRGB.
  gpu::RenderPipeline mipmap;

  const gpu::RenderPipeline& pipeline(std::size_t number) const { return table.at(number - 1); }
};

struct StartupPipelineInputs {
  gpu::TextureView canvas_view;  // sRGB view of the canvas image (all levels)
  gpu::CanvasSamplers samplers;
  gpu::DisplayLut lut;
};

// Builds every pipeline of the table plus the display, brush-preview and
// stroke-preview pipelines, in the start-up order.
StartupPipelines create_startup_pipelines(PipelineContext& context, const StartupPipelineInputs& inputs);

// The first placement of the canvas in the window.
struct InitialCanvasView {
  // The canvas area: the window less the panels around it (pixels).
  float area_x = 0.0f;
  float area_y = 0.0f;
  float area_width = 1.0f;
  float area_height = 1.0f;
  // The canvas square's side in pixels and its top-left corner in the window.
  float side = 0.0f;
  float square_x = 0.0f;
  float square_y = 0.0f;
  // The area's and the square's size relative to the window (0..1).
  float area_rel_width = 0.0f;
  float area_rel_height = 0.0f;
  float square_rel_width = 0.0f;
  float square_rel_height = 0.0f;
  // The canvas quad: lower left, lower right, upper right, upper left (NDC, y up).
  std::array<QuadVertex, 4> quad{};
};

// For a window of width x height physical pixels (each taken as at least 1)
// and scale factor s (a non-finite or non-positive one counts as 1).
InitialCanvasView initial_canvas_view(std::uint32_t width, std::uint32_t height, double scale);

// The views and bind groups that generate a texture's mip chain: one view per
// level, and group i (for i from 0 to levels - 2) reads level i through
// binding 0 of `layout`, for the pass that writes level i + 1.
struct MipmapViews {
  std::vector<gpu::TextureView> levels;
  std::vector<gpu::BindGroup> groups;
};
MipmapViews build_mipmap_views(gpu::Device& device, const gpu::Texture& texture, std::uint32_t level_count,
                               const gpu::BindGroupLayout& layout);
// Records the passes that rebuild levels from `first_level` + 1 to the last,
// each from the level above, with the start-up `mipmap` pipeline.
void encode_mip_chain(gpu::CommandEncoder& encoder, const gpu::RenderPipeline& pipeline, const MipmapViews& mips,
                      std::uint32_t first_level = 0);

// `count` - 1 byte maps of `length` bytes, every byte 1: the dirty flags of
// mip levels 1 and up, all set so the first frame builds every level.
std::vector<std::vector<std::uint8_t>> new_all_set_byte_maps(std::size_t count, std::size_t length);

// The index buffer of the canvas quad: triangles 0-1-2 and 0-2-3.
inline constexpr std::array<std::uint16_t, 6> kCanvasQuadIndices = {0, 1, 2, 0, 2, 3};

// The canvas image's mip levels when a canvas is made or re-made: at most
// this many, and no more than its longer side has halvings.
inline constexpr std::uint32_t kCanvasMipLevels = 5;

// Everything the canvas renderer needs before the first frame, for the first
// document. The GPU tile store is made beside it (it takes the page budget
// from gpu::cache_page_budget_from_environment, gpu/startup_choices.h).
struct StartupResourceOptions {
  std::uint32_t canvas_width = 2048;
  std::uint32_t canvas_height = 2048;
  std::uint32_t canvas_mip_levels = kCanvasMipLevels;
  // The window's inner size (physical pixels) and scale factor.
  std::uint32_t window_width = 1;
  std::uint32_t window_height = 1;
  double scale = 1.0;
};

struct TileTexture {
  gpu::Texture texture;
  gpu::TextureView view;
};
// A 256 x 256 tile texture in the renderer's tile format (RGBA16F, one
// layer, one mip level) usable as copy source and destination, sampled and
// as a render attachment, with its default view; no label.
TileTexture create_tile_texture(gpu::Device& device);

struct TileTexturePair {
  std::array<TileTexture, 2> target;
};

struct StartupResources {
  gpu::CanvasSamplers samplers;
  gpu::DisplayLut lut;

  // The canvas image: RGBA8 sRGB (viewable as unorm) with its mip chain, one
  // view per level, and 64 dirty flags (all set) for each level from 1 on.
  gpu::Texture canvas;
  gpu::TextureView canvas_view;  // every level
  std::vector<gpu::TextureView> canvas_level_views;
  std::vector<gpu::BindGroup> canvas_mip_groups;  // [i]: reads level i, for level i + 1
  std::vector<std::vector<std::uint8_t>> canvas_level_dirty;

  // 256 x 256 RGBA16F tile textures: one pair, eight pairs, one more pair and
  // a single one.
  TileTexturePair tile_targets;
  std::array<TileTexturePair, 8> scratch_pairs;
  TileTexturePair extra_pair;
  TileTexture single_tile;
  std::array<TileTexture, 2> work;  // 768 x 768 RGBA16F

  // 256 x 256 RGBA8 sRGB: [0] copy only; [1], [2] render targets with a
  // linear view each, cleared at start; [3] copy destination and render
  // target, viewable as linear.
  std::array<gpu::Texture, 4> small_work;
  std::array<gpu::TextureView, 4> small_work_views;         // [1], [2], [3]
  std::array<gpu::TextureView, 4> small_work_linear_views;  // [1], [2], [3]

  // 1024 x 1024: R8 and RGBA8 sRGB, copy destination and sampled.
  gpu::Texture large_r8;
  gpu::TextureView large_r8_view;
  gpu::Texture large_rgba;
  gpu::TextureView large_rgba_view;

  // One byte per canvas pixel (the selection's mask).
  gpu::Texture canvas_mask;
  gpu::TextureView canvas_mask_view;

  std::array<gpu::Buffer, 2> quad_vertices;  // 64 bytes each: the canvas quad
  gpu::Buffer quad_indices;                  // 0, 1, 2, 0, 2, 3 (16-bit)
  gpu::Buffer constants;                     // 32 bytes: 0, 1, 0, 0, 0, 1, 0, 0
  std::array<gpu::Buffer, 2> uniforms_48;
  std::array<gpu::Buffer, 4> uniforms_32;
  gpu::Buffer uniform_16;                    // the other 16-byte one is the lookup's parameters
  gpu::Buffer uniform_112;
  std::array<gpu::Buffer, 2> dynamic_uniforms;  // 16384 bytes, pipelines 8 and 9
  gpu::Buffer uniform_64;

  StartupPipelines pipelines;
  gpu::Buffer overlay_uniform;     // 16 bytes, pipeline 13's group
  gpu::BindGroup overlay_group;    // pipeline 13: canvas mask, linear sampler, overlay_uniform
  gpu::BindGroup brush_preview_group;  // create_uniform_pipeline's layout

  InitialCanvasView view;
};

// Creates them all and submits the two clears and the uploads (the lookup,
// the quad, its indices and the constants).
StartupResources create_startup_resources(PipelineContext& context, const StartupResourceOptions& options);

// Whether a width x height canvas fits one image of a device whose 2-D
// images are at most `max_side` pixels on a side.
bool canvas_image_fits(std::uint32_t width, std::uint32_t height, std::uint32_t max_side);
// Whether the canvas image has exactly the size of a width x height canvas
// (a zero side counted as 1).
bool canvas_image_matches(const StartupResources& resources, std::uint32_t width, std::uint32_t height);
// Re-creates the canvas image at width x height (each side at least 1) and
// everything sized or bound with it: its level views, mip groups and level
// dirty maps (every flag set), the canvas mask, and the display, selection
// overlay and brush preview groups. The pipelines, tile targets and buffers
// stay. The old image is released once the GPU no longer uses it. Its
// contents are undefined until the next full render.
void resize_canvas_image(gpu::Device& device, StartupResources& resources, std::uint32_t width,
                         std::uint32_t height, std::uint32_t mip_levels = kCanvasMipLevels);

}  // namespace tamsel::render
