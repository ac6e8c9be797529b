#include "render/below_composite_cache.h"

#include <algorithm>


namespace tamsel::render {

std::optional<std::size_t> below_composite_resume_position(const std::vector<document::Layer>& layers,
                                                           std::span<const document::CompositeOrderEntry> order,
                                                           std::size_t active_layer) {
  if (active_layer >= layers.size()) return std::nullopt;
  const document::Layer& active = layers[active_layer];
  if (active.clipped || active.adjustment) return std::nullopt;
  // The walk's depth and skipping as draw_layer_stack_tiles keeps them.
  std::optional<std::uint64_t> skipping;
  std::uint64_t isolated = 0;
  for (std::size_t pos = 0; pos < order.size(); ++pos) {
    const document::CompositeOrderEntry& e = order[pos];
    switch (e.kind) {
      case document::CompositeKind::folder_begin:
        if (skipping) break;
        if (!e.visible) {
          skipping = e.folder_id;
        } else if (!e.pass_through) {
          ++isolated;
        }
        break;
      case document::CompositeKind::folder_end:
        if (skipping) {
          if (*skipping == e.folder_id) skipping.reset();
          break;
        }
        if (!e.pass_through && isolated > 0) --isolated;
        break;
      case document::CompositeKind::layer:
        if (e.layer_index != active_layer) break;
        if (skipping || isolated != 0) return std::nullopt;
        return pos;
    }
  }
  return std::nullopt;
}

void BelowCompositeCache::use_key(const BelowCompositeKey& key) {
  if (key_ && *key_ != key) clear();
  key_ = key;
}

const gpu::Texture* BelowCompositeCache::find(std::uint64_t tile) {
  for (Entry& e : entries_) {
    if (e.tile != tile) continue;
    e.used = ++clock_;
    ++reused_;
    return &e.texture;
  }
  return nullptr;
}

const gpu::Texture& BelowCompositeCache::store(gpu::Device& device, std::uint64_t tile) {
  drop(tile);
  ++stored_;
  if (entries_.size() >= kCapacity) {
    const auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                         [](const Entry& a, const Entry& b) { return a.used < b.used; });
    oldest->tile = tile;
    oldest->used = ++clock_;
    return oldest->texture;
  }
  gpu::Texture texture;
  if (!spare_.empty()) {
    texture = std::move(spare_.back());
    spare_.pop_back();
  } else {
    texture = device.create_texture({"below composite",
                                     {256, 256, 1},
                                     1,
                                     gpu::TextureDimension::d2,
                                     gpu::TextureFormat::rgba16_float,
                                     gpu::TextureUsage::copy_src | gpu::TextureUsage::copy_dst,
                                     {}});
  }
  entries_.push_back({tile, std::move(texture), ++clock_});
  return entries_.back().texture;
}

void BelowCompositeCache::drop(std::uint64_t tile) {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [tile](const Entry& e) { return e.tile == tile; });
  if (it == entries_.end()) return;
  spare_.push_back(std::move(it->texture));
  entries_.erase(it);
}

void BelowCompositeCache::clear() {
  for (Entry& e : entries_) spare_.push_back(std::move(e.texture));
  entries_.clear();
  key_.reset();
}

}  // namespace tamsel::render
