#pragma once
// Composites of parts of the layer stack kept per canvas tile while a
// stroke's frames are drawn: during a stroke only the active layer changes,
// so each frame after the first starts a dirty tile from the kept composite
// of the layers below the active one and lays the kept composite of the top
// of the stack over it, instead of composing every one of those layers again.
//
// Everything the kept composites were built against that can change as a
// whole is in their key (the document's revision, which every change of a
// layer's attributes, the layer order or the active layer's index goes with,
// the residency generation, the active layer and the place of the kept part
// in the composite order, the canvas size); a changed key empties the cache.
// Pixel edits that keep the revision mark their canvas tiles, and the full
// render, which consumes those marks, drops the tiles it draws (`drop`).
//
// UI thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "document/composite_order.h"
#include "document/document.h"
#include "gpu/device.h"

namespace tamsel::render {

struct KeptCompositeKey {
  std::uint64_t document_revision = 0;
  std::uint64_t page_generation = 0;
  std::uint64_t active_layer = 0;
  std::uint64_t position = 0;  // where the kept part ends (below) or starts (top) in the composite order
  std::uint32_t canvas_width = 0;
  std::uint32_t canvas_height = 0;
  friend bool operator==(const KeptCompositeKey&, const KeptCompositeKey&) = default;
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

// The first entry of the longest top part of `order` past `active_position`
// (the active layer's entry, a resume position) whose composite, made alone
// over transparency and then laid over everything below it with Normal at
// full opacity, stands for its entries. Normal is the one mode for which
// that holds whatever lies below: `top over (rest over below)` equals
// `(top over rest) over below`. So every entry of the part at the walk's top
// level draws with Normal: a visible pixel layer in Normal (a hidden layer
// draws nothing, whatever its mode), a visible isolated folder in Normal
// (its inside is composed apart from what lies below, so any modes may be
// used there), a pass-through folder without isolation (its children are
// judged as top-level entries); and a clipped layer finds its base inside
// the part (the walk of the part alone has no base from below). A
// pass-through folder composed over a copy of its backdrop, a visible
// adjustment layer or any other mode ends a part. None when no visible
// layer lies in a part (nothing to keep).
std::optional<std::size_t> top_composite_start(const document::Document& doc,
                                               std::span<const document::CompositeOrderEntry> order,
                                               std::size_t active_position);

class KeptCompositeCache {
 public:
  // Composites kept at most (256 x 256 RGBA16F each, 512 KiB): a stroke's
  // frames cover a few tiles at a time.
  static constexpr std::size_t kCapacity = 64;

  explicit KeptCompositeCache(const char* label) : label_(label) {}

  // Empties the cache when `key` differs from the key it was built against.
  void use_key(const KeptCompositeKey& key);
  // The kept composite of `tile`, or null.
  const gpu::Texture* find(std::uint64_t tile);
  // The same through a view for sampling it (counted as find counts).
  const gpu::TextureView* find_view(std::uint64_t tile);
  // Whether a composite of `tile` is kept (neither counted nor marked used).
  bool holds(std::uint64_t tile) const;
  // The texture to keep `tile`'s composite in (replacing the least recently
  // used one when the cache is full); the caller records the copy into it.
  const gpu::Texture& store(gpu::Device& device, std::uint64_t tile);
  void drop(std::uint64_t tile);
  void clear();

  std::size_t size() const { return entries_.size(); }
  // Tiles drawn from a kept composite, and composites stored, since construction.
  std::uint64_t reused() const { return reused_; }
  std::uint64_t stored() const { return stored_; }

 private:
  struct Kept {
    gpu::Texture texture;
    gpu::TextureView view;
  };
  struct Entry {
    std::uint64_t tile = 0;
    Kept kept;
    std::uint64_t used = 0;
  };
  Entry* lookup(std::uint64_t tile);

  const char* label_;
  std::optional<KeptCompositeKey> key_;
  std::vector<Entry> entries_;
  std::vector<Kept> spare_;  // textures of dropped entries, reused before new ones are made
  std::uint64_t clock_ = 0;
  std::uint64_t reused_ = 0;
  std::uint64_t stored_ = 0;
};

}  // namespace tamsel::render
