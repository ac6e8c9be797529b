#version 450
// A layer's live Transform preview: the resampled floating pixels (straight
// alpha, read decoded through an sRGB view) laid over the layer's remaining
// pixels (stored bytes through a plain view), written as stored bytes
// (sRGB-encoded premultiplied colour, linear alpha) through a plain view, as
// the canvas renderer reads a page.
#extension GL_EXT_samplerless_texture_functions : require
#include "color.glsl"

layout(set = 0, binding = 0) uniform texture2D base_texture;
layout(set = 0, binding = 1) uniform texture2D result_texture;

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

void main() {
  const ivec2 p = ivec2(gl_FragCoord.xy);
  const vec4 stored = texelFetch(base_texture, p, 0);
  const vec4 base = vec4(srgb_to_linear(clamp(stored.rgb, 0.0, 1.0)), stored.a);
  const vec4 top = texelFetch(result_texture, p, 0);
  const vec4 over = vec4(top.rgb * top.a, top.a) + base * (1.0 - top.a);
  out_color = vec4(linear_to_srgb(clamp(over.rgb, 0.0, 1.0)), clamp(over.a, 0.0, 1.0));
}
