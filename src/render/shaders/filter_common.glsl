// Live filters on a 3x3-tile neighbourhood (RGBA16F, premultiplied linear):
// binding 0 the neighbourhood (read texel by texel), binding 1 the filter's
// parameters. Reads outside the texture clamp to its edge.
#extension GL_EXT_samplerless_texture_functions : require

layout(set = 0, binding = 0) uniform texture2D neighbourhood;
layout(set = 0, binding = 1) uniform FilterUniform {
  vec4 params;   // per filter, see each shader
  ivec4 offset;  // xy: texel of the target's (0, 0) in the neighbourhood
} filter_params;

layout(location = 0) out vec4 out_color;

vec4 fetch_clamped(ivec2 p) {
  const ivec2 size = textureSize(neighbourhood, 0);
  return texelFetch(neighbourhood, clamp(p, ivec2(0), size - ivec2(1)), 0);
}

ivec2 filter_position() { return ivec2(gl_FragCoord.xy) + filter_params.offset.xy; }
