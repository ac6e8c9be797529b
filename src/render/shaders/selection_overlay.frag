#version 450
// The selection shown over the canvas: the canvas mask's coverage as a tint
// (straight alpha; the pipeline blends with source alpha).
layout(set = 0, binding = 0) uniform texture2D mask_texture;
layout(set = 0, binding = 1) uniform sampler mask_sampler;
layout(set = 0, binding = 2) uniform OverlayUniform { vec4 tint; } overlay;

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

void main() {
  const float coverage = texture(sampler2D(mask_texture, mask_sampler), in_uv).r;
  out_color = vec4(overlay.tint.rgb, clamp(overlay.tint.a * coverage, 0.0, 1.0));
}
