#include "document/layer_effects.h"

#include <cmath>
#include <limits>

namespace tamsel::document {

namespace {

constexpr std::array<std::string_view, kEffectKindCount> kEffectLayerNames = {
    "Drop Shadow",  "Outer Glow", "Pattern Fill", "Gradient Fill", "Inner Shadow",
    "Color Fill",   "Inner Glow", "Stroke",       "Bevel Shadows", "Bevel Highlights"};

bool fx_in_range(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }
bool fx_in_range_d(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }
bool fx_angle_ok(float v) { return std::isfinite(v) && std::fabs(v) <= 360.0f; }
bool fx_blend_ok(uint8_t mode) { return mode != kEffectBlendPassThrough; }
bool fx_unit(float v) { return fx_in_range(v, 0, 1); }

bool fx_shadows_valid(const std::vector<ShadowEffect>& list) {
  for (const auto& s : list) {
    if (!fx_unit(s.opacity) || !fx_angle_ok(s.angle) || !fx_in_range(s.distance, 0, 1000) ||
        !fx_unit(s.spread) || !fx_in_range(s.size, 0, 1000) || !fx_blend_ok(s.blend_mode)) {
      return false;
    }
  }
  return true;
}

bool fx_gradient_valid(const GradientOverlayEffect& g) {
  if (g.stops.size() < 2 || g.stops.size() > 16) return false;
  for (std::size_t i = 0; i < g.stops.size(); ++i) {
    const auto& s = g.stops[i];
    if (!fx_unit(s.position) || !fx_unit(s.opacity)) return false;
    if (i > 0 && s.position < g.stops[i - 1].position) return false;
  }
  return fx_unit(g.opacity) && fx_angle_ok(g.angle) && fx_in_range(g.scale, 0.1f, 1.5f) &&
         fx_blend_ok(g.blend_mode);
}

bool fx_pattern_valid(const PatternOverlayEffect& p) {
  if (p.width < 1 || p.width > 8192 || p.height < 1 || p.height > 8192) return false;
  if (p.pixels.size() != uint64_t{p.width} * p.height * 4) return false;
  return fx_in_range_d(p.scale, 1, 1000) && fx_in_range_d(p.offset_x, -1e6, 1e6) &&
         fx_in_range_d(p.offset_y, -1e6, 1e6) && fx_unit(p.opacity) && fx_blend_ok(p.blend_mode);
}

bool fx_bevel_valid(const BevelEffect& b) {
  return fx_in_range(b.depth, 0.01f, 10) && fx_in_range(b.size, 0, 1000) &&
         fx_in_range(b.soften, 0, 1000) && fx_angle_ok(b.angle) && fx_in_range(b.altitude, 0, 90) &&
         fx_unit(b.highlight_opacity) && fx_blend_ok(b.highlight_blend_mode) &&
         fx_unit(b.shadow_opacity) && fx_blend_ok(b.shadow_blend_mode);
}

bool fx_mul_overflows(uint64_t a, uint64_t b, uint64_t& out) { return __builtin_mul_overflow(a, b, &out); }

}  // namespace

std::string_view effect_kind_key(EffectKind kind) {
  switch (kind) {
    case EffectKind::bevel_shadows:
    case EffectKind::bevel_highlights:
      return kEffectKeys[8];
    default:
      return kEffectKeys[static_cast<uint8_t>(kind)];
  }
}

std::string_view effect_kind_layer_name(EffectKind kind) {
  return kEffectLayerNames[static_cast<uint8_t>(kind) % kEffectKindCount];
}

EffectPlacement effect_kind_placement(EffectKind kind) {
  switch (kind) {
    case EffectKind::drop_shadow:
    case EffectKind::outer_glow:
      return EffectPlacement::below;
    case EffectKind::stroke:
    case EffectKind::bevel_shadows:
    case EffectKind::bevel_highlights:
      return EffectPlacement::top;
    default:
      return EffectPlacement::inner;
  }
}

std::vector<EffectSlot> effect_output_slots(const LayerEffects& s) {
  std::vector<EffectSlot> slots;
  auto add = [&](std::size_t n, EffectKind kind) {
    for (std::size_t i = 0; i < n; ++i) slots.push_back({i, kind});
  };
  add(s.drop_shadows.size(), EffectKind::drop_shadow);
  add(s.outer_glow ? 1 : 0, EffectKind::outer_glow);
  add(s.pattern_overlays.size(), EffectKind::pattern_overlay);
  add(s.gradient_overlays.size(), EffectKind::gradient_overlay);
  add(s.inner_shadows.size(), EffectKind::inner_shadow);
  add(s.color_overlays.size(), EffectKind::color_overlay);
  add(s.inner_glows.size(), EffectKind::inner_glow);
  add(s.strokes.size(), EffectKind::stroke);
  add(s.bevel ? 1 : 0, EffectKind::bevel_shadows);
  add(s.bevel ? 1 : 0, EffectKind::bevel_highlights);
  return slots;
}

uint64_t effect_slot_count(const LayerEffects& s) {
  return s.drop_shadows.size() + s.inner_shadows.size() + s.strokes.size() + s.color_overlays.size() +
         s.inner_glows.size() + s.gradient_overlays.size() + s.pattern_overlays.size() +
         (s.outer_glow ? 1 : 0) + (s.bevel ? 2 : 0);
}

uint64_t layer_effect_enabled_by_key(const LayerEffects& s, std::string_view key) {
  if (key == "drop_shadow") return s.drop_shadows.size();
  if (key == "outer_glow") return s.outer_glow ? 1 : 0;
  if (key == "pattern_overlay") return s.pattern_overlays.size();
  if (key == "gradient_overlay") return s.gradient_overlays.size();
  if (key == "inner_shadow") return s.inner_shadows.size();
  if (key == "color_overlay") return s.color_overlays.size();
  if (key == "inner_glow") return s.inner_glows.size();
  if (key == "stroke") return s.strokes.size();
  if (key == "bevel") return s.bevel ? 1 : 0;
  return 0;
}

std::optional<EffectSlotAttributes> effect_slot_attributes(const LayerEffects& s, EffectSlot slot) {
  const uint64_t i = slot.instance;
  auto from = [](const auto& list, uint64_t k, bool clip) -> std::optional<EffectSlotAttributes> {
    if (k >= list.size()) return std::nullopt;
    return EffectSlotAttributes{list[k].opacity, list[k].blend_mode, clip};
  };
  switch (slot.kind) {
    case EffectKind::drop_shadow:
      return from(s.drop_shadows, i, false);
    case EffectKind::outer_glow:
      if (!s.outer_glow || i != 0) return std::nullopt;
      return EffectSlotAttributes{s.outer_glow->opacity, s.outer_glow->blend_mode, false};
    case EffectKind::pattern_overlay:
      return from(s.pattern_overlays, i, true);
    case EffectKind::gradient_overlay:
      return from(s.gradient_overlays, i, true);
    case EffectKind::inner_shadow:
      return from(s.inner_shadows, i, true);
    case EffectKind::color_overlay:
      return from(s.color_overlays, i, true);
    case EffectKind::inner_glow:
      return from(s.inner_glows, i, true);
    case EffectKind::stroke:
      if (i >= s.strokes.size()) return std::nullopt;
      return EffectSlotAttributes{s.strokes[i].opacity, s.strokes[i].blend_mode,
                                  s.strokes[i].position == kStrokeInside};
    case EffectKind::bevel_shadows:
      if (!s.bevel || i != 0) return std::nullopt;
      return EffectSlotAttributes{s.bevel->shadow_opacity, s.bevel->shadow_blend_mode,
                                  s.bevel->style == kBevelInner};
    case EffectKind::bevel_highlights:
      if (!s.bevel || i != 0) return std::nullopt;
      return EffectSlotAttributes{s.bevel->highlight_opacity, s.bevel->highlight_blend_mode,
                                  s.bevel->style == kBevelInner};
  }
  return std::nullopt;
}

std::string effect_output_name(std::string_view owner_name, EffectKind kind) {
  std::string name(owner_name);
  name += "'s ";
  name += effect_kind_layer_name(kind);
  return name;
}

bool validate_layer_effects(const LayerEffects& s) {
  const bool any = !s.drop_shadows.empty() || !s.inner_shadows.empty() || !s.strokes.empty() ||
                   !s.color_overlays.empty() || !s.inner_glows.empty() ||
                   !s.gradient_overlays.empty() || !s.pattern_overlays.empty() || s.outer_glow ||
                   s.bevel;
  if (!any || !s.unsupported.empty()) return false;
  for (std::size_t n : {s.drop_shadows.size(), s.inner_shadows.size(), s.strokes.size(),
                        s.color_overlays.size(), s.inner_glows.size(), s.gradient_overlays.size(),
                        s.pattern_overlays.size()}) {
    if (n > kMaxEffectsPerKind) return false;
  }
  if (!fx_shadows_valid(s.drop_shadows) || !fx_shadows_valid(s.inner_shadows)) return false;
  if (const auto& g = s.outer_glow;
      g && !(fx_unit(g->opacity) && fx_unit(g->spread) && fx_in_range(g->size, 0, 1000) &&
             fx_blend_ok(g->blend_mode))) {
    return false;
  }
  for (const auto& st : s.strokes) {
    if (!fx_unit(st.opacity) || !fx_in_range(st.size, 0, 1000) || !fx_blend_ok(st.blend_mode)) return false;
  }
  for (const auto& c : s.color_overlays) {
    if (!fx_unit(c.opacity) || !fx_blend_ok(c.blend_mode)) return false;
  }
  for (const auto& g : s.inner_glows) {
    if (!fx_unit(g.opacity) || !fx_unit(g.choke) || !fx_in_range(g.size, 0, 1000) ||
        !fx_blend_ok(g.blend_mode)) {
      return false;
    }
  }
  for (const auto& g : s.gradient_overlays) {
    if (!fx_gradient_valid(g)) return false;
  }
  for (const auto& p : s.pattern_overlays) {
    if (!fx_pattern_valid(p)) return false;
  }
  return !s.bevel || fx_bevel_valid(*s.bevel);
}

Result<uint64_t> check_layer_effects_memory(uint32_t width, uint32_t height, const LayerEffects& s) {
  const uint64_t n = uint64_t{width} * height;
  auto workspace_error = [] {
    return make_error(ErrorCode::limit, "the layer-effects workspace size overflowed");
  };
  if (n == 0 || n >= (uint64_t{1} << 62)) return workspace_error();
  const uint64_t k = 8 + s.drop_shadows.size() + s.inner_shadows.size() + (s.outer_glow ? 1 : 0) +
                     2 * s.strokes.size() + s.color_overlays.size() + s.inner_glows.size() +
                     s.gradient_overlays.size() + s.pattern_overlays.size() + (s.bevel ? 5 : 0);
  uint64_t bytes = 0;
  if (fx_mul_overflows(n, 4, bytes) || fx_mul_overflows(bytes, k, bytes)) return workspace_error();
  if (bytes > kEffectsWorkspaceLimit) {
    return make_error(ErrorCode::limit,
                      "the layer-effects workspace needs " + std::to_string(bytes) +
                          " bytes, above the 1073741824-byte safe limit");
  }
  std::vector<float> sizes;
  for (const auto& d : s.drop_shadows) sizes.push_back(d.size);
  for (const auto& d : s.inner_shadows) sizes.push_back(d.size);
  if (s.outer_glow) sizes.push_back(s.outer_glow->size);
  for (const auto& g : s.inner_glows) sizes.push_back(g.size);
  if (s.bevel) sizes.push_back(s.bevel->soften);
  uint64_t samples = 0;
  for (float v : sizes) {
    auto blur_error = [] {
      return make_error(ErrorCode::limit, "the layer-effects blur work overflowed");
    };
    if (!fx_in_range(v, 0, 1000)) return blur_error();
    const float sigma = v * 0.35714287f;
    if (sigma < 0.5f) continue;
    const uint64_t taps = 2 * static_cast<uint64_t>(std::ceil(3.0f * sigma)) + 1;
    uint64_t add = 0;
    if (fx_mul_overflows(2 * n, taps, add) || __builtin_add_overflow(samples, add, &samples)) {
      return blur_error();
    }
  }
  if (samples > kEffectsBlurSampleLimit) {
    return make_error(ErrorCode::limit,
                      "the layer-effects blur needs " + std::to_string(samples) +
                          " kernel samples, above the 268435456-sample safe limit");
  }
  return bytes;
}

}  // namespace tamsel::document
