#include "render/colorize_dependents.h"

#include <algorithm>

namespace tamsel::render {

namespace {

// The lists are short: a linear scan keeps them in the order found.
void append_colorize_id(std::vector<std::uint64_t>& ids, std::uint64_t id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

void append_colorize_readers_of(std::vector<std::uint64_t>& ids, std::span<const document::Layer> layers,
                                std::uint64_t source_id) {
  for (const std::uint64_t id : colorize_layers_referencing(layers, source_id)) append_colorize_id(ids, id);
}

}  // namespace

std::vector<std::uint64_t> colorize_layers_referencing(std::span<const document::Layer> layers,
                                                       std::uint64_t source_id) {
  std::vector<std::uint64_t> ids;
  for (const document::Layer& layer : layers) {
    if (layer.colorize && layer.colorize->source_layer_id == source_id) ids.push_back(layer.id);
  }
  return ids;
}

void colorize_layers_affected_by_entry(const document::HistoryEntry& entry, std::span<const document::Layer> layers,
                                       std::vector<std::uint64_t>& ids) {
  namespace e = document::entry;
  if (const auto* tiles = entry.as<e::LayerTiles>()) {
    append_colorize_readers_of(ids, layers, tiles->layer_id);
  } else if (const auto* embedded = entry.as<e::EmbeddedContents>()) {
    append_colorize_readers_of(ids, layers, embedded->layer_id);
  } else if (const auto* removed = entry.as<e::LayerRemoved>()) {
    if (removed->layer.colorize) append_colorize_id(ids, removed->layer.id);
  } else if (const auto* hints = entry.as<e::ColorizeHints>()) {
    append_colorize_id(ids, hints->layer_id);
  } else if (const auto* group = entry.as<e::Group>()) {
    for (const document::HistoryEntry& member : group->members) colorize_layers_affected_by_entry(member, layers, ids);
  }
}

}  // namespace tamsel::render
