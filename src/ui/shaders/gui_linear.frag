#version 450
// The same for an sRGB attachment: the colour is decoded to linear light first,
// so opaque colours come out exactly (translucent edges blend in linear light).
layout(set = 0, binding = 0) uniform texture2D gui_texture;
layout(set = 0, binding = 1) uniform sampler gui_sampler;

layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec4 v_color;
layout(location = 0) out vec4 out_color;

vec3 linear_from_srgb(vec3 c) {
  bvec3 low = lessThanEqual(c, vec3(0.04045));
  return mix(pow((c + 0.055) / 1.055, vec3(2.4)), c / 12.92, low);
}

void main() {
  vec4 c = v_color * texture(sampler2D(gui_texture, gui_sampler), v_uv);
  out_color = vec4(linear_from_srgb(c.rgb), c.a);
}
