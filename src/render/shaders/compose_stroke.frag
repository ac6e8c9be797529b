#version 450
// Dirty-tile compose of the layer being painted into a tile target: the
// layer's tile with the live stroke over it, laid over the target's other
// texture (see compose_stroke_common.glsl).
#include "compose_stroke_common.glsl"

void main() { out_color = compose_stroke_texel(ivec2(gl_FragCoord.xy)); }
