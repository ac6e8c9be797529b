#version 450
// One triangle covering the target (vertices 0..2); uv (0, 0) is the top-left
// corner and NDC y points up.
layout(location = 0) out vec2 out_uv;

void main() {
  const vec2 p = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
  out_uv = p;
  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
