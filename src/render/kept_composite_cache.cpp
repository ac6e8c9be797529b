#include "render/kept_composite_cache.h"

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

std::optional<std::size_t> top_composite_start(const document::Document& doc,
                                               std::span<const document::CompositeOrderEntry> order,
                                               std::size_t active_position) {
  // The part being gathered starts at `start`; an entry that cannot be in it
  // moves the start past itself (past a folder's end for a folder).
  std::size_t start = active_position + 1;
  bool base = false;   // the part holds the clip base of the top level
  bool drawn = false;  // the part holds a visible layer
  const auto restart = [&](std::size_t next) {
    start = next;
    base = false;
    drawn = false;
  };
  std::optional<std::uint64_t> skipping;
  std::uint64_t inside = 0;      // isolated folders open within the part
  bool folder_fits = false;      // the outermost open one lays its content with Normal
  bool folder_drawn = false;     // and holds a visible layer
  for (std::size_t pos = start; pos < order.size(); ++pos) {
    const document::CompositeOrderEntry& e = order[pos];
    if (skipping) {
      if (e.kind == document::CompositeKind::folder_end && e.folder_id == *skipping) skipping.reset();
      continue;
    }
    if (e.kind == document::CompositeKind::folder_begin && !e.visible) {
      skipping = e.folder_id;
      continue;
    }
    if (inside > 0) {
      if (e.kind == document::CompositeKind::folder_begin && !e.pass_through) ++inside;
      if (e.kind == document::CompositeKind::layer && e.layer_index < doc.layers.size() &&
          doc.layers[e.layer_index].visible) {
        folder_drawn = true;
      }
      if (e.kind != document::CompositeKind::folder_end || e.pass_through || --inside > 0) continue;
      if (!folder_fits) {
        restart(pos + 1);
      } else {
        base = true;
        drawn = drawn || folder_drawn;
      }
      continue;
    }
    switch (e.kind) {
      case document::CompositeKind::layer: {
        if (e.layer_index >= doc.layers.size()) {
          restart(pos + 1);
          break;
        }
        const document::Layer& layer = doc.layers[e.layer_index];
        if (layer.adjustment) {
          if (layer.visible) restart(pos + 1);
          break;
        }
        if ((layer.clipped && !base) || (layer.visible && layer.blend_mode != document::BlendMode::normal)) {
          restart(pos + 1);
          break;
        }
        if (!layer.clipped) base = true;
        drawn = drawn || layer.visible;
        break;
      }
      case document::CompositeKind::folder_begin:
        if (e.pass_through) break;
        inside = 1;
        folder_drawn = false;
        folder_fits = !e.pass_through_isolated && e.folder_index < doc.folders.size() &&
                      doc.folders[e.folder_index].blend_mode == document::BlendMode::normal;
        break;
      case document::CompositeKind::folder_end:
        // The end of a folder that holds the active layer: only one without
        // isolation draws nothing.
        if (!e.pass_through) restart(pos + 1);
        break;
    }
  }
  if (!drawn || start >= order.size()) return std::nullopt;
  return start;
}

void KeptCompositeCache::use_key(const KeptCompositeKey& key) {
  if (key_ && *key_ != key) clear();
  key_ = key;
}

KeptCompositeCache::Entry* KeptCompositeCache::lookup(std::uint64_t tile) {
  for (Entry& e : entries_) {
    if (e.tile != tile) continue;
    e.used = ++clock_;
    ++reused_;
    return &e;
  }
  return nullptr;
}

const gpu::Texture* KeptCompositeCache::find(std::uint64_t tile) {
  Entry* e = lookup(tile);
  return e != nullptr ? &e->kept.texture : nullptr;
}

const gpu::TextureView* KeptCompositeCache::find_view(std::uint64_t tile) {
  Entry* e = lookup(tile);
  return e != nullptr ? &e->kept.view : nullptr;
}

bool KeptCompositeCache::holds(std::uint64_t tile) const {
  return std::any_of(entries_.begin(), entries_.end(), [tile](const Entry& e) { return e.tile == tile; });
}

const gpu::Texture& KeptCompositeCache::store(gpu::Device& device, std::uint64_t tile) {
  drop(tile);
  ++stored_;
  if (entries_.size() >= kCapacity) {
    const auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                         [](const Entry& a, const Entry& b) { return a.used < b.used; });
    oldest->tile = tile;
    oldest->used = ++clock_;
    return oldest->kept.texture;
  }
  Kept kept;
  if (!spare_.empty()) {
    kept = std::move(spare_.back());
    spare_.pop_back();
  } else {
    // Sampled too: a dirty tile may be drawn straight from its kept composites.
    kept.texture = device.create_texture({label_,
                                          {256, 256, 1},
                                          1,
                                          gpu::TextureDimension::d2,
                                          gpu::TextureFormat::rgba16_float,
                                          gpu::TextureUsage::copy_src | gpu::TextureUsage::copy_dst |
                                              gpu::TextureUsage::texture_binding,
                                          {}});
    kept.view = kept.texture.create_view();
  }
  entries_.push_back({tile, std::move(kept), ++clock_});
  return entries_.back().kept.texture;
}

void KeptCompositeCache::drop(std::uint64_t tile) {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [tile](const Entry& e) { return e.tile == tile; });
  if (it == entries_.end()) return;
  spare_.push_back(std::move(it->kept));
  entries_.erase(it);
}

void KeptCompositeCache::clear() {
  for (Entry& e : entries_) spare_.push_back(std::move(e.kept));
  entries_.clear();
  key_.reset();
}

}  // namespace tamsel::render
