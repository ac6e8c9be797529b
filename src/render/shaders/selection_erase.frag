#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Removes the selected part of one tile slot (or, with `outside`, the part
// that is not selected): the output alpha is the amount removed, in
// proportion to the selection byte, and the pipeline's blend state (zero,
// one minus source alpha) scales the slot's stored pixels down by it.
// Pixels past the canvas edge count as not selected.
layout(set = 0, binding = 0) uniform texture2D selection_texture;
layout(set = 0, binding = 1) uniform EraseUniform {
  vec2 tile_origin;  // (column x 256 / W, row x 256 / H)
  vec2 tile_extent;  // (256 / W, 256 / H)
  float outside;     // 1 removes what is not selected
  float pad0;
  float pad1;
  float pad2;
} erase;

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

void main() {
  const ivec2 size = textureSize(selection_texture, 0);
  const vec2 canvas_uv = erase.tile_origin + in_uv * erase.tile_extent;
  const ivec2 pixel = ivec2(floor(canvas_uv * vec2(size)));
  float selected = 0.0;
  if (all(greaterThanEqual(pixel, ivec2(0))) && all(lessThan(pixel, size))) {
    selected = texelFetch(selection_texture, pixel, 0).r;
  }
  const float amount = erase.outside > 0.5 ? 1.0 - selected : selected;
  out_color = vec4(0.0, 0.0, 0.0, amount);
}
