#version 450
// One level of a mip chain from the level above: each target pixel is the
// mean of the 2x2 source texels under it, taken in linear light (the sRGB view
// decodes on fetch and the sRGB target encodes on write). An odd last row or
// column repeats the edge texel.
#extension GL_EXT_samplerless_texture_functions : require

layout(set = 0, binding = 0) uniform texture2D source_level;
layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

void main() {
  const ivec2 size = textureSize(source_level, 0);
  const ivec2 base = ivec2(gl_FragCoord.xy) * 2;
  const ivec2 last = size - ivec2(1);
  vec4 sum = texelFetch(source_level, min(base, last), 0);
  sum += texelFetch(source_level, min(base + ivec2(1, 0), last), 0);
  sum += texelFetch(source_level, min(base + ivec2(0, 1), last), 0);
  sum += texelFetch(source_level, min(base + ivec2(1, 1), last), 0);
  out_color = sum * 0.25;
}
