#include "document/effect_outputs.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tamsel::document {

namespace {

// Index of the one layer bearing `id`; nothing when none or several do.
std::optional<std::size_t> fx_unique_index(std::span<const Layer> layers, uint64_t id) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].id != id) continue;
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

std::optional<std::size_t> fx_index_in_folder(std::span<const Layer> layers, uint64_t id,
                                              const std::optional<uint64_t>& folder) {
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].id == id) {
      if (layers[i].folder != folder) return std::nullopt;
      return i;
    }
  }
  return std::nullopt;
}

bool fx_plain_output(const Layer& l) { return is_plain_pixel_layer(l) && !l.effects; }

}  // namespace

bool effect_outputs_consistent(std::span<const Layer> layers, uint64_t owner_id, const LayerEffects& stack,
                               std::span<const uint64_t> outputs, uint32_t width, uint32_t height) {
  if (!validate_layer_effects(stack)) return false;
  if (!check_layer_effects_memory(width, height, stack)) return false;
  if (outputs.size() != effect_slot_count(stack)) return false;
  if (std::find(outputs.begin(), outputs.end(), owner_id) != outputs.end()) return false;
  if (!fx_unique_index(layers, owner_id)) return false;
  std::unordered_set<uint64_t> seen;
  for (uint64_t id : outputs) {
    if (!seen.insert(id).second) return false;
    const auto index = fx_unique_index(layers, id);
    if (!index || !fx_plain_output(layers[*index])) return false;
  }
  return true;
}

bool effect_outputs_unlocked(std::span<const Layer> layers, uint64_t owner_id, const LayerEffects& stack,
                             std::span<const uint64_t> outputs, uint32_t width, uint32_t height) {
  if (!effect_outputs_consistent(layers, owner_id, stack, outputs, width, height)) return false;
  std::unordered_set<uint64_t> ids(outputs.begin(), outputs.end());
  ids.insert(owner_id);
  return std::none_of(layers.begin(), layers.end(), [&](const Layer& l) { return l.locked && ids.contains(l.id); });
}

bool is_effect_output(std::span<const Layer> layers, uint64_t id) {
  return std::any_of(layers.begin(), layers.end(), [&](const Layer& l) {
    return l.effects && std::find(l.effects->outputs.begin(), l.effects->outputs.end(), id) != l.effects->outputs.end();
  });
}

std::size_t effect_output_insert_index(std::span<const Layer> layers, std::size_t owner_index,
                                       std::span<const EffectSlot> slots,
                                       std::span<const std::optional<uint64_t>> assigned, std::size_t slot_index) {
  const Layer& owner = layers[owner_index];
  const EffectPlacement group = effect_kind_placement(slots[slot_index].kind);
  auto bound_index = [&](std::size_t k) -> std::optional<std::size_t> {
    if (k >= assigned.size() || !assigned[k]) return std::nullopt;
    return fx_index_in_folder(layers, *assigned[k], owner.folder);
  };
  if (group == EffectPlacement::below) {
    for (std::size_t k = slot_index + 1; k < slots.size(); ++k) {
      if (effect_kind_placement(slots[k].kind) != group) continue;
      if (auto i = bound_index(k)) return *i;
    }
    return owner_index;
  }
  for (std::size_t k = slot_index; k-- > 0;) {
    if (effect_kind_placement(slots[k].kind) != group) continue;
    if (auto i = bound_index(k)) return *i + 1;
  }
  if (group == EffectPlacement::inner) return owner_index + 1;
  std::unordered_set<uint64_t> inner;
  for (std::size_t k = 0; k < slots.size() && k < assigned.size(); ++k) {
    if (effect_kind_placement(slots[k].kind) == EffectPlacement::inner && assigned[k]) inner.insert(*assigned[k]);
  }
  std::size_t i = owner_index + 1;
  while (i < layers.size() && layers[i].folder == owner.folder &&
         (layers[i].clipped || inner.contains(layers[i].id))) {
    ++i;
  }
  return i;
}

bool apply_effect_output_attributes(Layer& output, const EffectSlotAttributes& slot, float owner_opacity,
                                    bool owner_visible, bool owner_clipped) {
  const float opacity = std::clamp(slot.opacity * owner_opacity, 0.0f, 1.0f);
  const BlendMode blend = blend_mode_from_code(slot.blend_mode).value_or(BlendMode::normal);
  const bool clipped = slot.clipped || owner_clipped;
  const bool changed = output.opacity != opacity || output.blend_mode != blend || output.visible != owner_visible ||
                       output.clipped != clipped;
  output.opacity = opacity;
  output.blend_mode = blend;
  output.visible = owner_visible;
  output.clipped = clipped;
  return changed;
}

}  // namespace tamsel::document
