// Animated layer transforms, one text with three fragment programs chosen by
// the file that includes it: materialise (bake the layer's mask into it),
// resample (draw the layer through the inverse key transform) and merge (lay
// the first texture over the second).
//   0 the layer, 1 a second texture (mask or the lower image), 2 sampler, 3 uniform
layout(set = 0, binding = 0) uniform texture2D layer_texture;
layout(set = 0, binding = 1) uniform texture2D second_texture;
layout(set = 0, binding = 2) uniform sampler layer_sampler;
layout(set = 0, binding = 3) uniform LayerTransformUniform {
  vec4 row0;         // inverse transform: source x = row0.x x + row0.y y + row0.z
  vec4 row1;         // source y = row1.x x + row1.y y + row1.z
  vec4 source_size;  // width, height, 1/width, 1/height
  vec4 params;       // x: opacity; y: 1 when the mask applies
} lt;

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

vec4 layer_at(vec2 uv) { return texture(sampler2D(layer_texture, layer_sampler), uv); }

#if defined(LAYER_MATERIALIZE)
void main() {
  vec4 c = layer_at(in_uv);
  if (lt.params.y > 0.5) c *= texture(sampler2D(second_texture, layer_sampler), in_uv).r;
  out_color = c;
}
#elif defined(LAYER_RESAMPLE)
void main() {
  const vec2 p = gl_FragCoord.xy;
  const vec2 q = vec2(dot(lt.row0.xyz, vec3(p, 1.0)), dot(lt.row1.xyz, vec3(p, 1.0)));
  const vec2 uv = q * lt.source_size.zw;
  if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) {
    out_color = vec4(0.0);
  } else {
    out_color = layer_at(uv) * clamp(lt.params.x, 0.0, 1.0);
  }
}
#elif defined(LAYER_MERGE)
void main() {
  const vec4 top = layer_at(in_uv) * clamp(lt.params.x, 0.0, 1.0);
  const vec4 bottom = texture(sampler2D(second_texture, layer_sampler), in_uv);
  out_color = top + bottom * (1.0 - top.a);
}
#else
#error "define LAYER_MATERIALIZE, LAYER_RESAMPLE or LAYER_MERGE"
#endif
