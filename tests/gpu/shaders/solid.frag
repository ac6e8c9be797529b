#version 450
// The immediate colour, unchanged.
layout(push_constant) uniform Immediates {
  vec4 colour;
} imm;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_colour;

void main() {
  out_colour = imm.colour;
}
