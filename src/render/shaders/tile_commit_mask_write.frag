#version 450
// Other modes of render into tile on a mask: the source's cover (its alpha
// times opacity and the selection) becomes the mask's grey, opaque.
#include "tile_commit_common.glsl"

void main() {
  const float cover = source_premultiplied().a * clamp(tile.opacity, 0.0, 1.0) * selection_cover();
  out_color = vec4(vec3(cover), 1.0);
}
