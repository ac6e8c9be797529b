#version 450
// Dirty-tile compose of the layer being painted: the live stroke (binding 6)
// is laid over the layer tile first, limited by the stroke coverage (7) and,
// with kFlagSelection, the selection (8); the result is blended as usual.
// The tile uniform sits at a dynamic offset, one 256-byte slot per tile.
#include "compose_common.glsl"

layout(set = 0, binding = 3) uniform TileUniform {
  ivec4 canvas_origin;
  ivec4 stroke_origin;  // texel of the tile's corner in the stroke textures
  vec4 stroke_params;   // x: stroke opacity
  vec4 reserved;
} tile;
layout(set = 0, binding = 6) uniform texture2D stroke_texture;
layout(set = 0, binding = 7) uniform texture2D stroke_coverage_texture;
layout(set = 0, binding = 8) uniform texture2D selection_texture;

void main() {
  const ivec2 p = ivec2(gl_FragCoord.xy);
  const vec4 backdrop = texelFetch(backdrop_texture, p, 0);
  vec4 source = read_page_texel(p + imm.source_origin);
  if ((imm.flags & kFlagStroke) != 0u) {
    const ivec2 q = p + tile.stroke_origin.xy;
    float amount = clamp(tile.stroke_params.x, 0.0, 1.0) * texelFetch(stroke_coverage_texture, q, 0).r;
    if ((imm.flags & kFlagSelection) != 0u) amount *= texelFetch(selection_texture, q, 0).r;
    const vec4 stroke = texelFetch(stroke_texture, q, 0) * amount;
    source = stroke + source * (1.0 - stroke.a);
  }
  source = tinted(source);
  out_color = compose_pixel(backdrop, source, tile_coverage(p), imm.opacity, imm.mode,
                            uvec2(tile.canvas_origin.xy + p));
}
