#version 450
// Two triangles (vertices 0..5) over a rectangle given by the uniform at
// binding 2: dest_rect in NDC (x0, y0, x1, y1), source_rect in texture
// coordinates (u0, v0, u1, v1).
layout(set = 0, binding = 2) uniform RectUniform {
  vec4 dest_rect;
  vec4 source_rect;
  vec4 params;
} rect;
layout(location = 0) out vec2 out_uv;

void main() {
  const int corner[6] = int[6](0, 1, 2, 0, 2, 3);
  const int c = corner[gl_VertexIndex % 6];
  const vec2 t = vec2(c == 1 || c == 2 ? 1.0 : 0.0, c >= 2 ? 1.0 : 0.0);
  out_uv = mix(rect.source_rect.xy, rect.source_rect.zw, t);
  gl_Position = vec4(mix(rect.dest_rect.xy, rect.dest_rect.zw, t), 0.0, 1.0);
}
