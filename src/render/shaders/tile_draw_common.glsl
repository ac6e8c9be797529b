// Drawing canvas-space content into one tile slot (rect.vert places it):
//   0 source, 1 its sampler, 2 the rectangle uniform (vertex and fragment),
//   3 a copy of the destination slot, 4 its sampler, 5 the mask, 6 the selection.
// params: x opacity, y 1 when the mask applies, z 1 when the selection applies.
layout(set = 0, binding = 0) uniform texture2D source_texture;
layout(set = 0, binding = 1) uniform sampler source_sampler;
layout(set = 0, binding = 2) uniform RectUniform {
  vec4 dest_rect;
  vec4 source_rect;
  vec4 params;
} rect;
layout(set = 0, binding = 3) uniform texture2D destination_copy;
layout(set = 0, binding = 4) uniform sampler destination_sampler;
layout(set = 0, binding = 5) uniform texture2D mask_texture;
layout(set = 0, binding = 6) uniform texture2D selection_texture;

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

float draw_coverage() {
  float coverage = clamp(rect.params.x, 0.0, 1.0);
  if (rect.params.y > 0.5) coverage *= texture(sampler2D(mask_texture, source_sampler), in_uv).r;
  if (rect.params.z > 0.5) coverage *= texture(sampler2D(selection_texture, source_sampler), in_uv).r;
  return coverage;
}
