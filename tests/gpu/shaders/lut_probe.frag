#version 450
// Reads one layer of a 3-D lookup at texel centres: pixel (x, y) of a 33x33
// target shows texel (x, y, layer).
layout(set = 0, binding = 0) uniform texture3D lut;
layout(set = 0, binding = 1) uniform sampler lut_sampler;
layout(push_constant) uniform Immediates {
  float layer;
} imm;

layout(location = 0) out vec4 out_colour;

void main() {
  const vec3 at = vec3(gl_FragCoord.xy, imm.layer + 0.5) / 33.0;
  out_colour = texture(sampler3D(lut, lut_sampler), at);
}
