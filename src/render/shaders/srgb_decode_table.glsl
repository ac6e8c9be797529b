// Stored RGBA8 texels (sRGB-encoded colour, linear alpha) read through a
// plain (unorm) view and decoded with the shared table, exactly as the CPU
// reference compositor decodes them. The table is a uniform at binding
// SRGB_DECODE_TABLE_BINDING (set by the includer) rather than a constant
// array: a CPU driver turns a dynamically indexed constant array into code so
// large that building a pipeline's machine code at its first draw can take
// minutes, and running it is slow too.
layout(set = 0, binding = SRGB_DECODE_TABLE_BINDING) uniform SrgbDecodeTable {
  vec4 levels[64];
} srgb_table;

// The linear value of a stored byte (0..255).
float srgb_decode_level(int i) { return srgb_table.levels[i >> 2][i & 3]; }

// A stored texel (read as unorm) with its colour decoded to linear light.
vec4 decode_page_texel(vec4 stored) {
  const ivec4 b = ivec4(round(clamp(stored, 0.0, 1.0) * 255.0));
  return vec4(srgb_decode_level(b.r), srgb_decode_level(b.g), srgb_decode_level(b.b), float(b.a) / 255.0);
}
