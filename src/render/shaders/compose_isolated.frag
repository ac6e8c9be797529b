#version 450
// Layer-tile draw into an isolated (transparent) group: the source with its
// opacity and coverage, the backdrop only read where the source is empty.
#include "compose_common.glsl"
#include "stored_texel.glsl"

layout(set = 0, binding = 3) uniform TileUniform {
  ivec4 canvas_origin;
  vec4 reserved[3];
} tile;

vec4 read_page_texel(ivec2 p) { return decode_page_texel(texelFetch(source_texture, p, 0)); }

void main() {
  const ivec2 p = ivec2(gl_FragCoord.xy);
  const vec4 backdrop = texelFetch(backdrop_texture, p, 0);
  const vec4 source = tinted(read_page_texel(p + imm.source_origin));
  out_color = compose_pixel(backdrop, source, tile_coverage(p), imm.opacity, kBlendNormal,
                            uvec2(tile.canvas_origin.xy + p));
}
