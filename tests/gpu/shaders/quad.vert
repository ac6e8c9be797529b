#version 450
// Vertices from a buffer: position in NDC (y up) and a texture coordinate.
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 tex_coord;
layout(location = 0) out vec2 out_uv;

void main() {
  out_uv = tex_coord;
  gl_Position = vec4(position, 0.0, 1.0);
}
