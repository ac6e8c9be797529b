#version 450
// Median per channel over the disc of the radius (1 or 2 pixels).
#include "filter_common.glsl"

layout(set = 0, binding = 1) uniform MedianUniform {
  uint radius;
  uint unused0;
  vec2 unused1;
  vec4 box;
} median;

void main() {
  const ivec2 p = ivec2(gl_FragCoord.xy);
  const int r = int(clamp(median.radius, 1u, 2u));
  vec4 v[13];
  int n = 0;
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      if (dx * dx + dy * dy > r * r) continue;
      v[n] = fetch_in_box(p + ivec2(dx, dy), median.box);
      ++n;
    }
  }
  // Selection sort up to the middle element, per channel.
  const int mid = n / 2;
  for (int i = 0; i <= mid; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const vec4 lo = min(v[i], v[j]);
      const vec4 hi = max(v[i], v[j]);
      v[i] = lo;
      v[j] = hi;
    }
  }
  out_color = v[mid];
}
