#version 450
// The canvas quad on the window: the canvas (sRGB view, premultiplied linear
// once read) through the display colour lookup.
#include "color.glsl"

layout(set = 0, binding = 0) uniform texture2D canvas_texture;
layout(set = 0, binding = 1) uniform sampler canvas_sampler;
layout(set = 0, binding = 2) uniform texture3D lut_texture;
layout(set = 0, binding = 3) uniform sampler lut_sampler;
layout(set = 0, binding = 4) uniform LutParams { vec4 params; } lut;

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

void main() {
  const vec4 c = texture(sampler2D(canvas_texture, canvas_sampler), in_uv);
  out_color = apply_display_lut(c, lut_texture, lut_sampler, lut.params);
}
