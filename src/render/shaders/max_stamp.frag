#version 450
// A stamp kept at its strongest: the pipeline blends with the maximum.
layout(set = 0, binding = 0) uniform texture2D stamp_texture;
layout(set = 0, binding = 1) uniform sampler stamp_sampler;

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

void main() { out_color = texture(sampler2D(stamp_texture, stamp_sampler), in_uv); }
