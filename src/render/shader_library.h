#pragma once
// The renderer's shaders, compiled from src/render/shaders at build time and
// kept in the program as SPIR-V. Every module has the entry point "main"
// (the stage is the module's own); pipelines pick a vertex and a fragment
// module.
//
// Any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/device.h"

namespace tamsel::render {

enum class ShaderId : std::uint8_t {
  // Vertex stages.
  fullscreen_vert,  // one triangle over the target from the vertex index
  quad_vert,        // QuadVertex buffer
  rect_vert,        // a rectangle from the uniform at binding 2
  // Fragment stages.
  compose_frag,
  compose_isolated_frag,
  compose_stroke_frag,
  placement_frag,
  blur_frag,
  motion_frag,
  median_frag,
  sharpen_frag,
  tile_draw_frag,
  tile_erase_frag,
  canvas_display_frag,
  background_frag,
  selection_overlay_frag,
  canvas_erase_frag,
  textured_rect_frag,
  transform_commit_frag,
  layer_materialize_frag,
  layer_resample_frag,
  layer_merge_frag,
  max_stamp_frag,
  slot_copy_frag,
  brush_preview_frag,
  stroke_preview_frag,
  mip_downsample_frag,
  tile_commit_blend_frag,      // render into tile: blend over the slot
  tile_commit_write_frag,      // render into tile: write layer pixels
  tile_commit_mask_write_frag, // render into tile: write a mask
  compose_adjustment_frag,
  compose_stroke_canvas_frag,  // the stroke draw of a dirty tile straight into the canvas
  transform_resample_frag,     // a Transform's floating pixels through its placement
  transform_compose_frag,      // a Transform's preview: the resampled pixels over the layer
  selection_erase_frag,        // removes the selected (or unselected) part of a tile slot
};

inline constexpr std::size_t kShaderCount = static_cast<std::size_t>(ShaderId::selection_erase_frag) + 1;

// The SPIR-V words of a shader.
std::span<const std::uint32_t> shader_spirv(ShaderId id);
// Its name for labels, e.g. "compose.frag".
const char* shader_name(ShaderId id);

// A module of the shader (invalid, with a device error report, if refused).
gpu::ShaderModule create_shader_module(gpu::Device& device, ShaderId id);

// Stored texts: an 8-byte seed (little-endian) followed by the text XORed
// with a keystream the seed generates, eight bytes per step. The shaders
// themselves are kept as SPIR-V; this serves texts kept in the program that
// should not read as plain strings in the binary.
//
// The restored bytes as UTF-8 text, each invalid sequence replaced by U+FFFD;
// a blob shorter than the seed gives the empty text. The blob is not changed.
std::string unscramble_stored_text(std::span<const std::uint8_t> blob);
// The stored form of a text under a seed (the inverse of the above).
std::vector<std::uint8_t> scramble_text(std::string_view text, std::uint64_t seed);

}  // namespace tamsel::render
