#pragma once
// The generated effect layers of an owner as layers of the document: whether
// a stack with its output ids may be trusted (consistent, unlocked), where a
// new output goes in the layer stack, and the attributes every output takes
// from its effect and its owner.
//
// UI thread only, like the document.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "document/layer.h"

namespace tamsel::document {

// True when the stack is valid, fits the memory budget for the canvas, has as
// many output ids as slots, the owner's id is borne by exactly one layer and
// is not an output, and every output id is unique, names exactly one layer,
// and that layer is a plain raster layer without effects of its own.
bool effect_outputs_consistent(std::span<const Layer> layers, uint64_t owner_id, const LayerEffects& stack,
                               std::span<const uint64_t> outputs, uint32_t width, uint32_t height);
// Consistent, and neither the owner nor any output is locked.
bool effect_outputs_unlocked(std::span<const Layer> layers, uint64_t owner_id, const LayerEffects& stack,
                             std::span<const uint64_t> outputs, uint32_t width, uint32_t height);

// True when some layer lists `id` among its outputs.
bool is_effect_output(std::span<const Layer> layers, uint64_t id);

// The index at which a new output layer of `slot` is inserted. `slots` are
// the stack's slots and `assigned` their layers so far (nothing where no
// layer is bound yet); a bound layer counts only when it lies in the owner's
// folder. The result may equal the layer count (the top of the stack).
std::size_t effect_output_insert_index(std::span<const Layer> layers, std::size_t owner_index,
                                       std::span<const EffectSlot> slots,
                                       std::span<const std::optional<uint64_t>> assigned, std::size_t slot_index);

// The attributes an output shows for its owner: the slot's opacity times the
// owner's (clamped to 0..1), the slot's blend mode, the owner's visibility,
// and clipped when the slot is clipped or the owner is. Returns whether any
// of the four changed.
bool apply_effect_output_attributes(Layer& output, const EffectSlotAttributes& slot, float owner_opacity,
                                    bool owner_visible, bool owner_clipped);

}  // namespace tamsel::document
