#version 450
// A finished tile target (RGBA16F, premultiplied linear) into the canvas
// texture (sRGB); the viewport places it. The tile may be one of several
// sharing a larger target: the immediates give its place there.
#extension GL_EXT_samplerless_texture_functions : require

layout(set = 0, binding = 0) uniform texture2D tile_texture;
layout(push_constant) uniform PlacementImmediates {
  ivec2 offset;  // the tile's corner in tile_texture minus its corner on the canvas
} imm;
layout(location = 0) out vec4 out_color;

void main() {
  const ivec2 size = textureSize(tile_texture, 0);
  const ivec2 p = clamp(ivec2(gl_FragCoord.xy) + imm.offset, ivec2(0), size - ivec2(1));
  out_color = clamp(texelFetch(tile_texture, p, 0), 0.0, 1.0);
}
