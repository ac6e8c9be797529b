#include "paint/pixel_gradient.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/panic.h"
#include "paint/pixel_loops.h"
#include "paint/saturating_cast.h"

namespace tamsel::paint {
namespace {

constexpr std::uint8_t kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

constexpr float kGradientTwoPi = 2.0f * std::numbers::pi_v<float>;

float gradient_wrap_unit(float z) {
  float w = std::fmod(z, 1.0f);
  if (w < 0) w += 1.0f;
  return w;
}

// Angle position 0..1 of (X, Y) measured from a0.
float gradient_angle_position(float X, float Y, float a0) {
  float t = std::fmod(gradient_fast_angle(X, Y) - a0, kGradientTwoPi);
  if (t < 0) t += kGradientTwoPi;
  return t / kGradientTwoPi;
}

struct GradientPixelSpot {
  float X, Y, d;
};

// Runs pos(X, Y) -> ramp position (0..255 scale, unclamped) over row y.
template <class Position>
void gradient_fill_row(std::uint64_t y, std::span<std::uint8_t> row, const GradientRowParams& p, Position&& pos) {
  if (row.size() < p.width * 4) panic("gradient row shorter than its width");
  const float Y = static_cast<float>(y) + 0.5f - p.y0;
  for (std::uint64_t x = 0; x < p.width; ++x) {
    const float X = static_cast<float>(x) + 0.5f - p.x0;
    const float d = p.dither ? gradient_dither_offset(x, y) : 0.0f;
    const auto px = sample_gradient_table(*p.table, pos(X, Y), d);
    std::copy(px.begin(), px.end(), row.begin() + static_cast<std::ptrdiff_t>(x * 4));
  }
}

}  // namespace

float gradient_dither_offset(std::uint64_t x, std::uint64_t y) {
  return (static_cast<float>(kBayer8[y % 8][x % 8]) + 0.5f) / 64.0f - 0.5f;
}

std::array<std::uint8_t, 4> sample_gradient_table(const GradientRamp& t, float f, float d) {
  // NaN positions (from a degenerate caller) read entry 0 rather than index anywhere.
  const float fc = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 255.0f);
  const auto i = static_cast<std::size_t>(fc);  // floor: fc >= 0
  const std::size_t j = std::min<std::size_t>(i, 254) + 1;
  const float phi = fc - static_cast<float>(i);
  std::array<std::uint8_t, 4> out{};
  for (std::size_t c = 0; c < 4; ++c) {
    const float a = t[i * 4 + c], b = t[j * 4 + c];
    const float v = a + (b - a) * phi + d;
    out[c] = round_half_away_to_byte(v);
  }
  return out;
}

float gradient_fast_angle(float u, float v) {
  const float au = std::abs(u), av = std::abs(v);
  const float m = std::max(au, av);
  if (m == 0) return 0;
  const float q = std::min(au, av) / m;
  float theta = ((1 - q) * 0.273f + std::numbers::pi_v<float> / 4) * q;
  if (au < av) theta = std::numbers::pi_v<float> / 2 - theta;
  if (u < 0) theta = std::numbers::pi_v<float> - theta;
  if (v < 0) theta = -theta;
  return theta;
}

void gradient_row_linear(std::uint64_t y, std::span<std::uint8_t> row, const GradientRowParams& p) {
  gradient_fill_row(y, row, p, [&p](float X, float Y) { return (X * p.dx + Y * p.dy) * p.s * 255.0f; });
}

void gradient_row_reflected(std::uint64_t y, std::span<std::uint8_t> row, const GradientRowParams& p) {
  gradient_fill_row(y, row, p, [&p](float X, float Y) { return std::abs((X * p.dx + Y * p.dy) * p.s) * 255.0f; });
}

void gradient_row_diamond(std::uint64_t y, std::span<std::uint8_t> row, const GradientRowParams& p) {
  gradient_fill_row(y, row, p, [&p](float X, float Y) {
    return (std::abs(p.dx * X + p.dy * Y) + std::abs(p.dx * Y - p.dy * X)) * p.s * 255.0f;
  });
}

void gradient_row_radial(std::uint64_t y, std::span<std::uint8_t> row, const GradientRowParams& p) {
  const bool short_gradient = p.k > 1.0f / 255.0f;
  gradient_fill_row(y, row, p, [&p, short_gradient](float X, float Y) {
    const float r = std::sqrt(X * X + Y * Y);
    float t = p.k * r;
    if (short_gradient && r < 2.0f) {
      float sum = 0;
      for (const float oy : {-0.25f, 0.25f})
        for (const float ox : {-0.25f, 0.25f}) sum += p.k * std::sqrt((X + ox) * (X + ox) + (Y + oy) * (Y + oy));
      t = sum * 0.25f;
    }
    return t * 255.0f;
  });
}

void gradient_row_angle(std::uint64_t y, std::span<std::uint8_t> row, const GradientRowParams& p) {
  gradient_fill_row(y, row, p, [&p](float X, float Y) {
    const float tc = gradient_angle_position(X, Y, p.a0);
    const float r = std::sqrt(X * X + Y * Y);
    if (!(r * kGradientTwoPi / 255.0f < 1.0f)) return tc * 255.0f;
    // Offsets from the centre value, not positions, are averaged so the seam
    // (1 back to 0) never blends into mid-ramp colours.
    float offsets = 0;
    for (const float oy : {-0.25f, 0.25f})
      for (const float ox : {-0.25f, 0.25f})
        offsets += gradient_wrap_unit(gradient_angle_position(X + ox, Y + oy, p.a0) - tc + 0.5f) - 0.5f;
    return gradient_wrap_unit(tc + offsets * 0.25f) * 255.0f;
  });
}

GradientRamp ramp_from_gradient_stops(std::span<const document::GradientStop> stops, bool reverse,
                                      document::Rgb8 main) {
  GradientRamp ramp{};
  for (int i = 0; i < 256; ++i) {
    const float t = static_cast<float>(i) / 255.0f;
    const document::Rgba8 c = document::sample_gradient_stops(stops, reverse ? 1.0f - t : t, main);
    ramp[i * 4 + 0] = c.r;
    ramp[i * 4 + 1] = c.g;
    ramp[i * 4 + 2] = c.b;
    ramp[i * 4 + 3] = c.a;
  }
  return ramp;
}

void render_gradient_fill(std::span<std::uint8_t> pixels, std::uint64_t width, std::uint64_t height,
                          GradientPoint start, GradientPoint end, const GradientRamp& ramp, GradientShape shape,
                          bool dither) {
  if (width == 0 || pixels.size() / 4 / width != height || pixels.size() != width * height * 4) return;
  const float dx = end.x - start.x, dy = end.y - start.y;
  const float len2 = dx * dx + dy * dy;
  if (!(len2 >= 1.0f)) {
    std::fill(pixels.begin(), pixels.end(), std::uint8_t{0});
    return;
  }
  GradientRowParams p;
  p.width = width;
  p.x0 = start.x;
  p.y0 = start.y;
  p.dx = dx;
  p.dy = dy;
  p.s = 1.0f / len2;
  p.k = 1.0f / std::sqrt(len2);
  p.a0 = gradient_fast_angle(dx, dy);
  p.dither = dither;
  p.table = &ramp;
  void (*row_body)(std::uint64_t, std::span<std::uint8_t>, const GradientRowParams&) = gradient_row_linear;
  switch (shape) {
    case GradientShape::Linear: row_body = gradient_row_linear; break;
    case GradientShape::Radial: row_body = gradient_row_radial; break;
    case GradientShape::Reflected: row_body = gradient_row_reflected; break;
    case GradientShape::Conical: row_body = gradient_row_angle; break;
    case GradientShape::Diamond: row_body = gradient_row_diamond; break;
  }
  for_each_chunk(
      loop_runs_on_pool(LoopRule::Share, width * height), 0,
      [&](std::uint64_t y, std::span<std::uint8_t> row) { row_body(y, row, p); }, chunks(pixels, width * 4));
}

}  // namespace tamsel::paint
