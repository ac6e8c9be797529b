#pragma once
// The live-effect preview of a transform: while the Transform or Mesh Warp
// tool moves layers that own live effects, the effects are rendered again from
// the owners' prospective (transformed) pixels into new pixels for each of
// their generated effect layers. The plan checks the owners and their
// generated layers and bounds the memory the preview will need (at most 1 GiB)
// before anything is rendered. Also the small image operations the same tools
// use to cut and place pixel regions and to turn snapshots back into tiles.
//
// Failures are message texts (Error::message) for the transform code to show;
// a failed call changes nothing.
//
// Threads: UI thread (the effect model decides where its rasteriser runs).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "document/layer.h"
#include "document/tile_snapshots.h"

namespace tamsel::render {

inline constexpr std::uint64_t kEffectPreviewWorkspaceLimit = std::uint64_t{1} << 30;  // 1 GiB

// A layer's live effect stack as the preview counts it. The layer-effects
// model fills it in and keeps its own copy of the full stack in `record`,
// which it gets back when the stack is rendered.
struct LiveEffectStack {
  // Entries of each effect list (the drop-shadow list among them).
  std::vector<std::uint32_t> effect_list_lengths;
  std::uint32_t drop_shadows = 0;
  bool single_effect = false;  // the stack's single optional effect is set
  bool bevel = false;
  // The ids of its generated effect layers, in output order.
  std::vector<std::uint64_t> outputs;
  std::shared_ptr<const void> record;
};

// Generated layers the stack yields: one per entry of each list, one for the
// single effect when set, two (shadows and highlights) for a bevel.
std::uint64_t effect_output_count(const LiveEffectStack& stack);
// Canvas-sized images its rendering needs: outputs + drop shadows + 3 for a
// bevel + 8.
std::uint64_t effect_render_image_count(const LiveEffectStack& stack);

// What the preview needs of the layer-effects model.
class LiveEffectModel {
 public:
  virtual ~LiveEffectModel() = default;
  // The layer's live effects; none when it has none.
  virtual std::optional<LiveEffectStack> live_effects(const document::Layer& layer) const = 0;
  // The stack's values are within their limits.
  virtual bool validate(const LiveEffectStack& stack) const = 0;
  // One canvas-sized RGBA8 image per generated layer, in output order, from
  // the owner's pixels (canvas width x height x 4 bytes); its failure is
  // passed on unchanged.
  virtual Result<std::vector<std::vector<std::uint8_t>>> rasterize(const LiveEffectStack& stack,
                                                                   std::span<const std::uint8_t> owner_pixels,
                                                                   std::uint32_t canvas_width) const = 0;
};

struct EffectPreviewEntry {
  std::uint64_t owner = 0;
  std::vector<std::uint64_t> outputs;
  LiveEffectStack effects;
};

struct EffectPreviewPlan {
  std::vector<EffectPreviewEntry> entries;  // owners with generated layers, in request order
  std::uint64_t workspace_bytes = 0;        // at most kEffectPreviewWorkspaceLimit
};

// Inclusive bounds of the visible pixels of an output.
struct PixelBounds {
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const PixelBounds&, const PixelBounds&) = default;
};

struct EffectPreviewOutput {
  std::uint64_t layer = 0;
  std::vector<std::uint8_t> pixels;   // canvas width x height x 4
  std::optional<PixelBounds> bounds;  // none when every alpha is 0
};

// `base_images`: the canvas-sized working images the caller needs besides
// the effects (0 or 1).
Result<EffectPreviewPlan> plan_effect_preview(std::span<const document::Layer> layers,
                                              std::span<const std::uint64_t> owners, std::uint32_t width,
                                              std::uint32_t height, std::uint64_t base_images,
                                              const LiveEffectModel& model);

// One prospective source (the owner's transformed pixels at canvas size) per
// entry; every generated layer of every entry, entry by entry.
Result<std::vector<EffectPreviewOutput>> render_effect_preview_outputs(
    std::span<const EffectPreviewEntry> entries, std::span<const std::vector<std::uint8_t>> sources,
    std::uint32_t width, std::uint32_t height, const LiveEffectModel& model);

struct RgbaRect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

// The pixels under a rectangle (left, top, right, bottom) rounded outward and
// kept inside the image, at least 1 x 1 (a rectangle wholly outside gives the
// nearest pixel inside). Rows the given bytes do not reach are zero.
RgbaRect crop_rgba_to_rect(std::span<const std::uint8_t> image, std::uint32_t width, std::uint32_t height,
                           float left, float top, float right, float bottom);

// A transparent canvas with the rectangle's pixels placed at (x, y), cut at
// the canvas edges (nothing when x is past the right edge).
std::vector<std::uint8_t> place_rgba_rect_on_canvas(std::uint32_t x, std::uint32_t y, std::uint32_t rect_width,
                                                    std::uint32_t rect_height, std::span<const std::uint8_t> pixels,
                                                    std::uint32_t width, std::uint32_t height);

// Each snapshot entry as a tile: strictly decoded, or (a damaged snapshot)
// decoded leniently so it still yields a tile; none for an entry without a
// copy.
std::vector<std::pair<std::uint64_t, document::TileRef>> tiles_from_snapshot_entries(
    document::TileDevice& tiles, const document::TileSnapshotList& entries);

}  // namespace tamsel::render
