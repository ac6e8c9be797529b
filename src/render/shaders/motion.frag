#version 450
// Motion blur: the mean of samples along a line through the pixel;
// params.x the length in pixels (0..128), params.y the angle in radians.
#include "filter_common.glsl"

void main() {
  const ivec2 p = filter_position();
  const int half_length = clamp(int(filter_params.params.x * 0.5), 0, 64);
  const vec2 dir = vec2(cos(filter_params.params.y), sin(filter_params.params.y));
  vec4 sum = vec4(0.0);
  for (int i = -half_length; i <= half_length; ++i) {
    sum += fetch_clamped(p + ivec2(round(dir * float(i))));
  }
  out_color = sum / float(2 * half_length + 1);
}
