#pragma once
// The dab centres of the dab benchmarks: a stroke across the middle of a
// 2048-pixel canvas at a spacing of a tenth of the diameter, wrapping back to
// its start.

namespace tamsel::bench {

struct DabPath {
  float radius;
  float x = 600;
  float next_x() {
    const float out = x;
    x += 0.2f * radius + 0.5f;
    if (x > 1450) x = 600;
    return out;
  }
};

}  // namespace tamsel::bench
