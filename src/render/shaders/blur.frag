#version 450
// One pass of the separable Gaussian blur along `direction`: weights
// exp(-i^2 / (2 radius^2)) for i in -margin..margin, normalised.
#include "filter_common.glsl"

layout(set = 0, binding = 1) uniform BlurUniform {
  vec2 direction;
  float radius;  // standard deviation in pixels
  uint margin;   // taps on each side
  vec4 box;      // x0, y0, x1, y1
  vec2 direction_again;
  vec2 unused;
} blur;

void main() {
  const ivec2 p = ivec2(gl_FragCoord.xy);
  const ivec2 step_dir = ivec2(blur.direction);
  const int taps = int(min(blur.margin, 384u));
  const float sigma = max(blur.radius, 0.0001);
  const float k = -1.0 / (2.0 * sigma * sigma);
  vec4 sum = vec4(0.0);
  float total = 0.0;
  for (int i = -taps; i <= taps; ++i) {
    const float w = exp(float(i * i) * k);
    sum += fetch_in_box(p + step_dir * i, blur.box) * w;
    total += w;
  }
  out_color = filter_round_to_half(sum / total);
}
