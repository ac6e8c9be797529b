#pragma once
// GPU resources made once at start-up that every on-screen pipeline binds: the
// display colour lookup (identity at start) and the two canvas samplers.
//
// UI thread, once the device exists.

#include <array>
#include <cstdint>
#include <vector>

#include "gpu/device.h"

namespace tamsel::gpu {

inline constexpr std::uint32_t kDisplayLutSide = 33;

// A 33x33x33 RGBA8 (linear) 3-D colour lookup with its sampler and a 16-byte
// parameter block (four f32: 0, scale, offset, 0).
struct DisplayLut {
  Texture texture;
  TextureView view;
  Sampler sampler;
  Buffer parameters;
};

// The identity table's texels: texel (r, g, b) holds v(r), v(g), v(b), 255
// with v(n) = (n * 255 + 16) / 32 in integers; rows of 132 bytes, 33 rows per
// layer, layer b outermost.
std::vector<std::uint8_t> identity_lut_texels();
// 0, 32/33, 1/66, 0: the scale and offset put a component onto texel centres.
std::array<float, 4> identity_lut_parameters();

// Creates the lookup and fills it with the identity in one upload.
DisplayLut create_display_lut(Device& device);

struct CanvasSamplers {
  Sampler linear;   // linear magnification and minification, nearest mip selection
  Sampler nearest;  // nearest throughout
};

// Both clamp to the edge on every axis, level of detail 0..32, no comparison.
CanvasSamplers create_canvas_samplers(Device& device);

}  // namespace tamsel::gpu
