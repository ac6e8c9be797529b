#version 450
// The canvas level with the brush tip preview on top (tip coverage in the R8
// texture, its colour in the RGBA8 one), through the display lookup.
#include "color.glsl"

layout(set = 0, binding = 0) uniform texture2D canvas_texture;
layout(set = 0, binding = 1) uniform sampler canvas_sampler;
layout(set = 0, binding = 2) uniform texture2D tip_coverage;
layout(set = 0, binding = 3) uniform PreviewUniform { vec4 params; } preview;  // x: tip opacity
layout(set = 0, binding = 4) uniform texture2D tip_color;
layout(set = 0, binding = 5) uniform texture3D lut_texture;
layout(set = 0, binding = 6) uniform sampler lut_sampler;
layout(set = 0, binding = 7) uniform LutParams { vec4 params; } lut;

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

void main() {
  const vec4 canvas = texture(sampler2D(canvas_texture, canvas_sampler), in_uv);
  const float coverage = texture(sampler2D(tip_coverage, canvas_sampler), in_uv).r * clamp(preview.params.x, 0.0, 1.0);
  const vec4 tip = texture(sampler2D(tip_color, canvas_sampler), in_uv) * coverage;
  out_color = apply_display_lut(tip + canvas * (1.0 - tip.a), lut_texture, lut_sampler, lut.params);
}
