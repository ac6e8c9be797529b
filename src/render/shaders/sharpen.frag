#version 450
// Unsharp mask: the original plus params.x times its difference from the
// blurred neighbourhood at binding 2, clamped to a valid premultiplied colour.
#include "filter_common.glsl"

layout(set = 0, binding = 2) uniform texture2D blurred;

void main() {
  const ivec2 p = filter_position();
  const vec4 original = fetch_clamped(p);
  const vec4 soft = texelFetch(blurred, clamp(p, ivec2(0), textureSize(blurred, 0) - ivec2(1)), 0);
  const vec4 sharp = original + filter_params.params.x * (original - soft);
  const float a = clamp(sharp.a, 0.0, 1.0);
  out_color = vec4(clamp(sharp.rgb, vec3(0.0), vec3(a)), a);
}
