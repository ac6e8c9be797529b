// The dirty-tile compose of the layer being painted, shared by the draw into
// the tile targets (compose_stroke.frag) and the draw straight into the
// canvas texture (compose_stroke_canvas.frag): the live stroke (binding 6,
// the canvas-sized overlay: RGBA8 through a plain view, sRGB-encoded colour,
// straight alpha) is laid over the layer's tile the way the stroke commit
// will write it (stroke blend code, Smudge, Lock Transparency, or into the
// layer's mask), the result is rounded to the tile's stored bytes, and then
// blended over the backdrop as usual. Bindings 7 and 8 hold the other stroke
// views and are not read here. The tile uniform (ActiveLayerTileUniform)
// sits at a dynamic offset, one 256-byte slot per tile.
#include "compose_common.glsl"
#include "color.glsl"

layout(set = 0, binding = 3) uniform ActiveLayerTileUniform {
  uint layer_blend_code;
  float layer_opacity;
  float erasing;
  float selection_present;
  vec2 tile_origin;
  vec2 tile_size;
  float stroke_opacity;
  float transparency_locked;
  float clips_with_base;
  float mask_enabled;
  float stroke_into_mask;
  uint stroke_blend_code;
  float smudge_results;
  uint reserved;
} tile;
layout(set = 0, binding = 6) uniform texture2D stroke_texture;

// What stays the same for the whole stroke, fixed as constants in the
// stroke's own pipeline (see compose_common.glsl) so its blend switch and
// unused paths fold away; the generic pipeline reads the tile uniform.
// Stroke flags: 1 erasing, 2 Smudge, 4 Lock Transparency, 8 into the mask.
layout(constant_id = 3) const bool kFixedStroke = false;
layout(constant_id = 4) const uint kFixedStrokeCode = 0u;
layout(constant_id = 5) const uint kFixedStrokeFlags = 0u;
uint stroke_code() { return kFixedStroke ? kFixedStrokeCode : tile.stroke_blend_code; }
bool stroke_flag(uint bit, float value) { return kFixedStroke ? (kFixedStrokeFlags & bit) != 0u : value > 0.5; }
bool stroke_erasing() { return stroke_flag(1u, tile.erasing); }
bool stroke_smudging() { return stroke_flag(2u, tile.smudge_results); }
bool stroke_locked() { return stroke_flag(4u, tile.transparency_locked); }
bool stroke_into_mask() { return stroke_flag(8u, tile.stroke_into_mask); }

// Blend codes skip Pass Through (stored mode 26): codes 26..29 are modes 27..30.
int stroke_stored_mode(uint code) { return code < 26u ? int(code) : int(code) + 1; }

// Stored bytes (read as unorm) decoded by the formula rather than the shared
// table: a constant table indexed per fragment is slow on CPU drivers, and
// the two agree to well within a step.
vec4 decode_stroke_texel(vec4 stored) {
  const vec4 b = round(clamp(stored, 0.0, 1.0) * 255.0) / 255.0;
  return vec4(srgb_to_linear(b.rgb), b.a);
}

// A premultiplied linear colour as a tile stores it (8-bit sRGB-encoded) and read back.
vec4 as_stored(vec4 c) {
  const vec4 encoded = vec4(linear_to_srgb(clamp(c.rgb, 0.0, 1.0)), clamp(c.a, 0.0, 1.0));
  return decode_stroke_texel(encoded);
}

// The live stroke at canvas pixel q, premultiplied; nothing past the canvas.
vec4 live_stroke(ivec2 q) {
  if (any(lessThan(q, ivec2(0))) || any(greaterThanEqual(q, textureSize(stroke_texture, 0)))) return vec4(0.0);
  const vec4 s = decode_stroke_texel(texelFetch(stroke_texture, q, 0));
  return vec4(s.rgb * s.a, s.a);
}

// What the stroke commit makes of `destination` under `stroke`.
vec4 stroke_over(vec4 destination, vec4 stroke, ivec2 q) {
  const float opacity = clamp(tile.stroke_opacity, 0.0, 1.0);
  vec4 result;
  if (stroke_erasing()) {
    result = destination * (1.0 - stroke.a * opacity);
  } else if (stroke_smudging()) {
    result = mix(destination, stroke, opacity);
  } else {
    result = compose_pixel(destination, stroke, 1.0, opacity, stroke_stored_mode(stroke_code()),
                           uvec2(max(q, ivec2(0))));
  }
  if (stroke_locked() && !stroke_into_mask()) {
    const vec3 straight = result.a > 0.0 ? clamp(result.rgb / result.a, 0.0, 1.0) : vec3(0.0);
    result = vec4(straight * destination.a, destination.a);
  }
  return result;
}

// The composite at tile pixel p (the backdrop's texel there) with the
// layer's tile and the live stroke over it, rounded as a tile target stores it.
vec4 compose_stroke_texel(ivec2 p) {
  const ivec2 q = imm.canvas_origin + p;
  const vec4 backdrop = texelFetch(backdrop_texture, p, 0);
  vec4 source = decode_stroke_texel(texelFetch(source_texture, p + imm.source_origin, 0));
  float coverage = 1.0;
  if ((draw_flags() & kFlagClip) != 0u) coverage *= texelFetch(clip_texture, p + imm.clip_origin, 0).a;
  float mask = (draw_flags() & kFlagMask) != 0u ? texelFetch(mask_texture, p + imm.mask_origin, 0).r : 1.0;
  if ((draw_flags() & kFlagStroke) != 0u) {
    const vec4 stroke = live_stroke(q);
    if (stroke_into_mask()) {
      // A mask is grey and opaque: the stroke's lightness becomes its value.
      // The mask commit stores it as a page stores colour (blended in linear
      // light, written sRGB-encoded) and the composite reads the stored byte
      // as coverage, so the old value is decoded first and the new one
      // encoded: a grey stroke of byte 128 leaves a mask of 128.
      const vec4 old_mask = vec4(vec3(srgb_to_linear(mask)), 1.0);
      const float value = clamp(lum(stroke_over(old_mask, stroke, q).rgb), 0.0, 1.0);
      mask = round(linear_to_srgb(value) * 255.0) / 255.0;
    } else {
      source = as_stored(stroke_over(source, stroke, q));
    }
  }
  source = tinted(source);
  return round_to_half(compose_pixel(backdrop, source, coverage * mask, imm.opacity, draw_mode(), uvec2(q)));
}
