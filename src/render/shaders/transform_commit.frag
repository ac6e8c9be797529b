#version 450
// A transformed layer drawn back onto the canvas: each target pixel maps
// through the inverse transform (rows of a 2x3 matrix onto source pixels).
layout(set = 0, binding = 0) uniform texture2D source_texture;
layout(set = 0, binding = 1) uniform sampler source_sampler;
layout(set = 0, binding = 2) uniform TransformUniform {
  vec4 row0;         // a, b, c: source x = a x + b y + c
  vec4 row1;         // d, e, f: source y = d x + e y + f
  vec4 source_size;  // width, height, 1/width, 1/height
} transform;

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

void main() {
  const vec2 p = gl_FragCoord.xy;
  const vec2 q = vec2(dot(transform.row0.xyz, vec3(p, 1.0)), dot(transform.row1.xyz, vec3(p, 1.0)));
  const vec2 uv = q * transform.source_size.zw;
  if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) {
    out_color = vec4(0.0);
  } else {
    out_color = texture(sampler2D(source_texture, source_sampler), uv);
  }
}
