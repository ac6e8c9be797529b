#version 450
// One Liquefy dab: each pixel inside the brush takes the colour of the
// snapshot at a displaced position. The snapshot holds the target's pixels
// under the dab (stored bytes, copied before the draw), so every dab reads
// the result of the ones before it. The displacement fades smoothly to
// nothing at the brush radius and grows with the dab's amount.
layout(set = 0, binding = 0) uniform texture2D snapshot;
layout(set = 0, binding = 1) uniform sampler snapshot_sampler;
layout(set = 0, binding = 2) uniform Dab {
  vec2 canvas_size;
  vec2 copy_origin;
  vec2 copy_size;
  vec2 snapshot_size;
  vec2 centre;
  vec2 motion;
  float radius;
  float amount;
  uint mode;     // 0 push, 1 pinch, 2 expand, 3 twirl
  uint reverse;  // 1 flips the direction
} dab;

layout(location = 0) out vec4 out_color;

// How far one full-strength dab draws pixels toward (or away from) the centre,
// as a share of their distance, and how far it turns them, in radians. Small
// steps keep every read inside the snapshot's margin and build the effect up
// over the closely spaced dabs of a stroke.
const float kRadialStep = 0.2;
const float kTwirlStep = 0.2;

void main() {
  const vec2 p = gl_FragCoord.xy;
  const vec2 offset = p - dab.centre;
  const float t = clamp(length(offset) / dab.radius, 0.0, 1.0);
  const float fade = (1.0 - t * t) * (1.0 - t * t);
  const float s = dab.amount * fade * (dab.reverse == 1u ? -1.0 : 1.0);
  vec2 source = p;
  if (dab.mode == 0u) {
    source = p - dab.motion * s;
  } else if (dab.mode == 1u) {
    source = dab.centre + offset * (1.0 + kRadialStep * s);
  } else if (dab.mode == 2u) {
    source = dab.centre + offset * (1.0 - kRadialStep * s);
  } else {
    const float a = -kTwirlStep * s;
    source = dab.centre + mat2(cos(a), sin(a), -sin(a), cos(a)) * offset;
  }
  // Reads stay on the snapshot's pixels (the canvas edge repeats outward).
  const vec2 lo = dab.copy_origin + 0.5;
  const vec2 hi = dab.copy_origin + dab.copy_size - 0.5;
  source = clamp(source, lo, hi);
  out_color = texture(sampler2D(snapshot, snapshot_sampler), (source - dab.copy_origin) / dab.snapshot_size);
}
