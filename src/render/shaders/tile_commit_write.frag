#version 450
// Other modes of render into tile on layer pixels: the source replaces the
// slot's pixels, scaled by opacity and the selection.
#include "tile_commit_common.glsl"

void main() {
  out_color = source_premultiplied() * (clamp(tile.opacity, 0.0, 1.0) * selection_cover());
}
