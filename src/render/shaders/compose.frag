#version 450
// Layer-stack compose draw: the source (a layer's page tile, a canvas-sized
// layer texture, or a composite of the walk such as a folder's content) laid
// over the backdrop target with the draw's mode, opacity, clip and mask.
// Pages and layer textures hold stored bytes (sRGB-encoded premultiplied
// colour, read through their unorm views); composites are linear.
#include "compose_common.glsl"

#define SRGB_DECODE_TABLE_BINDING 3
#include "srgb_decode_table.glsl"

// A source texel: stored bytes (read as unorm) decoded, or a composite as it is.
vec4 read_source_texel(ivec2 p) {
  const vec4 stored = texelFetch(source_texture, p, 0);
  if ((draw_flags() & kFlagRawSource) != 0u) return stored;
  return decode_page_texel(stored);
}

void main() {
  const ivec2 p = ivec2(gl_FragCoord.xy);
  const vec4 backdrop = texelFetch(backdrop_texture, p, 0);
  const vec4 source = tinted(read_source_texel(p + imm.source_origin));
  const float coverage = tile_coverage(p);
  if ((draw_flags() & kFlagFade) != 0u) {
    out_color = round_to_half(fade_pixel(backdrop, source, coverage, imm.opacity));
  } else {
    out_color = round_to_half(
        compose_pixel(backdrop, source, coverage, imm.opacity, draw_mode(), uvec2(imm.canvas_origin + p)));
  }
}
