#version 450
// Mode 0 of render into tile: the source blended over the slot's old pixels
// with the blend code; Lock Transparency keeps the old alpha, a mask target
// keeps a grey opaque mask, Smudge results replace what they cover.
#include "tile_commit_common.glsl"

void main() {
  const vec4 destination = destination_pixel();
  const vec4 source = source_premultiplied();
  const float coverage = selection_cover();
  vec4 result;
  if (tile.smudge > 0.5) {
    result = mix(destination, source, clamp(tile.opacity, 0.0, 1.0) * coverage);
  } else {
    result = compose_pixel(destination, source, coverage, tile.opacity, stored_mode(tile.blend_code),
                           uvec2(max(canvas_pixel(), ivec2(0))));
  }
  if (tile.preserve_transparency > 0.5) {
    const vec3 straight = result.a > 0.0 ? clamp(result.rgb / result.a, 0.0, 1.0) : vec3(0.0);
    result = vec4(straight * destination.a, destination.a);
  }
  if (tile.mask_target > 0.5) result = vec4(vec3(lum(result.rgb)), 1.0);
  out_color = result;
}
