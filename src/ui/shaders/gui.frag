#version 450
// Vertex colour times texture, both straight-alpha sRGB as the toolkit makes
// them, for a UNORM attachment (the sRGB surface's linear twin view): blending
// then happens on the encoded values, as the toolkit expects.
layout(set = 0, binding = 0) uniform texture2D gui_texture;
layout(set = 0, binding = 1) uniform sampler gui_sampler;

layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec4 v_color;
layout(location = 0) out vec4 out_color;

void main() {
  out_color = v_color * texture(sampler2D(gui_texture, gui_sampler), v_uv);
}
