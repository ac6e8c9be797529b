// Live filters on a 768 x 768 neighbourhood of 3 x 3 tiles (RGBA16F,
// premultiplied linear); the centre tile occupies texels 256..511. Binding 0
// is the texture read, binding 1 the filter's parameters, which carry the
// canvas's part of the neighbourhood as an inclusive texel box: every read is
// clamped into it, so tiles at the canvas edge repeat the edge pixels as a
// whole-image filter would.
#extension GL_EXT_samplerless_texture_functions : require

layout(set = 0, binding = 0) uniform texture2D neighbourhood;

layout(location = 0) out vec4 out_color;

vec4 fetch_in_box(ivec2 p, vec4 box) {
  const ivec2 lo = ivec2(box.xy);
  const ivec2 hi = ivec2(box.zw);
  return texelFetch(neighbourhood, clamp(p, lo, hi), 0);
}

// Rounded to half precision to nearest before the RGBA16F store (see
// round_to_half in compose_common.glsl).
vec4 filter_round_to_half(vec4 c) {
  return vec4(unpackHalf2x16(packHalf2x16(c.rg)), unpackHalf2x16(packHalf2x16(c.ba)));
}
