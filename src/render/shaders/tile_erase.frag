#version 450
// Erasing: the output alpha is the amount removed; the pipeline's blend
// state (zero, one minus source alpha) scales the target down by it.
#include "tile_draw_common.glsl"

void main() {
  const float amount = texture(sampler2D(source_texture, source_sampler), in_uv).a * draw_coverage();
  out_color = vec4(0.0, 0.0, 0.0, amount);
}
