#version 450
// Layer-tile compose: the source tile blended over the backdrop target.
#include "compose_common.glsl"

layout(set = 0, binding = 3) uniform TileUniform {
  ivec4 canvas_origin;  // canvas pixel of the tile's top-left corner
  vec4 reserved[3];
} tile;

void main() {
  const ivec2 p = ivec2(gl_FragCoord.xy);
  const vec4 backdrop = texelFetch(backdrop_texture, p, 0);
  const vec4 source = tinted(read_page_texel(p + imm.source_origin));
  out_color = compose_pixel(backdrop, source, tile_coverage(p), imm.opacity, imm.mode,
                            uvec2(tile.canvas_origin.xy + p));
}
