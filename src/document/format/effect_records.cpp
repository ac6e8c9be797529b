#include "document/format/effect_records.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "document/edit_history.h"

namespace tamsel::format {

namespace dm = tamsel::document;

namespace {

// A non-negative finite amount (-0.0 passes) at most `max`.
bool fxr_amount(float v, float max) { return std::isfinite(v) && v >= 0 && v <= max; }
bool fxr_angle(float v) { return std::isfinite(v) && std::fabs(v) <= 360.0f; }

// Stored blend indices 0..29; the model's Pass Through (26) has none.
std::optional<uint8_t> fxr_blend_from_index(uint32_t index) {
  if (index > 29) return std::nullopt;
  return static_cast<uint8_t>(index < 26 ? index : index + 1);
}
uint32_t fxr_blend_to_index(uint8_t mode) {
  if (mode < 26) return mode;
  if (mode == dm::kEffectBlendPassThrough) return 0;
  return std::min<uint32_t>(mode - 1u, 29u);
}

dm::Rgb8 fxr_rgb(const Rgb8& c) { return {c[0], c[1], c[2]}; }
Rgb8 fxr_wire_rgb(const dm::Rgb8& c) { return {c.r, c.g, c.b}; }

std::optional<dm::ShadowEffect> fxr_shadow(const EffectShadowWire& w) {
  const auto blend = fxr_blend_from_index(w.blend_mode);
  if (!blend || !fxr_amount(w.opacity, 1) || !fxr_angle(w.angle) || !fxr_amount(w.distance, 1000) ||
      !fxr_amount(w.spread, 1) || !fxr_amount(w.size, 1000)) {
    return std::nullopt;
  }
  return dm::ShadowEffect{w.opacity, w.angle, w.distance, w.spread, w.size, fxr_rgb(w.color), *blend};
}

std::optional<dm::StrokeEffect> fxr_stroke(const EffectStrokeWire& w) {
  const auto blend = fxr_blend_from_index(w.blend_mode);
  if (!blend || !fxr_amount(w.opacity, 1) || !fxr_amount(w.size, 1000) || w.position > 2) return std::nullopt;
  return dm::StrokeEffect{w.opacity, w.size, fxr_rgb(w.color), *blend, w.position};
}

std::optional<dm::ColorOverlayEffect> fxr_overlay(const EffectOverlayWire& w) {
  const auto blend = fxr_blend_from_index(w.blend_mode);
  if (!blend || !fxr_amount(w.opacity, 1)) return std::nullopt;
  return dm::ColorOverlayEffect{w.opacity, fxr_rgb(w.color), *blend};
}

std::optional<dm::OuterGlowEffect> fxr_outer_glow(const EffectGlowWire& w) {
  const auto blend = fxr_blend_from_index(w.blend_mode);
  if (!blend || !fxr_amount(w.opacity, 1) || !fxr_amount(w.spread, 1) || !fxr_amount(w.size, 1000)) {
    return std::nullopt;
  }
  return dm::OuterGlowEffect{w.opacity, w.spread, w.size, fxr_rgb(w.color), *blend};
}

std::optional<dm::InnerGlowEffect> fxr_inner_glow(const EffectInnerGlowWire& w) {
  const auto blend = fxr_blend_from_index(w.blend_mode);
  if (!blend || !fxr_amount(w.opacity, 1) || !fxr_amount(w.choke, 1) || !fxr_amount(w.size, 1000) ||
      w.source > 1) {
    return std::nullopt;
  }
  return dm::InnerGlowEffect{w.opacity, w.choke, w.size, fxr_rgb(w.color), *blend, w.source};
}

std::optional<dm::GradientOverlayEffect> fxr_gradient(EffectGradientOverlayWire&& w) {
  const auto blend = fxr_blend_from_index(w.blend_mode);
  if (!blend || !fxr_amount(w.opacity, 1) || !fxr_angle(w.angle) || !std::isfinite(w.scale) || w.shape > 4) {
    return std::nullopt;
  }
  dm::GradientOverlayEffect g;
  g.stops.clear();
  for (const auto& s : w.stops) g.stops.push_back({s.position, s.opacity, fxr_rgb(s.color)});
  g.opacity = w.opacity;
  g.angle = w.angle;
  g.scale = w.scale;
  g.reverse = w.reverse ? 1 : 0;
  g.align_with_layer = w.align_with_layer ? 1 : 0;
  g.shape = w.shape;
  g.blend_mode = *blend;
  return g;
}

// The stored pattern keeps two texts: the pattern's name and its id.
std::optional<dm::PatternOverlayEffect> fxr_pattern(EffectPatternOverlayWire&& w) {
  const auto blend = fxr_blend_from_index(w.blend_mode);
  if (!blend || !fxr_amount(w.opacity, 1)) return std::nullopt;
  dm::PatternOverlayEffect p;
  p.pixels = std::move(w.pattern.pixels);
  p.width = w.pattern.width;
  p.height = w.pattern.height;
  p.name = std::move(w.pattern.id_1);
  p.id = std::move(w.pattern.id_2);
  p.scale = w.pattern.scale;
  p.offset_x = w.pattern.offset_x;
  p.offset_y = w.pattern.offset_y;
  p.opacity = w.opacity;
  p.blend_mode = *blend;
  return p;
}

std::optional<dm::BevelEffect> fxr_bevel(const EffectBevelWire& w) {
  const auto hb = fxr_blend_from_index(w.highlight.blend_mode);
  const auto sb = fxr_blend_from_index(w.shadow.blend_mode);
  if (!hb || !sb || !std::isfinite(w.depth) || !fxr_amount(w.size, 1000) || !fxr_amount(w.soften, 1000) ||
      !fxr_angle(w.angle) || !std::isfinite(w.altitude) || !fxr_amount(w.highlight.opacity, 1) ||
      !fxr_amount(w.shadow.opacity, 1)) {
    return std::nullopt;
  }
  dm::BevelEffect b;
  b.highlight_opacity = w.highlight.opacity;
  b.highlight_color = fxr_rgb(w.highlight.color);
  b.highlight_blend_mode = *hb;
  b.shadow_opacity = w.shadow.opacity;
  b.shadow_color = fxr_rgb(w.shadow.color);
  b.shadow_blend_mode = *sb;
  b.depth = w.depth;
  b.size = w.size;
  b.soften = w.soften;
  b.angle = w.angle;
  b.altitude = w.altitude;
  b.style = w.style;
  b.direction = w.direction ? 1 : 0;
  return b;
}

// Converts every entry of `in` with `conv` into `out`; false on the first
// entry that fails.
template <class In, class Out, class Conv>
bool fxr_convert_all(In&& in, std::vector<Out>& out, Conv conv) {
  for (auto& w : in) {
    auto v = conv(std::move(w));
    if (!v) return false;
    out.push_back(std::move(*v));
  }
  return true;
}

template <class Fn>
void fxr_for_each_layer(std::vector<dm::Layer>& layers, dm::EditHistory& history, Fn&& fn) {
  for (auto& l : layers) fn(l);
  for (auto* stack : {&history.undo, &history.redo}) {
    for (auto& e : *stack) {
      if (auto* r = e.template as<dm::entry::LayerRemoved>()) fn(r->layer);
    }
  }
}

bool fxr_borne_once(const LayerIdIndex& index, uint64_t id) {
  auto it = index.find(id);
  return it != index.end() && it->second == 1;
}

}  // namespace

void encode_layer_effect_records(const dm::Layer& layer, std::vector<LayerEffectsEntry>& main,
                                 std::vector<LayerEffectsExtraWire>& extra) {
  if (!layer.effects) return;
  const dm::LayerEffects& fx = layer.effects->effects;
  LayerEffectsEntry m;
  m.layer_id = layer.id;
  m.generated_layer_ids = layer.effects->outputs;
  auto shadow = [](const dm::ShadowEffect& s) {
    return EffectShadowWire{fxr_wire_rgb(s.color), fxr_blend_to_index(s.blend_mode), s.opacity, s.angle,
                            s.distance, s.spread, s.size};
  };
  for (const auto& s : fx.drop_shadows) m.effects.drop_shadows.push_back(shadow(s));
  for (const auto& s : fx.inner_shadows) m.effects.inner_shadows.push_back(shadow(s));
  if (const auto& g = fx.outer_glow) {
    m.effects.outer_glow =
        EffectGlowWire{fxr_wire_rgb(g->color), fxr_blend_to_index(g->blend_mode), g->opacity, g->spread, g->size};
  }
  for (const auto& s : fx.strokes) {
    m.effects.strokes.push_back(
        EffectStrokeWire{fxr_wire_rgb(s.color), fxr_blend_to_index(s.blend_mode), s.opacity, s.size, s.position});
  }
  for (const auto& c : fx.color_overlays) {
    m.effects.color_overlays.push_back(
        EffectOverlayWire{fxr_wire_rgb(c.color), fxr_blend_to_index(c.blend_mode), c.opacity});
  }
  main.push_back(std::move(m));

  if (fx.inner_glows.empty() && fx.gradient_overlays.empty() && fx.pattern_overlays.empty() && !fx.bevel) return;
  LayerEffectsExtraWire x;
  x.layer_id = layer.id;
  for (const auto& g : fx.inner_glows) {
    x.inner_glows.push_back(EffectInnerGlowWire{fxr_wire_rgb(g.color), fxr_blend_to_index(g.blend_mode), g.opacity,
                                                g.choke, g.size, g.source});
  }
  for (const auto& g : fx.gradient_overlays) {
    EffectGradientOverlayWire w;
    for (const auto& s : g.stops) w.stops.push_back({s.position, fxr_wire_rgb(s.color), s.opacity});
    w.shape = g.shape;
    w.reverse = g.reverse != 0;
    w.blend_mode = fxr_blend_to_index(g.blend_mode);
    w.opacity = g.opacity;
    w.angle = g.angle;
    w.scale = g.scale;
    w.align_with_layer = g.align_with_layer != 0;
    x.gradient_overlays.push_back(std::move(w));
  }
  for (const auto& p : fx.pattern_overlays) {
    EffectPatternOverlayWire w;
    w.pattern = PatternFillData{p.name, p.id, p.width, p.height, p.pixels, p.scale, p.offset_x, p.offset_y};
    w.blend_mode = fxr_blend_to_index(p.blend_mode);
    w.opacity = p.opacity;
    x.pattern_overlays.push_back(std::move(w));
  }
  if (const auto& b = fx.bevel) {
    EffectBevelWire w;
    w.style = b->style;
    w.depth = b->depth;
    w.size = b->size;
    w.soften = b->soften;
    w.angle = b->angle;
    w.altitude = b->altitude;
    w.direction = b->direction != 0;
    w.highlight = {fxr_wire_rgb(b->highlight_color), fxr_blend_to_index(b->highlight_blend_mode), b->highlight_opacity};
    w.shadow = {fxr_wire_rgb(b->shadow_color), fxr_blend_to_index(b->shadow_blend_mode), b->shadow_opacity};
    x.bevel = w;
  }
  extra.push_back(std::move(x));
}

std::optional<dm::LayerEffects> layer_effects_from_records(LayerEffectsWire&& w, LayerEffectsExtraWire* extra) {
  if (w.drop_shadows.size() > dm::kMaxEffectsPerKind || w.inner_shadows.size() > dm::kMaxEffectsPerKind ||
      w.strokes.size() > dm::kMaxEffectsPerKind || w.color_overlays.size() > dm::kMaxEffectsPerKind) {
    return std::nullopt;
  }
  dm::LayerEffects fx;
  if (!fxr_convert_all(w.drop_shadows, fx.drop_shadows, fxr_shadow)) return std::nullopt;
  if (!fxr_convert_all(w.inner_shadows, fx.inner_shadows, fxr_shadow)) return std::nullopt;
  if (w.outer_glow) {
    fx.outer_glow = fxr_outer_glow(*w.outer_glow);
    if (!fx.outer_glow) return std::nullopt;
  }
  if (!fxr_convert_all(w.strokes, fx.strokes, fxr_stroke)) return std::nullopt;
  if (!fxr_convert_all(w.color_overlays, fx.color_overlays, fxr_overlay)) return std::nullopt;
  if (extra) {
    if (!fxr_convert_all(extra->inner_glows, fx.inner_glows, fxr_inner_glow)) return std::nullopt;
    if (!fxr_convert_all(std::move(extra->gradient_overlays), fx.gradient_overlays, fxr_gradient)) return std::nullopt;
    if (!fxr_convert_all(std::move(extra->pattern_overlays), fx.pattern_overlays, fxr_pattern)) return std::nullopt;
    if (extra->bevel) {
      fx.bevel = fxr_bevel(*extra->bevel);
      if (!fx.bevel) return std::nullopt;
    }
  }
  return fx;
}

void validate_layer_effects_after_load(std::vector<dm::Layer>& layers, dm::EditHistory& history,
                                       const LayerIdIndex& index, std::vector<LayerEffectsEntry>&& main_in,
                                       std::vector<LayerEffectsExtraWire>&& extra_in, uint32_t width,
                                       uint32_t height) {
  std::vector<LayerEffectsEntry> main = std::move(main_in);
  std::vector<LayerEffectsExtraWire> extra_list = std::move(extra_in);
  main_in.clear();
  extra_in.clear();
  if (main.empty()) return;

  std::unordered_map<uint64_t, uint64_t> styled_count, generated_count;
  for (const auto& r : main) {
    ++styled_count[r.layer_id];
    for (uint64_t g : r.generated_layer_ids) ++generated_count[g];
  }
  struct ExtraSlot {
    LayerEffectsExtraWire* record = nullptr;
    bool ambiguous = false;
  };
  std::unordered_map<uint64_t, ExtraSlot> extras;
  for (auto& x : extra_list) {
    auto [it, fresh] = extras.try_emplace(x.layer_id, ExtraSlot{&x, false});
    if (!fresh) it->second.ambiguous = true;
  }

  for (auto& r : main) {
    const uint64_t id = r.layer_id;
    if (styled_count[id] != 1 || !fxr_borne_once(index, id) || generated_count.contains(id)) continue;
    LayerEffectsExtraWire* extra = nullptr;
    if (auto it = extras.find(id); it != extras.end()) {
      ExtraSlot slot = it->second;
      extras.erase(it);
      if (slot.ambiguous) continue;
      extra = slot.record;
    }
    std::optional<dm::LayerEffects> converted = layer_effects_from_records(std::move(r.effects), extra);
    if (!converted) continue;
    dm::LayerEffects& fx = *converted;
    if (!dm::validate_layer_effects(fx) || !dm::check_layer_effects_memory(width, height, fx)) continue;
    if (r.generated_layer_ids.size() != dm::effect_slot_count(fx)) continue;
    std::unordered_set<uint64_t> own;
    const bool outputs_ok = std::all_of(r.generated_layer_ids.begin(), r.generated_layer_ids.end(), [&](uint64_t g) {
      if (g == id || !fxr_borne_once(index, g) || !own.insert(g).second) return false;
      if (generated_count[g] != 1 || styled_count.contains(g)) return false;
      const dm::Layer* out = find_layer_by_id(layers, history, index, g);
      return out && dm::is_plain_pixel_layer(*out);
    });
    if (!outputs_ok) continue;
    dm::Layer* styled = find_layer_by_id(layers, history, index, id);
    if (!styled) continue;
    styled->effects = std::make_unique<dm::LayerEffectState>(
        dm::LayerEffectState{std::move(fx), std::move(r.generated_layer_ids)});
  }
}

std::vector<uint64_t> collect_unusable_effect_layers(std::vector<dm::Layer>& layers, dm::EditHistory& history,
                                                     const LayerIdIndex& index) {
  std::vector<uint64_t> ids;
  fxr_for_each_layer(layers, history, [&](const dm::Layer& l) {
    if (!l.effects || !fxr_borne_once(index, l.id)) return;
    for (uint64_t g : l.effects->outputs) {
      const dm::Layer* out = find_layer_by_id(layers, history, index, g);
      if (!out || !dm::is_plain_pixel_layer(*out) || out->effects) {
        ids.push_back(l.id);
        return;
      }
    }
  });
  return ids;
}

}  // namespace tamsel::format
