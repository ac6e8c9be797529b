#version 450
// UI vertices in points: position scaled to NDC (y up), texture coordinate and
// straight-alpha sRGB colour.
layout(location = 0) in vec2 in_pos;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in vec4 in_color;

layout(push_constant) uniform GuiPush {
  vec2 scale;
  vec2 translate;
} pc;

layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec4 v_color;

void main() {
  v_uv = in_uv;
  v_color = in_color;
  gl_Position = vec4(in_pos * pc.scale + pc.translate, 0.0, 1.0);
}
