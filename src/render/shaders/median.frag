#version 450
// Median of the 3x3 neighbourhood, per channel.
#include "filter_common.glsl"

void main() {
  const ivec2 p = filter_position();
  vec4 v[9];
  for (int i = 0; i < 9; ++i) v[i] = fetch_clamped(p + ivec2(i % 3 - 1, i / 3 - 1));
  // Partial selection sort: after five passes v[4] holds the median.
  for (int i = 0; i < 5; ++i) {
    for (int j = i + 1; j < 9; ++j) {
      const vec4 lo = min(v[i], v[j]);
      const vec4 hi = max(v[i], v[j]);
      v[i] = lo;
      v[j] = hi;
    }
  }
  out_color = v[4];
}
