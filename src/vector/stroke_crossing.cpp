#include "vector/stroke_crossing.h"

#include <algorithm>
#include <cmath>

namespace tamsel::vector {

void record_stroke_crossing(const StrokeCrossingContext& context, float a0, float a1, float b0, float b1, float t,
                            float u) {
  const float pb = b0 + (b1 - b0) * u;
  const float pa = a0 + (a1 - a0) * t;
  const float wb = context.same_stroke ? context.width_a(pb) : context.width_b(pb);
  const float wa = context.width_a(pa);
  const float s = std::fmax(0.25f, std::fabs(context.sine));
  context.out->push_back({pa, std::clamp(wb / s - wa - 0.5f, -64.0f, 6.0f)});
}

}  // namespace tamsel::vector
