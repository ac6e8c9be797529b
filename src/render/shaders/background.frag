#version 450
// The surface around and under the canvas: a flat colour.
#include "display_uniform.glsl"

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

void main() { out_color = display.background; }
