#version 450
// Layer-stack compose draw: the source (a layer's page tile, a canvas-sized
// layer texture, or a composite of the walk such as a folder's content) laid
// over the backdrop target with the draw's mode, opacity, clip and mask.
// Pages and layer textures hold stored bytes (sRGB-encoded premultiplied
// colour, read through their unorm views); composites are linear.
#include "compose_common.glsl"

// The shared sRGB decoding table (the one the CPU reference uses), as a
// uniform: a constant array indexed per fragment is slow on CPU drivers.
layout(set = 0, binding = 3) uniform SrgbDecodeTable {
  vec4 levels[64];
} srgb_table;

float decode_level(float stored) {
  const int i = int(round(clamp(stored, 0.0, 1.0) * 255.0));
  return srgb_table.levels[i >> 2][i & 3];
}

// A source texel: stored bytes (read as unorm) decoded, or a composite as it is.
vec4 read_source_texel(ivec2 p) {
  const vec4 stored = texelFetch(source_texture, p, 0);
  if ((draw_flags() & kFlagRawSource) != 0u) return stored;
  return vec4(decode_level(stored.r), decode_level(stored.g), decode_level(stored.b),
              round(clamp(stored.a, 0.0, 1.0) * 255.0) / 255.0);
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
