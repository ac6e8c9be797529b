// Shared by the layer-tile compose shaders: the 64 bytes of immediate data
// (TileDrawImmediates) and the six bindings every form has.
//   0 backdrop: the destination pair's source target (RGBA16F, premultiplied linear)
//   1 source: the layer tile's page through its unorm view; its bytes are
//     sRGB-encoded premultiplied colour, decoded by each form with the shared
//     table rather than by the device
//   2 sampler, 3 tile uniform, 4 clip base, 5 mask
#extension GL_EXT_samplerless_texture_functions : require
#include "blend.glsl"

layout(push_constant) uniform TileDrawImmediates {
  ivec2 source_origin;  // texel of the tile's top-left corner in the source view
  ivec2 clip_origin;
  ivec2 mask_origin;
  int mode;             // blend mode code
  uint flags;           // kFlag* below
  float opacity;
  uint reserved0;
  ivec2 canvas_origin;  // canvas pixel of the tile's top-left corner (Dissolve)
  vec4 tint;            // rgb tint and its strength, for kFlagTint
} imm;

const uint kFlagClip = 1u;      // multiply coverage by the clip base's alpha
const uint kFlagMask = 2u;      // multiply coverage by the mask's red channel
const uint kFlagTint = 4u;      // pull the source colour towards tint.rgb by tint.a
const uint kFlagStroke = 8u;    // lay the live stroke over the source first
const uint kFlagSelection = 16u;  // limit the live stroke to the selection
const uint kFlagRawSource = 32u;  // the source is a composite (linear colour), not stored bytes;
                                  // for adjustment draws: the adjusted tile, not a lookup
const uint kFlagFade = 64u;       // cross-fade from the backdrop to the source (a pass-through
                                  // folder composed over a copy of its backdrop)

// A pipeline built for one form of draw fixes the mode and the flags as
// constants, so the driver compiles that form's path alone: a CPU driver runs
// every branch of a shader for every pixel (the blend switch included) unless
// the branch folds away. The generic pipeline (kFixedForm false) reads both
// from the immediates.
layout(constant_id = 0) const bool kFixedForm = false;
layout(constant_id = 1) const int kFixedMode = 0;
layout(constant_id = 2) const uint kFixedFlags = 0u;
int draw_mode() { return kFixedForm ? kFixedMode : imm.mode; }
uint draw_flags() { return kFixedForm ? kFixedFlags : imm.flags; }

layout(set = 0, binding = 0) uniform texture2D backdrop_texture;
layout(set = 0, binding = 1) uniform texture2D source_texture;
layout(set = 0, binding = 2) uniform sampler tile_sampler;
layout(set = 0, binding = 4) uniform texture2D clip_texture;
layout(set = 0, binding = 5) uniform texture2D mask_texture;

layout(location = 0) out vec4 out_color;


float tile_coverage(ivec2 p) {
  float coverage = 1.0;
  if ((draw_flags() & kFlagClip) != 0u) coverage *= texelFetch(clip_texture, p + imm.clip_origin, 0).a;
  if ((draw_flags() & kFlagMask) != 0u) coverage *= texelFetch(mask_texture, p + imm.mask_origin, 0).r;
  return coverage;
}

vec4 tinted(vec4 source) {
  if ((draw_flags() & kFlagTint) == 0u) return source;
  return vec4(mix(source.rgb, imm.tint.rgb * source.a, clamp(imm.tint.a, 0.0, 1.0)), source.a);
}

// A colour rounded to half precision to nearest, ties to even, so that
// storing it into the RGBA16F tile targets is exact whatever rounding the
// device's conversion uses: a device that truncates would otherwise darken
// deep stacks step by step. Done in float arithmetic rather than through
// packHalf2x16, which CPU drivers run as a long bit-by-bit sequence: adding
// and taking away 1.5 x 2^(e+13) leaves a value of binade e (at least the
// half subnormals' 2^-14) rounded to a multiple of 2^(e-10), the half step
// there. `precise` keeps the compiler from folding the two away. Zero keeps
// its sign and values past the half range become infinite, as packHalf2x16
// gives them.
vec4 round_to_half(vec4 c) {
  const uvec4 bits = floatBitsToUint(c);
  const uvec4 binade = max(bits & 0x7f800000u, uvec4(0x38800000u));
  const vec4 shift = uintBitsToFloat(binade + (13u << 23)) * 1.5;
  precise vec4 up = c + shift;
  precise vec4 rounded = up - shift;
  const uvec4 out_bits = floatBitsToUint(rounded) | (bits & 0x80000000u);
  const uvec4 infinite = (bits & 0x80000000u) | 0x7f800000u;
  return uintBitsToFloat(mix(out_bits, infinite, greaterThanEqual(abs(c), vec4(65520.0))));
}
