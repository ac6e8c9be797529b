#version 450
// The canvas level with the live stroke preview laid over it, through the
// display lookup.
#include "color.glsl"

layout(set = 0, binding = 0) uniform texture2D canvas_texture;
layout(set = 0, binding = 1) uniform texture2D stroke_texture;
layout(set = 0, binding = 2) uniform sampler canvas_sampler;
layout(set = 0, binding = 3) uniform StrokeUniform {
  vec4 stroke_rect;  // u0, v0, u1, v1 of the canvas the preview covers
  vec4 params;       // x: stroke opacity
} stroke;
layout(set = 0, binding = 4) uniform texture3D lut_texture;
layout(set = 0, binding = 5) uniform sampler lut_sampler;
layout(set = 0, binding = 6) uniform LutParams { vec4 params; } lut;

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

void main() {
  const vec4 canvas = texture(sampler2D(canvas_texture, canvas_sampler), in_uv);
  const vec2 extent = stroke.stroke_rect.zw - stroke.stroke_rect.xy;
  vec4 top = vec4(0.0);
  if (extent.x > 0.0 && extent.y > 0.0) {
    const vec2 uv = (in_uv - stroke.stroke_rect.xy) / extent;
    if (all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)))) {
      top = texture(sampler2D(stroke_texture, canvas_sampler), uv) * clamp(stroke.params.x, 0.0, 1.0);
    }
  }
  out_color = apply_display_lut(top + canvas * (1.0 - top.a), lut_texture, lut_sampler, lut.params);
}
