// Stored RGBA8 texels (sRGB-encoded colour, linear alpha) read through a
// plain (unorm) view and decoded with the shared table, exactly as the CPU
// reference compositor decodes them. A constant array is slow on CPU drivers
// (srgb_decode_table.glsl reads a uniform instead); this form serves only a
// draw whose layout has no binding left for the table.

const float kSrgbToLinear[256] = float[256](
#include "srgb_table.def"
);

// A stored texel (read as unorm) with its colour decoded to linear light.
vec4 decode_page_texel(vec4 stored) {
  const ivec4 b = ivec4(round(clamp(stored, 0.0, 1.0) * 255.0));
  return vec4(kSrgbToLinear[b.r], kSrgbToLinear[b.g], kSrgbToLinear[b.b], float(b.a) / 255.0);
}
