// Blend-mode mixing for the compose shaders, expanded from blend_modes.def,
// the same table the CPU reference compositor is built from.
// Colours here are straight (not premultiplied), linear light, 0..1.

float lum(vec3 c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }

float sat(vec3 c) { return max(c.r, max(c.g, c.b)) - min(c.r, min(c.g, c.b)); }

vec3 set_lum(vec3 c, float l) {
  const vec3 shifted = c + vec3(l - lum(c));
  const float L = lum(shifted);
  const float n = min(shifted.r, min(shifted.g, shifted.b));
  const float x = max(shifted.r, max(shifted.g, shifted.b));
  vec3 out_c = shifted;
  if (n < 0.0) out_c = vec3(L) + (out_c - vec3(L)) * L / (L - n);
  if (x > 1.0) out_c = vec3(L) + (out_c - vec3(L)) * (1.0 - L) / (x - L);
  return out_c;
}

vec3 set_sat(vec3 c, float s) {
  const float lo = min(c.r, min(c.g, c.b));
  const float hi = max(c.r, max(c.g, c.b));
  if (hi > lo) return (c - vec3(lo)) * s / (hi - lo);
  return vec3(0.0);
}

#define TAMSEL_BLEND_CHANNEL(code, name, B) \
  float blend_##name(float b, float s) { return B; }
#define TAMSEL_BLEND_COLOR(code, name, B) \
  vec3 blend_##name(vec3 cb, vec3 cs) { return B; }
#include "blend_modes.def"
#undef TAMSEL_BLEND_CHANNEL
#undef TAMSEL_BLEND_COLOR

// The mix function B(cb, cs) of a mode; the source colour for modes without one.
vec3 blend_mix(int mode, vec3 cb, vec3 cs) {
  switch (mode) {
#define TAMSEL_BLEND_CHANNEL(code, name, B) \
  case code:                                \
    return vec3(blend_##name(cb.r, cs.r), blend_##name(cb.g, cs.g), blend_##name(cb.b, cs.b));
#define TAMSEL_BLEND_COLOR(code, name, B) \
  case code:                              \
    return blend_##name(cb, cs);
#include "blend_modes.def"
#undef TAMSEL_BLEND_CHANNEL
#undef TAMSEL_BLEND_COLOR
    default:
      return cs;
  }
}

const int kBlendNormal = 0;
const int kBlendPassThrough = 26;
const int kBlendDissolve = 27;

// The dissolve threshold of a canvas pixel, repeating every 256 pixels.
float dissolve_threshold(uvec2 canvas) {
  uint h = (canvas.x & 255u) * 374761393u + (canvas.y & 255u) * 668265263u;
  h = h ^ (h >> 13);
  h = h * 1274126177u;
  const uint v = (h & 0xFFFFu) ^ (h >> 16);
  return float(v) / 65536.0;
}

// Lays `source` over `backdrop` with a mode; both premultiplied, linear light.
// `coverage` (mask and clip) and `opacity` scale the source alpha.
vec4 compose_pixel(vec4 backdrop, vec4 source, float coverage, float opacity, int mode, uvec2 canvas) {
  float as = clamp(opacity, 0.0, 1.0) * clamp(coverage, 0.0, 1.0) * source.a;
  if (mode == kBlendDissolve) {
    if (!(as > dissolve_threshold(canvas))) return backdrop;
    as = 1.0;
  }
  if (!(as > 0.0)) return backdrop;
  const float ab = backdrop.a;
  const float ao = as + ab * (1.0 - as);
  if (!(ao > 0.0)) return backdrop;
  const vec3 cs = source.a > 0.0 ? clamp(source.rgb / source.a, 0.0, 1.0) : vec3(0.0);
  const vec3 cb = ab > 0.0 ? clamp(backdrop.rgb / ab, 0.0, 1.0) : vec3(0.0);
  vec3 premultiplied;
  if (mode == kBlendNormal || mode == kBlendPassThrough) {
    premultiplied = as * cs + (1.0 - as) * ab * cb;
  } else {
    premultiplied = as * (1.0 - ab) * cs + as * ab * blend_mix(mode, cb, cs) + (1.0 - as) * ab * cb;
  }
  return vec4(premultiplied, ao);
}

// A pass-through folder composed over a copy of its backdrop: `folder` already
// holds the backdrop with the children on it; opacity and coverage fade
// between the two.
vec4 fade_pixel(vec4 backdrop, vec4 folder, float coverage, float opacity) {
  const float t = clamp(opacity, 0.0, 1.0) * clamp(coverage, 0.0, 1.0);
  return backdrop + (folder - backdrop) * t;
}
