#version 450
// The lifted pixels drawn through the warped grid. The texture holds stored
// bytes (sRGB-encoded premultiplied colour), so its sRGB view filters
// premultiplied linear light; the result is written with straight alpha into
// an sRGB target, the form the tile commit and the compose pass read.
layout(set = 0, binding = 0) uniform texture2D lifted_texture;
layout(set = 0, binding = 1) uniform sampler lifted_sampler;

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

void main() {
  const vec4 premultiplied = texture(sampler2D(lifted_texture, lifted_sampler), in_uv);
  out_color = premultiplied.a > 0.0 ? vec4(clamp(premultiplied.rgb / premultiplied.a, 0.0, 1.0), premultiplied.a)
                                    : vec4(0.0);
}
