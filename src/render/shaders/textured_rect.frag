#version 450
// A source rectangle copied into the viewport: the viewport covers the
// rectangle, and the immediates scale the target-covering uv onto the source
// part it comes from (width / 256, height / 256).
layout(set = 0, binding = 0) uniform texture2D source_texture;
layout(set = 0, binding = 1) uniform sampler source_sampler;
layout(push_constant) uniform RectImmediates { vec4 scale; } imm;

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

void main() { out_color = texture(sampler2D(source_texture, source_sampler), in_uv * imm.scale.xy); }
