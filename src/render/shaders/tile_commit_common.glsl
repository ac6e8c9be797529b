// Writing a canvas-space source into one tile slot (render into tile). The
// pass's viewport is the slot; the source, the destination copy and the
// selection are read texel by texel.
//   0 source: canvas-sized RGBA8 through a plain (unorm) view; colour bytes
//     sRGB-encoded, straight alpha (the live stroke's form)
//   1 its sampler, 2 TileCompositeUniform (dynamic offset)
//   3 copy of the slot before the draw, through a plain view, 4 its sampler,
//   5 mask (unused here), 6 selection: one byte per canvas pixel, 7 the sRGB
//   decoding table
// Stored bytes are decoded with the shared sRGB table (as the compose shaders
// and the CPU reference do) rather than by the device.
#extension GL_EXT_samplerless_texture_functions : require
#include "blend.glsl"
#define SRGB_DECODE_TABLE_BINDING 7
#include "srgb_decode_table.glsl"

layout(set = 0, binding = 0) uniform texture2D source_texture;
layout(set = 0, binding = 2) uniform TileCompositeUniform {
  vec2 tile_origin;  // canvas units (0..1)
  vec2 tile_size;
  float selection_clip;
  float opacity;
  float preserve_transparency;
  uint blend_code;
  float smudge;
  float slot_x;
  float slot_y;
  float mask_target;
} tile;
layout(set = 0, binding = 3) uniform texture2D destination_copy;
layout(set = 0, binding = 6) uniform texture2D selection_texture;

layout(location = 0) in vec2 in_uv;

layout(location = 0) out vec4 out_color;

// The pixel inside the slot (0..255).
ivec2 slot_pixel() { return ivec2(gl_FragCoord.xy - vec2(tile.slot_x, tile.slot_y)); }

// The canvas pixel this fragment stands for.
ivec2 canvas_pixel() {
  const vec2 size = vec2(textureSize(source_texture, 0));
  return ivec2(round(tile.tile_origin * size)) + slot_pixel();
}

// The slot's old pixel (premultiplied linear).
vec4 destination_pixel() { return decode_page_texel(texelFetch(destination_copy, slot_pixel(), 0)); }

bool on_canvas(ivec2 p) { return all(greaterThanEqual(p, ivec2(0))) && all(lessThan(p, textureSize(source_texture, 0))); }

// The source at this pixel, premultiplied; nothing past the canvas edge.
vec4 source_premultiplied() {
  const ivec2 p = canvas_pixel();
  if (!on_canvas(p)) return vec4(0.0);
  const vec4 s = decode_page_texel(texelFetch(source_texture, p, 0));
  return vec4(s.rgb * s.a, s.a);
}

// The selection's cover of this pixel (1 without selection clipping).
float selection_cover() {
  if (tile.selection_clip < 0.5) return 1.0;
  const ivec2 p = canvas_pixel();
  if (!on_canvas(p) || any(greaterThanEqual(p, textureSize(selection_texture, 0)))) return 0.0;
  return texelFetch(selection_texture, p, 0).r;
}

// Blend codes skip Pass Through (stored mode 26): codes 26..29 are modes 27..30.
int stored_mode(uint code) { return code < 26u ? int(code) : int(code) + 1; }
