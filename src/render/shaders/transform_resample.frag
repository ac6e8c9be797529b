#version 450
// The floating pixels of a Transform resampled onto the canvas: each target
// pixel is taken back through the inverse of the placement (scale, rotation
// about the pivot and offset, or the projective matrix from the destination
// quad to the content box) into the source rectangle and sampled there.
// The source texture holds stored bytes (sRGB-encoded premultiplied colour),
// so the sRGB view filters premultiplied linear light; the result is written
// with straight alpha into an sRGB target, the form the tile commit reads.
layout(set = 0, binding = 0) uniform texture2D source_texture;
layout(set = 0, binding = 1) uniform sampler source_sampler;
layout(set = 0, binding = 2) uniform TransformUniform {
  vec2 pivot;
  vec2 offset;
  vec2 scale;
  float rotation;
  float projective;  // 1.0: map through `destination_to_box`
  vec2 canvas_size;
  vec2 reserved;
  mat3 destination_to_box;
  vec4 source_rect;  // x, y, width, height
} placement;

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

void main() {
  const vec2 p = gl_FragCoord.xy;
  vec2 q;
  if (placement.projective > 0.5) {
    const vec3 h = placement.destination_to_box * vec3(p, 1.0);
    if (abs(h.z) < 1e-12) {
      out_color = vec4(0.0);
      return;
    }
    q = h.xy / h.z;
  } else {
    const vec2 d = p - placement.pivot - placement.offset;
    const float c = cos(placement.rotation), s = sin(placement.rotation);
    q = vec2(c * d.x + s * d.y, -s * d.x + c * d.y) / placement.scale + placement.pivot;
  }
  const vec2 uv = (q - placement.source_rect.xy) / placement.source_rect.zw;
  if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) {
    out_color = vec4(0.0);
    return;
  }
  const vec4 premultiplied = texture(sampler2D(source_texture, source_sampler), uv);
  out_color = premultiplied.a > 0.0 ? vec4(clamp(premultiplied.rgb / premultiplied.a, 0.0, 1.0), premultiplied.a)
                                    : vec4(0.0);
}
