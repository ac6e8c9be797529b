#version 450
// Adjustment-layer compose: the adjusted backdrop laid over the backdrop with
// the layer's mode, opacity, clip and mask. With kFlagRawSource the source is
// the adjusted image itself (the live filter's result); otherwise it is a
// 256 x 1 lookup of output levels per channel, indexed by the backdrop's
// sRGB-encoded straight colour levels.
#include "compose_common.glsl"
#define SRGB_DECODE_TABLE_BINDING 3
#include "srgb_decode_table.glsl"
#include "color.glsl"

vec4 looked_up(vec4 backdrop) {
  if (!(backdrop.a > 0.0)) return backdrop;
  const vec3 straight = clamp(backdrop.rgb / backdrop.a, 0.0, 1.0);
  const ivec3 level = ivec3(round(clamp(linear_to_srgb(straight), 0.0, 1.0) * 255.0));
  const float r = texelFetch(source_texture, ivec2(level.r, 0), 0).r;
  const float g = texelFetch(source_texture, ivec2(level.g, 0), 0).g;
  const float b = texelFetch(source_texture, ivec2(level.b, 0), 0).b;
  const ivec3 out_level = ivec3(round(clamp(vec3(r, g, b), 0.0, 1.0) * 255.0));
  return vec4(vec3(srgb_decode_level(out_level.r), srgb_decode_level(out_level.g), srgb_decode_level(out_level.b)) * backdrop.a,
              backdrop.a);
}

void main() {
  const ivec2 p = ivec2(gl_FragCoord.xy);
  const vec4 backdrop = texelFetch(backdrop_texture, p, 0);
  const vec4 adjusted = (draw_flags() & kFlagRawSource) != 0u ? texelFetch(source_texture, p + imm.source_origin, 0)
                                                            : looked_up(backdrop);
  out_color = round_to_half(
      compose_pixel(backdrop, adjusted, tile_coverage(p), imm.opacity, draw_mode(), uvec2(imm.canvas_origin + p)));
}
