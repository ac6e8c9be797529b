#include "document/format/version_select.h"

#include <algorithm>
#include <string>

#include "common/panic.h"

namespace tamsel::format {

namespace {

constexpr uint64_t kAllBits = ~uint64_t{0};
constexpr size_t kPatternFill = 2;  // FillKind: solid, gradient, pattern

template <class... Lists>
bool any_filled(const Lists&... lists) {
  return (!lists.empty() || ...);
}

bool has_adjustment_kind(const DocFile& doc, uint32_t low, uint32_t high) {
  return std::any_of(doc.adjustments.begin(), doc.adjustments.end(), [&](const auto& a) {
    const auto k = static_cast<uint32_t>(a.params.index());
    return k >= low && k <= high;
  });
}

bool has_present_tile(const TileList& tiles) {
  return std::any_of(tiles.begin(), tiles.end(), [](const auto& t) { return t.has_value(); });
}

// Everything from version 29 down to 24, where the flat layouts lose one
// field after another.
uint32_t select_flat_version(const DocFile& doc) {
  if (std::any_of(doc.masks.begin(), doc.masks.end(),
                  [](const MaskData& m) { return has_present_tile(m.tiles); })) {
    return 30;
  }
  if (std::any_of(doc.text_layers.begin(), doc.text_layers.end(), [](const TextLayerEntry& t) {
        return t.text_layer.box_width.has_value() || t.text_layer.outline.has_value();
      })) {
    return 29;
  }
  if (!doc.reference_boards.items.empty()) return 28;
  if (!doc.named_blobs.empty()) return 27;
  if (any_filled(doc.fill_layers, doc.adjustments)) return 26;
  if (!doc.group_parents.empty() ||
      std::any_of(doc.groups.begin(), doc.groups.end(),
                  [](const LayerGroupData& g) { return g.member_layer_ids.empty(); })) {
    return 25;
  }
  return 24;
}

}  // namespace

uint32_t adjustment_kind_min_version(uint32_t kind) {
  if (kind <= 7) return 26;
  if (kind <= 9) return 32;
  if (kind <= 12) return 33;
  if (kind == 13) return 34;
  if (kind <= 16) return 35;
  if (kind == 17) return 41;
  return 65;
}

uint32_t adjustment_version(const DocFile& doc) {
  uint32_t v = 26;
  for (const AdjustmentLayerEntry& a : doc.adjustments) {
    v = std::max(v, adjustment_kind_min_version(static_cast<uint32_t>(a.params.index())));
  }
  return v;
}

uint32_t select_raw_stream_version(const DocFileV70& r) {
  const DocFile& doc = r.doc;
  if (!r.colorize_layers.empty()) return 70;
  if (!r.retained_transforms.empty()) return 69;
  if (!r.text_spans.empty()) return 68;
  if (!r.layer_effects_extra.empty()) return 67;
  if (!r.clone_layer_links.empty()) return 66;
  if (has_adjustment_kind(doc, 18, 20)) return 65;
  if (std::any_of(r.onion_entries.begin(), r.onion_entries.end(),
                  [](const OnionEntryData& e) { return e.fixed && e.frame == kAllBits; })) {
    return 64;
  }
  if (r.optional_color) return 63;
  if (any_filled(r.corner_styles, r.texts_flag_off)) return 62;
  if (any_filled(r.advanced.deliverables.artboards, r.advanced.deliverables.sets,
                 r.advanced.objects)) {
    return 61;
  }
  if (!r.text_layouts.empty()) return 60;
  if (!r.live_spirals.empty()) return 59;
  if (!r.vector_texts.empty()) return 58;
  if (!r.live_offsets.empty()) return 57;
  if (!r.pattern_paints.empty()) return 56;
  if (any_filled(r.symbols, r.symbol_links)) return 55;
  if (!r.clip_modes.empty()) return 54;
  if (any_filled(r.shared_gradients, r.gradient_links)) return 53;
  if (!r.clone_links.empty()) return 52;
  if (!r.live_arcs.empty()) return 51;
  if (!r.group_composites.empty()) return 50;
  if (!r.anchor_kinds.empty()) return 49;
  if (!r.gradient_spreads.empty()) return 48;
  if (!r.audio_tracks.empty()) return 47;
  if (!r.key_parents.empty()) return 46;
  if (std::any_of(r.key_tracks.begin(), r.key_tracks.end(), [](const PropertyKeyTrackData& t) {
        return t.property_kind >= 10 && t.property_kind <= 24;
      })) {
    return 45;
  }
  if (!r.key_tracks.empty()) return 44;
  if (!r.onion_entries.empty()) return 43;
  if (!r.folder_masks.empty()) return 42;
  if (has_adjustment_kind(doc, 17, 17)) return 41;
  if (!r.placements.empty()) return 40;
  if (std::any_of(doc.fill_layers.begin(), doc.fill_layers.end(),
                  [](const FillLayerEntry& f) { return f.fill.index() == kPatternFill; })) {
    return 39;
  }
  const auto section_version = [&](uint32_t version) {
    // Kinds above 35 chose 41 or 65 above; reaching here with one breaks the table.
    const uint32_t adj = adjustment_version(doc);
    if (adj > 35) {
      panic("v" + std::to_string(version) + " wrapper cannot encode adjustment format " +
            std::to_string(adj));
    }
    return version;
  };
  if (!r.vector_mask_params.empty()) return section_version(38);
  if (!r.layer_effects.empty()) return section_version(37);
  if (!r.vector_masks.empty()) return section_version(36);
  const uint32_t adj = adjustment_version(doc);
  if (adj > 35) {
    panic("internal error: entered unreachable code: validated adjustment version " +
          std::to_string(adj));
  }
  if (adj >= 32) return adj;
  if (any_filled(r.auto_spacing, r.text_epochs)) return 31;
  return select_flat_version(doc);
}

VersionedDocument encode_version_wrappers(DocFileV70 record) {
  const uint32_t version = std::max(select_raw_stream_version(record), kOldestWrittenVersion);
  record.doc.format_version = version;
  // The advanced-object section's scalars take no part in the choice; a layout
  // without the section does not keep them.
  if (version < 61) record.advanced = AdvancedData{};
  return VersionedDocument{version, std::move(record)};
}

}  // namespace tamsel::format
