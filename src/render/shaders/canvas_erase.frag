#version 450
// Clears canvas pixels under a shape: the output alpha is the amount removed.
layout(set = 0, binding = 0) uniform texture2D shape_texture;
layout(set = 0, binding = 1) uniform sampler shape_sampler;
layout(set = 0, binding = 2) uniform RectUniform {
  vec4 dest_rect;
  vec4 source_rect;
  vec4 params;  // x: strength
} rect;

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

void main() {
  const float amount = texture(sampler2D(shape_texture, shape_sampler), in_uv).a * clamp(rect.params.x, 0.0, 1.0);
  out_color = vec4(0.0, 0.0, 0.0, amount);
}
