#version 450
// A source region scaled into the target and multiplied by a colour; the
// parameters sit at a dynamic offset (one slot per draw).
layout(set = 0, binding = 0) uniform texture2D source_texture;
layout(set = 0, binding = 1) uniform sampler source_sampler;
layout(set = 0, binding = 2) uniform SlotUniform {
  vec4 source_rect;  // u0, v0, u1, v1
  vec4 color;        // premultiplied multiplier
  vec4 reserved[2];
} slot;

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

void main() {
  const vec2 uv = mix(slot.source_rect.xy, slot.source_rect.zw, clamp(in_uv, 0.0, 1.0));
  out_color = texture(sampler2D(source_texture, source_sampler), uv) * slot.color;
}
