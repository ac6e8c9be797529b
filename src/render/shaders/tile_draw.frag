#version 450
// Writes the source over the destination copy (both premultiplied); the
// target takes the result as it is.
#include "tile_draw_common.glsl"

void main() {
  const vec4 source = texture(sampler2D(source_texture, source_sampler), in_uv) * draw_coverage();
  const ivec2 p = ivec2(gl_FragCoord.xy);
  const vec4 destination = texelFetch(sampler2D(destination_copy, destination_sampler), p, 0);
  out_color = source + destination * (1.0 - source.a);
}
