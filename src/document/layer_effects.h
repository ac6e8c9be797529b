#pragma once
// Live layer effects: the effect stack of one raster layer (the owner), the
// binding of the owner to its generated effect layers (the outputs, one per
// output slot), the checks that decide whether a stack may be attached, and
// the memory bound of rendering it. The effects are never drawn by the
// compositor: they are rendered on the CPU into the outputs, which are
// ordinary raster layers next to the owner.
//
// Pure values and functions; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "document/gradient.h"

namespace tamsel::document {

// Blend modes of effects are layer blend mode codes (0 Normal, 1 Multiply,
// 2 Screen ...); 26 (Pass Through) is refused by the checks.
inline constexpr uint8_t kEffectBlendNormal = 0, kEffectBlendMultiply = 1, kEffectBlendScreen = 2;
inline constexpr uint8_t kEffectBlendPassThrough = 26;
inline constexpr std::size_t kMaxEffectsPerKind = 10;

// Drop shadows and inner shadows (`spread` is an inner shadow's choke).
struct ShadowEffect {
  float opacity = 0.75f, angle = 120, distance = 5, spread = 0, size = 5;
  Rgb8 color{0, 0, 0};
  uint8_t blend_mode = kEffectBlendMultiply;
  friend bool operator==(const ShadowEffect&, const ShadowEffect&) = default;
};

struct OuterGlowEffect {
  float opacity = 0.75f, spread = 0, size = 5;
  Rgb8 color{255, 255, 190};
  uint8_t blend_mode = kEffectBlendScreen;
  friend bool operator==(const OuterGlowEffect&, const OuterGlowEffect&) = default;
};

inline constexpr uint8_t kGlowSourceEdge = 0, kGlowSourceCenter = 1;
struct InnerGlowEffect {
  float opacity = 0.75f, choke = 0, size = 5;
  Rgb8 color{255, 255, 190};
  uint8_t blend_mode = kEffectBlendScreen;
  uint8_t source = kGlowSourceEdge;
  friend bool operator==(const InnerGlowEffect&, const InnerGlowEffect&) = default;
};

inline constexpr uint8_t kStrokeOutside = 0, kStrokeInside = 1, kStrokeCenter = 2;
struct StrokeEffect {
  float opacity = 1, size = 3;
  Rgb8 color{0, 0, 0};
  uint8_t blend_mode = kEffectBlendNormal;
  uint8_t position = kStrokeOutside;
  friend bool operator==(const StrokeEffect&, const StrokeEffect&) = default;
};

struct ColorOverlayEffect {
  float opacity = 1;
  Rgb8 color{255, 0, 0};
  uint8_t blend_mode = kEffectBlendNormal;
  friend bool operator==(const ColorOverlayEffect&, const ColorOverlayEffect&) = default;
};

struct OverlayGradientStop {
  float position = 0, opacity = 1;
  Rgb8 color{};
  friend bool operator==(const OverlayGradientStop&, const OverlayGradientStop&) = default;
};

// Shapes: 0 linear, 1 radial, 2 reflected, 3 conical, 4 diamond.
struct GradientOverlayEffect {
  std::vector<OverlayGradientStop> stops{{0, 1, {0, 0, 0}}, {1, 1, {255, 255, 255}}};
  float opacity = 1;
  float angle = 90;  // which way the ramp runs, counter-clockwise from the right
  float scale = 1;   // how far the ramp reaches, as a share of the span
  uint8_t reverse = 0;
  uint8_t align_with_layer = 1;  // span the layer's own bounds, not the canvas
  uint8_t shape = 0;
  uint8_t blend_mode = kEffectBlendNormal;
  friend bool operator==(const GradientOverlayEffect&, const GradientOverlayEffect&) = default;
};

// Arrives with imported files only; the editor can change and remove it.
struct PatternOverlayEffect {
  std::vector<uint8_t> pixels;  // RGBA8, width x height x 4 bytes
  uint32_t width = 0, height = 0;
  std::string name, id, source;
  double scale = 100;  // tile size against the pattern's own pixels, percent
  double offset_x = 0, offset_y = 0;
  float opacity = 1;
  uint8_t blend_mode = kEffectBlendNormal;
  friend bool operator==(const PatternOverlayEffect&, const PatternOverlayEffect&) = default;
};

inline constexpr uint8_t kBevelInner = 0, kBevelOuter = 1;
struct BevelEffect {
  float highlight_opacity = 0.75f;
  Rgb8 highlight_color{255, 255, 255};
  uint8_t highlight_blend_mode = kEffectBlendScreen;
  float shadow_opacity = 0.75f;
  Rgb8 shadow_color{0, 0, 0};
  uint8_t shadow_blend_mode = kEffectBlendMultiply;
  float depth = 1;  // 1 = a 45 degree wall
  float size = 5, soften = 0, angle = 120, altitude = 30;
  uint8_t style = kBevelInner;
  uint8_t direction = 1;  // 1 up, 0 down
  friend bool operator==(const BevelEffect&, const BevelEffect&) = default;
};

// The effect stack of one layer.
struct LayerEffects {
  std::vector<ShadowEffect> drop_shadows;
  std::vector<ShadowEffect> inner_shadows;
  std::vector<StrokeEffect> strokes;
  std::vector<ColorOverlayEffect> color_overlays;
  std::vector<InnerGlowEffect> inner_glows;
  std::vector<GradientOverlayEffect> gradient_overlays;
  std::vector<PatternOverlayEffect> pattern_overlays;
  // Names of effects an imported file carried that cannot be drawn; shown
  // read-only. A stack holding any is not valid.
  std::vector<std::string> unsupported;
  std::optional<BevelEffect> bevel;
  std::optional<OuterGlowEffect> outer_glow;
  friend bool operator==(const LayerEffects&, const LayerEffects&) = default;
};

// A layer's `effects` field: the stack and the ids of its generated effect
// layers in output-slot order (entry k shows slot k).
struct LayerEffectState {
  LayerEffects effects;
  std::vector<uint64_t> outputs;
  friend bool operator==(const LayerEffectState&, const LayerEffectState&) = default;
};

// Output slot kinds, in slot order.
enum class EffectKind : uint8_t {
  drop_shadow = 0, outer_glow, pattern_overlay, gradient_overlay, inner_shadow, color_overlay,
  inner_glow, stroke, bevel_shadows, bevel_highlights,
};
inline constexpr uint8_t kEffectKindCount = 10;

// One output slot: the instance index within its kind and the kind.
struct EffectSlot {
  uint64_t instance = 0;
  EffectKind kind = EffectKind::drop_shadow;
  friend bool operator==(const EffectSlot&, const EffectSlot&) = default;
};

enum class EffectPlacement : uint8_t { below, inner, top };

// The nine editor keys in slot order ("drop_shadow" ... "bevel").
inline constexpr std::array<std::string_view, 9> kEffectKeys = {
    "drop_shadow", "outer_glow", "pattern_overlay", "gradient_overlay", "inner_shadow",
    "color_overlay", "inner_glow", "stroke", "bevel"};

std::string_view effect_kind_key(EffectKind kind);
// The rasteriser's name of a slot kind ("Drop Shadow" ... "Bevel Highlights").
std::string_view effect_kind_layer_name(EffectKind kind);
EffectPlacement effect_kind_placement(EffectKind kind);

inline LayerEffects clone_layer_effects(const LayerEffects& stack) { return stack; }
inline bool layer_effect_stacks_equal(const LayerEffects& a, const LayerEffects& b) { return a == b; }
inline bool effect_state_eq(const LayerEffectState& a, const LayerEffectState& b) { return a == b; }

// The slots of a stack kind by kind, instances in order; empty for an empty stack.
std::vector<EffectSlot> effect_output_slots(const LayerEffects& stack);
uint64_t effect_slot_count(const LayerEffects& stack);
// Instances of the kind named by `key` (1 or 0 for "outer_glow" and "bevel");
// 0 for an unknown key.
uint64_t layer_effect_enabled_by_key(const LayerEffects& stack, std::string_view key);

// What a slot's output layer takes from its effect: opacity and blend mode
// (the bevel's shadow or highlight ones) and whether it is clipped to the owner.
struct EffectSlotAttributes {
  float opacity = 1;
  uint8_t blend_mode = 0;
  bool clipped = false;
};
// Nothing when the slot names no instance of the stack.
std::optional<EffectSlotAttributes> effect_slot_attributes(const LayerEffects& stack, EffectSlot slot);

// "{owner}'s {slot name}".
std::string effect_output_name(std::string_view owner_name, EffectKind kind);

// Whether a stack may be attached to a layer: at least one effect, at most 10
// per list, nothing unsupported, every number finite and in range, no Pass
// Through, gradients of 2..16 ordered stops, pattern images of consistent size.
bool validate_layer_effects(const LayerEffects& stack);

inline constexpr uint64_t kEffectsWorkspaceLimit = uint64_t{1} << 30;
inline constexpr uint64_t kEffectsBlurSampleLimit = 268'435'456;
// The workspace in bytes that rendering the stack on a canvas of this size
// needs, or the text of why it is refused (size overflow, over 1 GiB, blur
// sizes out of range, over 268,435,456 blur kernel samples).
Result<uint64_t> check_layer_effects_memory(uint32_t width, uint32_t height, const LayerEffects& stack);

}  // namespace tamsel::document
