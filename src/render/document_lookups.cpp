#include "render/document_lookups.h"

#include <algorithm>

#include "common/panic.h"
#include "common/utf.h"
#include "document/geometry_ops.h"

namespace tamsel::render {

namespace {

struct VectorPickStart {
  std::span<const document::VectorNodeRef> nodes;
  document::Affine2D transform;
};

// Where a layer's search begins: its roots, or the isolated group's children
// with the group transforms along the path composed.
std::optional<VectorPickStart> pick_start_of_layer(const document::Layer& layer, std::span<const std::uint64_t> path,
                                                   const VectorPickServices& services) {
  if (!layer.vector_content) return std::nullopt;
  VectorPickStart start{layer.vector_content->roots, document::Affine2D{}};
  for (const std::uint64_t id : path) {
    const auto it = std::find_if(start.nodes.begin(), start.nodes.end(),
                                 [&](const document::VectorNodeRef& n) { return n && n->id == id; });
    if (it == start.nodes.end()) return std::nullopt;
    const document::VectorNode& group = **it;
    const VectorNodeFlags flags = services.node_flags(group);
    if (flags.hidden || flags.locked || !flags.group) return std::nullopt;
    start.transform = document::compose_affine(start.transform, group.transform.value_or(document::Affine2D{}));
    start.nodes = group.children;
  }
  return start;
}

bool inside_widened_object_box(const ObjectBounds& box, std::array<float, 2> p, float margin) {
  return p[0] >= box[0] - margin && p[0] <= box[2] + margin && p[1] >= box[1] - margin && p[1] <= box[3] + margin;
}

std::optional<std::uint64_t> pick_vector_in_layer(const VectorPickStart& start, const VectorPickScope& scope,
                                                  VectorPickServices& services, std::array<float, 2> point,
                                                  float margin, float tolerance) {
  const std::vector<VectorPickLeaf> leaves = services.editable_node_leaves(start.nodes, start.transform);
  for (auto it = leaves.rbegin(); it != leaves.rend(); ++it) {
    if (!it->node) continue;
    const document::VectorNode& object = *it->node;
    if (services.node_flags(object).group) continue;
    if (std::find(scope.excluded_ids.begin(), scope.excluded_ids.end(), object.id) != scope.excluded_ids.end()) {
      continue;
    }
    const std::optional<ObjectBounds> box = services.cached_object_bounds(object, it->world);
    if (box && inside_widened_object_box(*box, point, margin) &&
        services.hit_test_vector_object(object, it->world, point, tolerance)) {
      return object.id;
    }
  }
  return std::nullopt;
}

void add_clone_refresh(std::vector<CloneRefresh>& out, std::uint64_t layer_id, CloneRefreshTiles tiles) {
  const auto it = std::find_if(out.begin(), out.end(), [&](const CloneRefresh& r) { return r.layer_id == layer_id; });
  if (it == out.end()) {
    out.push_back({layer_id, std::move(tiles)});
    return;
  }
  auto* have = std::get_if<std::vector<std::uint64_t>>(&it->tiles);
  if (!have) return;  // all stays all
  if (const auto* more = std::get_if<std::vector<std::uint64_t>>(&tiles)) {
    have->insert(have->end(), more->begin(), more->end());
  } else {
    it->tiles = AllTiles{};
  }
}

void add_clones_of_snapshot(std::vector<CloneRefresh>& out, std::span<const document::Layer> layers,
                            std::uint64_t source_id, const document::TileSnapshotList& snapshots) {
  std::vector<std::uint64_t> tiles;
  tiles.reserve(snapshots.size());
  for (const document::TileSnapshotItem& item : snapshots) tiles.push_back(item.slot);
  for (const std::uint64_t clone : clone_layers_of_source(layers, source_id)) add_clone_refresh(out, clone, tiles);
}

}  // namespace

std::optional<PickedObject> pick_vector_object_at(const VectorPickScope& scope, VectorPickServices& services,
                                                  std::array<float, 2> point, float margin, float tolerance) {
  const document::Document& doc = scope.doc;
  for (std::size_t i = doc.layers.size(); i-- > 0;) {
    const document::Layer& layer = doc.layers[i];
    if (layer.locked || !document::is_layer_effectively_visible(doc, i)) continue;
    // An isolated group lives in the active layer: no other layer is searched.
    if (!scope.isolation_path.empty() && i != doc.active_layer) continue;
    const std::optional<VectorPickStart> start = pick_start_of_layer(layer, scope.isolation_path, services);
    if (!start) continue;
    if (const auto id = pick_vector_in_layer(*start, scope, services, point, margin, tolerance)) {
      return PickedObject{static_cast<std::uint64_t>(i), *id};
    }
  }
  return std::nullopt;
}

std::vector<std::uint64_t> clone_layers_of_source(std::span<const document::Layer> layers, std::uint64_t source_id) {
  std::vector<std::uint64_t> ids;
  for (const document::Layer& layer : layers) {
    if (layer.clone_link && layer.clone_link->source_id == source_id) ids.push_back(layer.id);
  }
  return ids;
}

void collect_clone_refreshes(const document::HistoryEntry& entry, std::span<const document::Layer> layers,
                             std::vector<CloneRefresh>& out) {
  namespace e = document::entry;
  if (const auto* tiles = entry.as<e::LayerTiles>()) {
    add_clones_of_snapshot(out, layers, tiles->layer_id, tiles->tiles);
  } else if (const auto* embedded = entry.as<e::EmbeddedContents>()) {
    add_clones_of_snapshot(out, layers, embedded->layer_id, embedded->tiles);
  } else if (const auto* removed = entry.as<e::LayerRemoved>()) {
    if (removed->layer.clone_link) add_clone_refresh(out, removed->layer.id, AllTiles{});
  } else if (const auto* link = entry.as<e::CloneLink>()) {
    if (link->link) add_clone_refresh(out, link->layer_id, AllTiles{});
  } else if (const auto* group = entry.as<e::Group>()) {
    for (const document::HistoryEntry& member : group->members) collect_clone_refreshes(member, layers, out);
  }
}

bool tile_has_visible_pixels(std::span<const std::uint8_t> rgba, std::uint64_t index, std::uint64_t width,
                             std::uint64_t height, std::uint64_t tiles_per_row) {
  if (tiles_per_row == 0) panic("tile_has_visible_pixels: zero tiles per row");
  const std::uint64_t x0 = index % tiles_per_row * 256, y0 = index / tiles_per_row * 256;
  if (y0 >= height) return false;
  const std::uint64_t rows = std::min<std::uint64_t>(height - y0, 256);
  const std::uint64_t columns = x0 >= width ? 0 : std::min<std::uint64_t>(width - x0, 256);
  if (columns == 0) return false;
  for (std::uint64_t r = 0; r < rows; ++r) {
    const std::uint64_t first = ((y0 + r) * width + x0) * 4;
    if (first > rgba.size() || rgba.size() - first < columns * 4) panic("tile_has_visible_pixels: image too short");
    for (std::uint64_t c = 0; c < columns; ++c) {
      if (rgba[first + c * 4 + 3] != 0) return true;
    }
  }
  return false;
}

std::string text_layer_name_from_text(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Trimming and cutting count characters; bytes that are not UTF-8 become U+FFFD.
  std::vector<char32_t> chars;
  for (std::size_t pos = 0; pos < line.size();) {
    char32_t cp = 0;
    pos += decode_utf8_at(line, pos, cp);
    chars.push_back(cp);
  }
  std::size_t first = 0, last = chars.size();
  while (first < last && is_unicode_white_space(chars[first])) ++first;
  while (last > first && is_unicode_white_space(chars[last - 1])) --last;
  if (first == last) return "Text";
  constexpr std::size_t kNameChars = 20;
  std::string name;
  for (std::size_t i = first; i < std::min(last, first + kNameChars); ++i) append_utf8(name, chars[i]);
  if (last - first > kNameChars) name += "\u2026";
  return name;
}

}  // namespace tamsel::render
