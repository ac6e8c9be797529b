#pragma once
// Gradient fills on the CPU: a whole RGBA8 buffer painted with one of five
// shapes between a start and an end point, colours read from a ready-made
// 256-entry ramp (straight RGBA8, entry k at ramp position k / 255) with
// linear interpolation between neighbouring entries and an optional 8 x 8
// ordered dither. Radial and angle (conical) shapes are supersampled near the
// centre, where one ramp level is narrower than a pixel.
//
// Threads: callable from any thread. The rows go to the data-parallel pool by
// the Share rule of `pixel_loops.h`; rows are independent, so the bytes do not
// depend on the thread count.

#include <array>
#include <cstdint>
#include <span>

#include "document/gradient.h"
#include "settings/settings.h"

namespace tamsel::paint {

// 256 colours of 4 bytes (red, green, blue, alpha; straight alpha).
using GradientRamp = std::array<std::uint8_t, 1024>;
using GradientShape = settings::GradientShape;  // Linear, Radial, Reflected, Conical, Diamond

struct GradientPoint {
  float x = 0, y = 0;
};

// The ordered-dither offset of pixel (x, y): (B + 0.5) / 64 - 0.5 of the 8 x 8
// Bayer index B, within +-0.4921875 of a level.
float gradient_dither_offset(std::uint64_t x, std::uint64_t y);

// The colour at ramp position f (0..255 scale, clamped) plus the dither offset
// d, each channel rounded half away from zero and clamped to a byte.
std::array<std::uint8_t, 4> sample_gradient_table(const GradientRamp& table, float f, float d);

// The per-row inputs of the five row bodies: start point, end minus start,
// s = 1 / len^2, k = 1 / len and the start angle a0 of the direction.
struct GradientRowParams {
  std::uint64_t width = 0;
  float x0 = 0, y0 = 0, dx = 0, dy = 0;
  float s = 0, k = 0, a0 = 0;
  bool dither = false;
  const GradientRamp* table = nullptr;
};

// Each writes all 4 x width bytes of row y.
void gradient_row_linear(std::uint64_t y, std::span<std::uint8_t> row, const GradientRowParams& p);
void gradient_row_reflected(std::uint64_t y, std::span<std::uint8_t> row, const GradientRowParams& p);
void gradient_row_diamond(std::uint64_t y, std::span<std::uint8_t> row, const GradientRowParams& p);
void gradient_row_radial(std::uint64_t y, std::span<std::uint8_t> row, const GradientRowParams& p);
void gradient_row_angle(std::uint64_t y, std::span<std::uint8_t> row, const GradientRowParams& p);

// The fast arctangent of (u, v) from +x towards +y (rows grow downward), in
// radians, within about 0.004 of the exact angle; 0 for the zero vector.
float gradient_fast_angle(float u, float v);

// The 256-entry ramp of a stop list: entry k samples the stops at k / 255
// (1 - k / 255 when `reverse`), stops that follow the main colour taking `main`.
GradientRamp ramp_from_gradient_stops(std::span<const document::GradientStop> stops, bool reverse,
                                      document::Rgb8 main);

// Paints every pixel of `pixels` (width x height, rows packed). Start and end
// less than one pixel apart give all zero bytes. A buffer whose length is not
// width x height x 4 is left untouched (the caller's sizes disagree).
void render_gradient_fill(std::span<std::uint8_t> pixels, std::uint64_t width, std::uint64_t height,
                          GradientPoint start, GradientPoint end, const GradientRamp& ramp, GradientShape shape,
                          bool dither);

}  // namespace tamsel::paint
