#pragma once
// Live layer effects in the stored document: the main effect records (drop
// and inner shadows, strokes, colour overlays, the outer glow) and the
// extension records of the kinds added later (inner glows, gradient and
// pattern overlays, the bevel), written from a layer's effect state and
// checked and installed again after load. A record pair that fails any check
// is dropped without a message: its layer opens without effects and its
// generated layers stay plain layers with their stored pixels.
//
// Threading: the thread that runs the reader or the encoder.

#include <cstdint>
#include <optional>
#include <vector>

#include "document/format/doc_records.h"
#include "document/format/layer_records.h"
#include "document/layer.h"

namespace tamsel::format {

// Appends the layer's main record and, when it has any of the later kinds,
// its extension record. A layer without effects adds nothing.
void encode_layer_effect_records(const document::Layer& layer, std::vector<LayerEffectsEntry>& main,
                                 std::vector<LayerEffectsExtraWire>& extra);

// The stack of a main record and its extension record (may be null), each
// entry checked and converted (blend indices to blend modes); nothing when an
// entry fails. The stack as a whole is not validated here.
std::optional<document::LayerEffects> layer_effects_from_records(LayerEffectsWire&& main,
                                                                 LayerEffectsExtraWire* extra);

// Checks each main record with its extension record against the loaded
// layers (live and kept by the history) and installs the stacks that pass.
void validate_layer_effects_after_load(std::vector<document::Layer>& layers, document::EditHistory& history,
                                       const LayerIdIndex& index, std::vector<LayerEffectsEntry>&& main,
                                       std::vector<LayerEffectsExtraWire>&& extra, uint32_t width, uint32_t height);

// Ids of the layers (live, then kept by undo, then redo) whose effects can no
// longer be trusted: an output that does not lead to exactly one plain raster
// layer without effects of its own.
std::vector<uint64_t> collect_unusable_effect_layers(std::vector<document::Layer>& layers,
                                                     document::EditHistory& history, const LayerIdIndex& index);

}  // namespace tamsel::format
