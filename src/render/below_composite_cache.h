#pragma once
// The composite of the layers below the active layer, kept per canvas tile
// while a stroke's frames are drawn: during a stroke only the active layer
// changes, so each frame after the first starts a dirty tile from its kept
// composite instead of composing every layer below again.
//
// Everything the kept composites were built against that can change as a
// whole is in their key (the document's revision, which every change of a
// layer's attributes, the layer order or the active layer's index goes with,
// the residency generation, the active layer and its place in the composite
// order, the canvas size); a changed key empties the cache. Pixel edits that
// keep the revision mark their canvas tiles, and the full render, which
// consumes those marks, drops the tiles it draws (`drop`).
//
// UI thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "document/composite_order.h"
#include "document/layer.h"
#include "gpu/device.h"

namespace tamsel::render {

struct BelowCompositeKey {
  std::uint64_t document_revision = 0;
  std::uint64_t page_generation = 0;
  std::uint64_t active_layer = 0;
  std::uint64_t resume_position = 0;  // the active layer's entry in the composite order
  std::uint32_t canvas_width = 0;
  std::uint32_t canvas_height = 0;
  friend bool operator==(const BelowCompositeKey&, const BelowCompositeKey&) = default;
};

// The position of the active layer's entry in `order` when the composite of
// the entries before it can stand for them: the walk there is outside every
// isolated folder and not skipping a hidden one, and the layer is a pixel
// layer that does not clip, so it sets the clip base afresh and nothing after
// it reads what the walk kept of the entries below. None otherwise (the
// dirty render then composes every layer).
std::optional<std::size_t> below_composite_resume_position(const std::vector<document::Layer>& layers,
                                                           std::span<const document::CompositeOrderEntry> order,
                                                           std::size_t active_layer);

class BelowCompositeCache {
 public:
  // Composites kept at most (256 x 256 RGBA16F each, 512 KiB): a stroke's
  // frames cover a few tiles at a time.
  static constexpr std::size_t kCapacity = 64;

  // Empties the cache when `key` differs from the key it was built against.
  void use_key(const BelowCompositeKey& key);
  // The kept composite of `tile`, or null.
  const gpu::Texture* find(std::uint64_t tile);
  // The texture to keep `tile`'s composite in (replacing the least recently
  // used one when the cache is full); the caller records the copy into it.
  const gpu::Texture& store(gpu::Device& device, std::uint64_t tile);
  void drop(std::uint64_t tile);
  void clear();

  std::size_t size() const { return entries_.size(); }
  // Tiles started from a kept composite, and composites stored, since construction.
  std::uint64_t reused() const { return reused_; }
  std::uint64_t stored() const { return stored_; }

 private:
  struct Entry {
    std::uint64_t tile = 0;
    gpu::Texture texture;
    std::uint64_t used = 0;
  };
  std::optional<BelowCompositeKey> key_;
  std::vector<Entry> entries_;
  std::vector<gpu::Texture> spare_;  // textures of dropped entries, reused before new ones are made
  std::uint64_t clock_ = 0;
  std::uint64_t reused_ = 0;
  std::uint64_t stored_ = 0;
};

}  // namespace tamsel::render
