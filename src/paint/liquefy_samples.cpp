#include "paint/liquefy_samples.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamsel::paint {
namespace {

constexpr float kLiquefyStill = 0.0001f;  // moves at most this far count as no motion

std::uint64_t liquefy_sat_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_mul_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

std::uint64_t liquefy_sat_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_add_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

float clamp_or(float value, float lo, float hi, float fallback) {
  return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

}  // namespace

float clamp_liquefy_size(float size) { return clamp_or(size, 12.0f, 1024.0f, 12.0f); }
float clamp_liquefy_strength(float strength) { return clamp_or(strength, 0.0f, 1.0f, 0.0f); }

LiquefyBrushGeometry liquefy_brush_geometry(float size) {
  LiquefyBrushGeometry g;
  g.radius = std::isfinite(size) ? std::max(size / 2.0f, 1.0f) : 1.0f;
  g.spacing = std::max(g.radius * 0.1f, 1.0f);
  g.first_step = std::min(g.spacing, 8.0f);
  // The snapshot covers the brush and the margin a displaced pixel reads from.
  const double side = std::ceil(2.0 * (double(g.radius) * 1.25 + 2.0)) + 2.0;
  g.dab_side = static_cast<std::uint32_t>(std::clamp(side, 1.0, 4'294'967'295.0));
  return g;
}

std::uint64_t liquefy_memory_estimate(std::uint32_t width, std::uint32_t height, std::uint64_t targets,
                                      std::uint32_t dab_side) {
  const std::uint64_t tiles = ((std::uint64_t{width} + 255) / 256) * ((std::uint64_t{height} + 255) / 256);
  const std::uint64_t tile_targets = liquefy_sat_mul(tiles, targets);
  const std::uint64_t canvases = liquefy_sat_mul(liquefy_sat_mul(std::uint64_t{width} * height, 4), targets);
  const std::uint64_t groups = tile_targets / 64 + (tile_targets % 64 != 0 ? 1 : 0);
  std::uint64_t total = liquefy_sat_add(canvases, liquefy_sat_mul(groups, 16ull * 1024 * 1024));
  total = liquefy_sat_add(total, liquefy_sat_mul(tile_targets, 262'144));
  return liquefy_sat_add(total, liquefy_sat_mul(std::uint64_t{dab_side} * dab_side, 4));
}

LiquefySampler::LiquefySampler(const LiquefyBrushGeometry& geometry)
    : spacing_(geometry.spacing),
      first_step_(geometry.first_step),
      budget_(geometry.first_step),
      remaining_(geometry.first_step) {}

void LiquefySampler::press(float x, float y, float pressure, bool alt) {
  const float p = std::clamp(pressure, 0.0f, 1.0f);
  budget_ = remaining_ = first_step_;
  alt_held_ = alt;
  if (std::isfinite(x) && std::isfinite(y) && std::isfinite(p)) {
    pending_ = Pending{x, y, p};
    previous_ = std::array<float, 2>{x, y};
  } else {
    pending_.reset();
    previous_.reset();
  }
}

void LiquefySampler::move(float x, float y, float pressure, bool alt, std::vector<LiquefySample>& out) {
  const float p = std::clamp(pressure, 0.0f, 1.0f);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(p)) return;
  if (!pending_) {
    budget_ = remaining_ = first_step_;
    pending_ = Pending{x, y, p};
    previous_ = std::array<float, 2>{x, y};
    return;
  }
  const Pending q = *pending_;
  const float dx = x - q.x, dy = y - q.y;
  const float d = std::hypot(dx, dy);
  if (d > kLiquefyStill) {
    alt_held_ = alt;
    float s = remaining_;
    float last = 0.0f;
    bool first = true;
    while (s <= d) {
      const float t = s / d;
      LiquefySample sample;
      sample.x = q.x + t * dx;
      sample.y = q.y + t * dy;
      const std::array<float, 2> from = previous_.value_or(std::array<float, 2>{q.x, q.y});
      sample.delta_x = sample.x - from[0];
      sample.delta_y = sample.y - from[1];
      sample.pressure = q.pressure + (p - q.pressure) * t;
      sample.weight = first ? std::clamp(budget_ / spacing_, 0.0f, 1.0f) : 1.0f;
      sample.alt = alt;
      out.push_back(sample);
      previous_ = std::array<float, 2>{sample.x, sample.y};
      budget_ = remaining_ = spacing_;
      last = s;
      first = false;
      s += spacing_;
    }
    remaining_ = std::max(remaining_ - (d - last), 0.0f);
  }
  pending_ = Pending{x, y, p};
}

void LiquefySampler::flush(std::vector<LiquefySample>& out) {
  if (pending_ && budget_ - remaining_ > kLiquefyStill) {
    LiquefySample sample;
    sample.x = pending_->x;
    sample.y = pending_->y;
    const std::array<float, 2> from = previous_.value_or(std::array<float, 2>{sample.x, sample.y});
    sample.delta_x = sample.x - from[0];
    sample.delta_y = sample.y - from[1];
    sample.pressure = pending_->pressure;
    sample.weight = std::clamp((budget_ - remaining_) / spacing_, 0.0f, 1.0f);
    sample.alt = alt_held_;
    out.push_back(sample);
  }
  budget_ = remaining_ = first_step_;
  pending_.reset();
  previous_.reset();
}

void LiquefySampler::hold(std::size_t count, bool alt, std::vector<LiquefySample>& out) {
  if (!pending_) return;
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back({pending_->x, pending_->y, 0.0f, 0.0f, pending_->pressure, 1.0f, alt});
  }
}

LiquefyRepeatTick liquefy_repeat_tick(std::chrono::nanoseconds elapsed) {
  const std::int64_t k = std::max<std::int64_t>(elapsed.count(), 0) / kLiquefyRepeatPeriod.count();
  return {static_cast<std::size_t>(std::min<std::int64_t>(k, 3)) + 1, kLiquefyRepeatPeriod * (k + 1)};
}

}  // namespace tamsel::paint
