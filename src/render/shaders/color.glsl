// sRGB transfer functions and the display colour lookup.

float srgb_to_linear(float c) {
  return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
}
float linear_to_srgb(float c) {
  return c <= 0.0031308 ? c * 12.92 : 1.055 * pow(c, 1.0 / 2.4) - 0.055;
}
vec3 srgb_to_linear(vec3 c) { return vec3(srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)); }
vec3 linear_to_srgb(vec3 c) { return vec3(linear_to_srgb(c.r), linear_to_srgb(c.g), linear_to_srgb(c.b)); }

// A premultiplied linear colour through the 33-point display lookup (indexed
// by sRGB-encoded straight colour; params.y is the scale, params.z the offset
// onto texel centres); the result is premultiplied linear again.
vec4 apply_display_lut(vec4 c, texture3D lut, sampler lut_sampler, vec4 params) {
  if (!(c.a > 0.0)) return vec4(0.0);
  const vec3 encoded = clamp(linear_to_srgb(clamp(c.rgb / c.a, 0.0, 1.0)), 0.0, 1.0);
  const vec3 mapped = texture(sampler3D(lut, lut_sampler), encoded * params.y + vec3(params.z)).rgb;
  return vec4(srgb_to_linear(mapped) * c.a, c.a);
}
