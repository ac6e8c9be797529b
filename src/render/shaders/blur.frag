#version 450
// Box blur along one axis: params.x the radius (0..64), params.y 0 for
// horizontal and 1 for vertical.
#include "filter_common.glsl"

void main() {
  const ivec2 p = filter_position();
  const int radius = clamp(int(filter_params.params.x), 0, 64);
  const ivec2 step_dir = filter_params.params.y > 0.5 ? ivec2(0, 1) : ivec2(1, 0);
  vec4 sum = vec4(0.0);
  for (int i = -radius; i <= radius; ++i) sum += fetch_clamped(p + step_dir * i);
  out_color = sum / float(2 * radius + 1);
}
