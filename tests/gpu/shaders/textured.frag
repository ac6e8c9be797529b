#version 450
// Texel x immediate colour x uniform tint (read at a dynamic offset).
layout(set = 0, binding = 0) uniform texture2D source;
layout(set = 0, binding = 1) uniform sampler source_sampler;
layout(set = 0, binding = 2) uniform Tint {
  vec4 tint;
};
layout(push_constant) uniform Immediates {
  vec4 colour;
} imm;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_colour;

void main() {
  out_colour = texture(sampler2D(source, source_sampler), uv) * imm.colour * tint;
}
