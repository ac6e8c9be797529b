#version 450
// Motion blur: the mean of `distance` samples along the direction
// (cos angle, -sin angle), centred on the pixel.
#include "filter_common.glsl"

layout(set = 0, binding = 1) uniform MotionUniform {
  vec2 direction;
  uint distance;
  uint unused;
  vec4 box;
} motion;

void main() {
  const vec2 p = gl_FragCoord.xy;
  const int n = int(clamp(motion.distance, 1u, 512u));
  vec4 sum = vec4(0.0);
  for (int i = 0; i < n; ++i) {
    const float t = float(i) - float(n - 1) * 0.5;
    sum += fetch_in_box(ivec2(floor(p + motion.direction * t)), motion.box);
  }
  out_color = sum / float(n);
}
