#version 450
// A dirty tile drawn straight into the canvas texture while a stroke's
// frames start from kept composites: the layer being painted, with the live
// stroke over it, laid over the kept composite of the layers below it
// (binding 0, 256 x 256), then the kept composite of the top of the stack
// (binding 9) laid over that with Normal, and the result written as the
// placement writes a finished tile. The steps round as the tile targets
// store them, so the pixels equal those of the draws through the targets.
// The viewport is the tile's place on the canvas; imm.canvas_origin is the
// tile's corner there and every other origin is the tile's own.
#include "compose_stroke_common.glsl"

// Whether a kept top composite is laid over the result.
layout(constant_id = 6) const bool kKeptTop = false;
layout(set = 0, binding = 9) uniform texture2D top_texture;

void main() {
  const ivec2 p = ivec2(gl_FragCoord.xy) - imm.canvas_origin;
  vec4 composite = compose_stroke_texel(p);
  if (kKeptTop) {
    composite = round_to_half(compose_pixel(composite, texelFetch(top_texture, p, 0), 1.0, 1.0, kBlendNormal,
                                            uvec2(imm.canvas_origin + p)));
  }
  out_color = clamp(composite, 0.0, 1.0);
}
