#pragma once
// Where two vector brush strokes cross, and by how much the stroke being
// examined may be trimmed there (the crossing search over strokes records one
// entry per crossing).
//
// Pure; any thread.

#include <functional>
#include <vector>

namespace tamsel::vector {

// A stroke's painted half-width at a position along it (at least 0.5).
using StrokeWidthLookup = std::function<float(float position)>;

struct StrokeCrossing {
  float position = 0;  // on stroke A
  float offset = 0;    // -64..6
  friend bool operator==(const StrokeCrossing&, const StrokeCrossing&) = default;
};

// What one crossing search holds for every crossing it records.
struct StrokeCrossingContext {
  bool same_stroke = false;  // A crossing itself: B's half-width is read from A
  StrokeWidthLookup width_a;
  StrokeWidthLookup width_b;
  float sine = 1;  // sine of the angle between the two segments
  std::vector<StrokeCrossing>* out = nullptr;
};

// Records the crossing for stroke A. a0..a1 and b0..b1 are the positions of the
// two crossing segments' ends along A and B, t and u the crossing's parameters
// on them (0..1). Appends (pa, clamp(wb / s - wa - 0.5, -64, 6)) with pa and pb
// the crossing's positions on A and B, wa and wb the half-widths there and s
// the sine's magnitude but at least 0.25. For a stroke crossing itself the
// caller records again with the segments' roles swapped.
void record_stroke_crossing(const StrokeCrossingContext& context, float a0, float a1, float b0, float b1, float t,
                            float u);

}  // namespace tamsel::vector
