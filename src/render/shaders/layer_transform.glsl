// Layer textures, one text with three fragment programs chosen by the file
// that includes it: materialise (one layer tile from its page slot into a
// canvas-sized texture, through its mask), resample (a canvas-sized layer
// through the inverse animation transform) and merge (lay the first texture
// over the second). Textures hold stored bytes: sRGB-encoded premultiplied
// colour and linear alpha, as tile pages do.
//   0 the layer, 1 a second texture (mask or the lower image), 2 sampler, 3 uniform
#include "color.glsl"

layout(set = 0, binding = 0) uniform texture2D layer_texture;
layout(set = 0, binding = 1) uniform texture2D second_texture;
layout(set = 0, binding = 2) uniform sampler layer_sampler;
layout(set = 0, binding = 3) uniform LayerTileUniform {
  vec2 source_origin;  // texture coordinates of the region read
  vec2 source_size;
  vec2 mask_origin;
  vec2 mask_size;
  float a, b, c, d, e, f;  // target pixel -> source pixel: x' = a x + c y + e, y' = b x + d y + f
  vec2 canvas_size;
} lt;

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

vec4 layer_at(vec2 uv) { return texture(sampler2D(layer_texture, layer_sampler), uv); }

#if defined(LAYER_MATERIALIZE)
void main() {
  const vec4 stored = layer_at(lt.source_origin + in_uv * lt.source_size);
  const float mask = texture(sampler2D(second_texture, layer_sampler), lt.mask_origin + in_uv * lt.mask_size).r;
  if (mask >= 1.0) {
    out_color = stored;
  } else {
    // Coverage scales linear light, so the stored colour is decoded first.
    const vec3 linear_rgb = srgb_to_linear(clamp(stored.rgb, 0.0, 1.0)) * mask;
    out_color = vec4(linear_to_srgb(linear_rgb), stored.a * mask);
  }
}
#elif defined(LAYER_RESAMPLE)
void main() {
  const vec2 p = gl_FragCoord.xy;
  const vec2 q = vec2(lt.a * p.x + lt.c * p.y + lt.e, lt.b * p.x + lt.d * p.y + lt.f);
  const vec2 uv = q / lt.canvas_size;
  if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) {
    out_color = vec4(0.0);
  } else {
    out_color = layer_at(uv);
  }
}
#elif defined(LAYER_MERGE)
void main() {
  const vec4 top = layer_at(in_uv);
  const vec4 bottom = texture(sampler2D(second_texture, layer_sampler), in_uv);
  out_color = top + bottom * (1.0 - top.a);
}
#else
#error "define LAYER_MATERIALIZE, LAYER_RESAMPLE or LAYER_MERGE"
#endif
