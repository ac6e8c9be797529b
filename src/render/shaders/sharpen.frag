#version 450
// Unsharp mask: the unfiltered centre tile (binding 2) plus `amount` times
// its difference from the blurred neighbourhood (binding 0); differences
// below the threshold (in 8-bit levels) are left out; with `lightness only`
// the luminance difference is applied to every channel.
#include "filter_common.glsl"

layout(set = 0, binding = 1) uniform SharpenUniform {
  float amount;
  float threshold;
  float lightness_only;
  float unused0;
  vec2 centre_offset;  // the centre tile's corner in the neighbourhood
  vec2 unused1;
} sharpen;
layout(set = 0, binding = 2) uniform texture2D original_tile;

void main() {
  const ivec2 p = ivec2(gl_FragCoord.xy);
  const vec4 original = texelFetch(original_tile, p - ivec2(sharpen.centre_offset), 0);
  const vec4 soft = texelFetch(neighbourhood, p, 0);
  vec4 difference = original - soft;
  if (sharpen.lightness_only > 0.5) {
    const float l = dot(difference.rgb, vec3(0.3, 0.59, 0.11));
    difference = vec4(l, l, l, 0.0);
  }
  const float largest = max(max(abs(difference.r), abs(difference.g)), max(abs(difference.b), abs(difference.a)));
  if (largest * 255.0 < sharpen.threshold) difference = vec4(0.0);
  const vec4 sharp = original + sharpen.amount * difference;
  const float a = clamp(sharp.a, 0.0, 1.0);
  out_color = vec4(clamp(sharp.rgb, vec3(0.0), vec3(a)), a);
}
