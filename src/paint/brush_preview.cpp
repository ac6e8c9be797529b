#include "paint/brush_preview.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

#include "paint/dab_geometry.h"
#include "paint/pressure_curve.h"
#include "paint/stamp_kernels.h"
#include "paint/stroke_random.h"

namespace tamsel::paint {

namespace {

constexpr float kPreviewTau = 2.0f * std::numbers::pi_v<float>;
constexpr std::uint8_t kPreviewInk = 228;
// Elliptical spacing could in principle stall on a degenerate step; no real
// preview comes near this many stamps.
constexpr std::size_t kPreviewStampLimit = 200000;

// The sample stroke and what every stamp of it shares.
struct PreviewPlan {
  float r = 1;        // base radius
  float scatter = 0;  // the brush's scatter (sc)
  float margin = 0, length = 1, center_y = 0, amplitude = 0;
  float base_flow = 1;
  float flow_clamped = 0;
  std::uint32_t seed = 1;
};

Vec2 preview_path_point(const PreviewPlan& p, float u) {
  return {p.margin + u * p.length, p.center_y + p.amplitude * std::sin(kPreviewTau * u)};
}

// The pressure the preview pretends along the path: a swell in the middle.
float preview_pressure(const BrushData& b, float u) {
  return b.size_dynamics.by_pressure ? 0.35f + 0.65f * std::sin(std::numbers::pi_v<float> * u) : 1.0f;
}

float preview_signed_draw(const BrushData& b, std::uint32_t& state) {
  float g = to_signed_unit(xorshift(state));
  if (b.scatter_deviation > 0) {
    const float mag = std::pow(std::fabs(g), 3.0f * b.scatter_deviation + 1.0f);
    g = g < 0 ? -mag : mag;
  }
  return g;
}

// One position of the stroke: its scatter copies with angle jitter, flips and
// tip choice, stamped in order.
class PreviewStamper {
 public:
  PreviewStamper(const BrushData& brush, const PreviewPlan& plan, std::uint64_t w, std::uint64_t h)
      : b_(brush), plan_(plan), coverage_(w * h, 0.0f), color_(w * h * 4, 0) {
    ctx_.width = w;
    ctx_.height = h;
    ctx_.paper_texture = brush.paper_texture;
    ctx_.dual_tip = brush.dual_tip;
    ctx_.texture_rotation = brush.texture_rotation;
    ctx_.paper_grain = brush.paper_grain;
    ctx_.r = ctx_.g = ctx_.b = kPreviewInk;
    ctx_.darken_overlap = brush.darken_overlap ? 1 : 0;
    target_ = {coverage_.data(), color_.data(), w, h, static_cast<std::size_t>(w), static_cast<std::size_t>(w * 4)};
    random_ = plan.seed;
  }

  void stamp_position(Vec2 at, float radius, float flow, float angle, float roundness) {
    const std::uint32_t copies = plan_.scatter > 0 ? std::max<std::uint32_t>(b_.scatter_count, 1) : 1;
    for (std::uint32_t i = 0; i < copies && stamps_ < kPreviewStampLimit; ++i, ++stamps_) {
      Vec2 offset{0, 0};
      if (plan_.scatter > 0) {
        const float gx = preview_signed_draw(b_, random_);
        const float gy = preview_signed_draw(b_, random_);
        offset = {gx * plan_.scatter * plan_.r, gy * plan_.scatter * plan_.r};
      }
      const float jitter = to_signed_unit(xorshift(random_));
      Dab d;
      d.x = at.x + offset.x;
      d.y = at.y + offset.y;
      d.radius = radius;
      d.flow = flow;
      d.hardness = b_.hardness;
      d.angle = angle + jitter * b_.angle_jitter * std::numbers::pi_v<float>;
      d.roundness = roundness;
      d.feather = b_.antialias;
      d.r = d.g = d.b = kPreviewInk;
      const std::uint32_t xb = std::bit_cast<std::uint32_t>(d.x), yb = std::bit_cast<std::uint32_t>(d.y);
      const std::uint32_t fh = (xb * 0x85EBCA6Bu) ^ (yb >> 17);
      d.flip_x = b_.random_flip_h ? static_cast<std::uint8_t>((fh ^ (fh >> 13)) & 1u) : 0;
      d.flip_y = b_.random_flip_v ? static_cast<std::uint8_t>(((fh >> 1) ^ (fh >> 14)) & 1u) : 0;
      if (const TipImage* tip = tip_for(xb, yb)) {
        stamp_tip_image_dab_rows(d, *tip, ctx_, target_);
      } else {
        stamp_round_dab_rows(d, ctx_, target_);
      }
    }
  }

  // The colour buffer's coverage as the light-on-dark image.
  RgbaImage finish(float opacity) {
    for (std::size_t i = 0; i + 3 < color_.size(); i += 4) {
      const float v = color_[i + 3] / 255.0f * opacity;
      const auto channel = [v](float base, float span) {
        return static_cast<std::uint8_t>(std::clamp(std::round(base + span * v), 0.0f, 255.0f));
      };
      color_[i] = channel(3, 229);
      color_[i + 1] = channel(3, 232);
      color_[i + 2] = channel(4, 238);
      color_[i + 3] = 255;
    }
    RgbaImage out;
    out.width = static_cast<std::uint32_t>(ctx_.width);
    out.height = static_cast<std::uint32_t>(ctx_.height);
    out.pixels = std::move(color_);
    return out;
  }

 private:
  // The main tip, or one of the extra tips picked by the stamp's position.
  const TipImage* tip_for(std::uint32_t xb, std::uint32_t yb) const {
    if (b_.extra_tips.empty()) return b_.tip.get();
    const std::uint64_t total = b_.extra_tips.size() + (b_.tip ? 1 : 0);
    std::uint32_t h = (xb * 0x85EBCA6Bu) ^ std::rotl(yb, 15);
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    const std::uint64_t index = h % total;
    if (b_.tip) return index == 0 ? b_.tip.get() : b_.extra_tips[index - 1].get();
    return b_.extra_tips[index].get();
  }

  const BrushData& b_;
  const PreviewPlan& plan_;
  std::vector<float> coverage_;
  std::vector<std::uint8_t> color_;
  StampContext ctx_;
  StampTarget target_;
  std::uint32_t random_ = 1;
  std::size_t stamps_ = 0;
};

float preview_direction_angle(const BrushData& b, Vec2 dir) {
  if (b.tip_orientation == static_cast<std::uint8_t>(TipOrientation::fixed)) return b.angle;
  return b.angle + std::atan2(dir.y, dir.x);
}

void stamp_preview_regular(const BrushData& b, const PreviewPlan& plan, PreviewStamper& stamper, float step) {
  const auto n = static_cast<std::uint64_t>(std::max(std::ceil(plan.length / step), 1.0f));
  for (std::uint64_t i = 0; i <= n; ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(n);
    const float q = preview_pressure(b, u);
    float radius = std::max(plan.r * q, 0.7f);
    if (plan.scatter > 0) radius *= b.particle_size;
    const float slope = kPreviewTau * plan.amplitude * std::cos(kPreviewTau * u);
    const float angle = preview_direction_angle(b, {plan.length, slope});
    const float flow = b.flow_dynamics.by_pressure ? plan.base_flow * q : plan.base_flow;
    stamper.stamp_position(preview_path_point(plan, u), radius, flow, angle, b.roundness);
  }
}

void stamp_preview_elliptical(const BrushData& brush, const PreviewPlan& plan, PreviewStamper& stamper) {
  BrushData copy = brush;
  copy.size = 2 * plan.r;
  const auto diameter = [&](float q) { return dynamics_factor(copy.size_dynamics, q) * 2 * plan.r; };
  const auto roundness = [&](float q) {
    return std::min(1.0f, std::max(0.05f, copy.roundness * dynamics_factor(copy.roundness_dynamics, q)));
  };
  const auto stamp = [&](Vec2 at, float q, float theta, float ratio) {
    float radius = std::max(0.5f * diameter(q), 0.7f);
    if (plan.scatter > 0) radius *= copy.particle_size;
    const float factor = dynamics_factor(copy.flow_dynamics, q);
    const float flow = copy.flow > 1 ? factor
                                     : factor * (1 - std::pow(1 - plan.flow_clamped,
                                                              std::min(std::max(ratio, 0.001f), 4.0f)));
    stamper.stamp_position(at, radius, flow, theta, roundness(q));
  };
  constexpr int kSegments = 64;
  const auto pressure_at = [&](int k) { return preview_pressure(copy, static_cast<float>(k) / kSegments); };

  const Vec2 first_dir{plan.length / kSegments, plan.amplitude * std::sin(kPreviewTau / kSegments)};
  const float q0 = pressure_at(0);
  const float theta0 = preview_direction_angle(copy, first_dir);
  stamp(preview_path_point(plan, 0), q0, theta0,
        dab_step_along_segment(copy, diameter(q0), roundness(q0), first_dir, theta0).ratio);

  Vec2 carried{0, 0};
  std::size_t steps = 0;
  for (int k = 1; k <= kSegments; ++k) {
    const Vec2 a = preview_path_point(plan, static_cast<float>(k - 1) / kSegments);
    const Vec2 b = preview_path_point(plan, static_cast<float>(k) / kSegments);
    const Vec2 v{b.x - a.x, b.y - a.y};
    const float qa = pressure_at(k - 1), qb = pressure_at(k);
    const float theta = preview_direction_angle(copy, v);
    float tau = 0;
    while (tau < 1 && ++steps < kPreviewStampLimit) {
      const float q = qa + (qb - qa) * tau;
      const Vec2 rest{v.x * (1 - tau), v.y * (1 - tau)};
      const std::optional<float> lambda = ellipse_exit_fraction(copy, diameter(q), roundness(q), theta, carried, rest);
      if (!lambda) {
        carried = {carried.x + rest.x, carried.y + rest.y};
        break;
      }
      tau += *lambda * (1 - tau);
      const float qt = qa + (qb - qa) * tau;
      const float ratio = dab_step_along_segment(copy, diameter(qt), roundness(qt), v, theta).ratio;
      stamp({a.x + v.x * tau, a.y + v.y * tau}, qt, theta, ratio);
      carried = {0, 0};
    }
  }
}

}  // namespace

RgbaImage render_brush_preview_stroke(const BrushData& brush, std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0 || width > kBrushPreviewMaxPixels || height > kBrushPreviewMaxPixels ||
      width * height > kBrushPreviewMaxPixels) {
    return {};
  }
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float spacing = std::max(brush.spacing, 0.001f);
  const float flow = std::max(brush.flow, 0.0f);
  const float opacity = std::max(brush.opacity, 0.05f);
  const float size = std::max(brush.size, 2.0f);

  PreviewPlan plan;
  const float s0 = std::max(0.05f * h, 1.0f);
  const float t = size > 90 ? 1.0f : std::sqrt(size / 90);
  plan.r = std::max(s0 + (0.34f * h - s0) * t, 1.0f);
  const float step = std::max(brush.spacing * 2 * plan.r, 1.0f);
  plan.flow_clamped = flow;
  plan.base_flow = flow > 1 ? 1.0f : 1 - std::pow(1 - flow, spacing > 4 ? 4.0f : spacing);
  plan.scatter = brush.scatter;
  const float scatter_reach = std::max(plan.scatter, 0.0f) * plan.r;
  const float particle = plan.scatter > 0 ? std::clamp(brush.particle_size, 0.05f, 1.0f) * plan.r : plan.r;
  plan.margin = plan.r + scatter_reach + 2;
  plan.length = std::max(w - 2 * plan.margin, 1.0f);
  plan.center_y = 0.5f * h;
  plan.amplitude = std::max(0.0f, 0.5f * h - scatter_reach - particle - 0.12f * h);
  std::uint32_t seed = 0x9E3779B9u;
  for (const char c : brush.name) seed = seed * 31u + static_cast<std::uint8_t>(c);
  plan.seed = seed == 0 ? 1 : seed;

  PreviewStamper stamper(brush, plan, width, height);
  if (uses_elliptical_spacing(brush)) {
    stamp_preview_elliptical(brush, plan, stamper);
  } else {
    stamp_preview_regular(brush, plan, stamper, step);
  }
  return stamper.finish(opacity > 1 ? 1.0f : opacity);
}

}  // namespace tamsel::paint
