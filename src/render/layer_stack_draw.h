#pragma once
// The per-tile walk over the layer stack: for one canvas tile it records one
// compose draw per contributing layer, folder and adjustment into the
// caller's encoder, ping-ponging between the two textures of each depth's
// tile target pair, keeping per depth the clip base that clipped layers are
// limited to. Folders nest up to eight deep in pairs of their own.
//
// The full canvas render, the dirty-tile render, flattening and every other
// tile-by-tile composition share this walk: a render builds one
// LayerStackDrawContext, and per tile a fresh LayerStackDrawState, which may
// be carried over several calls covering consecutive parts of the composite
// order (a folder opened in one call may be closed in the next).
//
// Draw parameters (mode, opacity, flags, texel origins) travel as immediate
// data; binding 3 is `compose_uniform` (the sRGB decoding table of the
// stored bytes) for pixel, folder and clip-base draws and the layer's own
// parameter buffer for adjustment draws.
//
// UI thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "document/composite_order.h"
#include "document/document.h"
#include "gpu/device.h"
#include "render/bind_cache.h"
#include "render/compose_variants.h"
#include "render/dirty_tile_render.h"
#include "render/gpu_tile_device.h"

namespace tamsel::render {

inline constexpr std::size_t kMaxComposeDepth = 8;

// Draw kinds of the bind-cache key (TileDrawKey::kind).
enum class TileDrawKind : std::uint8_t {
  layer_root = 0,
  layer_in_folder = 1,
  folder = 2,
  ghost = 3,
  ghost_cel = 4,
  transformed_root = 5,
  transformed_in_folder = 6,
  adjustment_root = 7,
  adjustment_in_folder = 8,
  live_filter = 9,
  clip_base_layer = 11,
  clip_base_folder = 12,
  top_composite = 13,
  onto_canvas = 14,
};

// The pixels a clipped layer is limited to, per depth.
struct ClipBase {
  enum class State : std::int8_t { empty = -1, layer_mask_pending = 0, folder_mask_pending = 1, ready = 2 };
  State state = State::empty;
  std::uint64_t id = 0;       // layer index (layer_mask_pending) or folder id (folder_mask_pending)
  gpu::TextureView view;      // page, canvas-sized layer texture, folder pair texture or clip scratch
  std::int32_t origin[2] = {0, 0};  // texel of the tile's corner in `view`
  // `view` holds a composite (linear colour) rather than stored bytes.
  bool raw = false;
};

// What a clipped draw binds as its clip: a view and the tile's corner in it.
struct ClipSource {
  gpu::TextureView view;
  std::int32_t origin[2] = {0, 0};
};

// A layer drawn whole through its animation transform (canvas-sized texture,
// same encoding as a page) in place of its tiles.
struct TransformedLayerSource {
  gpu::TextureView view;
};

// An adjustment layer's lookup (source view) and its parameter buffer.
struct AdjustmentLookup {
  gpu::TextureView view;
  gpu::Buffer parameters;
};

// A layer's preview in a live Transform, Liquefy or Mesh Warp session: a
// canvas-sized texture (stored bytes, as a page) and the layer's draw values.
struct SessionLayerSource {
  gpu::TextureView view;
  LayerDrawParams params;
};

// What the dirty-tile render adds to the walk: where live interactions keep
// layers' pixels, and the live stroke drawn over the active layer.
struct DirtyLayerSources {
  // By layer id: the current output of a live Mesh Warp effect (canvas-sized).
  const std::unordered_map<std::uint64_t, gpu::TextureView>* live_mesh_warp_outputs = nullptr;
  // By layer id: the entry a layer is drawn from, the caller having chosen the
  // Transform session's before the Liquefy session's before the Mesh Warp one's.
  const std::unordered_map<std::uint64_t, SessionLayerSource>* session_layers = nullptr;
  // A session exists or a live Mesh Warp output does: the active layer is
  // then drawn like any other layer.
  bool session_flag = false;
  // The live stroke; without it the active layer is drawn like any other.
  const StrokeComposeExtension* stroke = nullptr;
};

// Assembled once per render; read-only in the walk.
struct LayerStackDrawContext {
  mutable gpu::Device device;  // a shared handle; drawing through it changes no field here
  gpu::RenderPipeline tile_compose_pipeline;
  gpu::RenderPipeline adjustment_compose_pipeline;
  gpu::BindGroupLayout tile_compose_layout;
  gpu::Sampler sampler;
  const DestinationPair* tile_targets = nullptr;
  const std::array<DestinationPair, kMaxComposeDepth>* folder_targets = nullptr;
  const DestinationPair* onion_scratch_target = nullptr;
  const DestinationPair* clip_scratch_target = nullptr;  // texture 0 holds clip bases
  gpu::TextureView default_clip_view;  // 256 x 256, transparent
  gpu::TextureView default_mask_view;  // 256 x 256, opaque white
  // Transparent and as large as the tile targets: the backdrop of clip-base
  // draws, read where they write. None: `default_clip_view`.
  gpu::TextureView transparent_backdrop_view;
  gpu::Buffer compose_uniform;         // 256 floats: the sRGB decoding table, bound at 3
  GpuTileDevice* tiles = nullptr;
  const document::Document* document = nullptr;
  // By layer id; layers without an entry are drawn from their tiles.
  const std::unordered_map<std::uint64_t, TransformedLayerSource>* transformed_layers = nullptr;
  const std::unordered_map<std::uint64_t, AdjustmentLookup>* adjustment_lookups = nullptr;
  std::size_t active_layer = 0;
  std::uint32_t tiles_per_row = 0;
  std::uint32_t canvas_width = 0;
  std::uint32_t canvas_height = 0;
  // The animation workspace with two frames or more: onion-skin ghosts are
  // composed below the active layer. No ghost frames are handed over yet.
  bool animation = false;
  // Set by the dirty-tile render only.
  const DirtyLayerSources* dirty = nullptr;
  // The compose pipelines built for one mode and set of flags; none: every
  // draw uses the generic pipelines above.
  ComposeVariants* compose_variants = nullptr;
};

// The walk's working state for one tile; fresh per tile.
struct LayerStackDrawState {
  bool skipping = false;
  std::uint64_t skip_folder_id = 0;
  std::array<ClipBase, kMaxComposeDepth + 1> clip_bases{};
  std::array<std::uint32_t, kMaxComposeDepth + 1> current_slot{};
  std::uint64_t depth = 0;
  std::array<bool, kMaxComposeDepth + 1> base_present{};
  // The slot of the per-tile uniform the stroke form reads (dirty render).
  std::uint32_t uniform_slot = 0;
  // Set when several tiles share the targets, each in its own region: the
  // draws then join `passes`. The tiles of one such batch must take each
  // composite entry together (every tile the entry before any tile the
  // next), as a folder's start clears its whole target pair.
  ComposePasses* passes = nullptr;
  ComposeRegion region{0, 0};
  // Set for a dirty tile drawn straight into the canvas texture (with
  // `passes`): the active layer's stroke-form draw then goes there, and the
  // walk must hold that draw alone.
  const CanvasTileDraw* onto_canvas = nullptr;
};

// The pair that holds the composite of `depth` (0: the tile targets).
const DestinationPair& pair_for_depth(const LayerStackDrawContext& context, std::uint64_t depth);

// Records the draws of `entries` (a slice of the composite order, bottom
// first) for canvas tile `tile`. A tile the store cannot make resident ends
// the walk with the store's error; the draws recorded so far stay in the
// encoder, which the caller then drops.
Status draw_layer_stack_tiles(const LayerStackDrawContext& context, gpu::CommandEncoder& encoder,
                              BindCache& layer_cache, BindCache& scratch_cache, std::uint64_t tile,
                              std::span<const document::CompositeOrderEntry> entries, LayerStackDrawState& state);

// The walk of a dirty-tile render (`context.dirty` set): layers come from
// live Mesh Warp outputs, session previews, transformed textures or tiles, in
// that order; the active layer is drawn with the live stroke over it (the
// stroke form, reading uniform slot `uniform_slot`) unless a session is
// live, and still drawn where it has no tile. Folder, layer and clip-base
// draws use `dirty_cache`, adjustment draws `scratch_cache`.
Status draw_layer_stack_tiles_dirty(const LayerStackDrawContext& context, gpu::CommandEncoder& encoder,
                                    BindCache& scratch_cache, BindCache& dirty_cache, std::uint64_t tile,
                                    std::span<const document::CompositeOrderEntry> entries,
                                    std::uint32_t uniform_slot, LayerStackDrawState& state);

// Draws an adjustment's result at the walk's depth as layer `layer_index`'s
// contribution: with `raw`, `source` holds the adjusted tile at
// `source_origin` (the live filter's result); otherwise `source` is the
// layer's lookup. The layer's clip (when it clips and a base is present) and
// its enabled mask apply.
Status draw_adjusted_layer_tile(const LayerStackDrawContext& context, gpu::CommandEncoder& encoder,
                                BindCache& cache, std::uint64_t tile, std::uint64_t layer_index,
                                const gpu::TextureView& source, std::array<std::int32_t, 2> source_origin, bool raw,
                                const gpu::Buffer& parameters, TileDrawKind kind, LayerStackDrawState& state);

// Lays the tile's region of `top` (target `top_slot`: the composite of the
// top of the stack, made apart over transparency) over the walk's composite
// with Normal at full opacity.
void draw_top_composite_tile(const LayerStackDrawContext& context, gpu::CommandEncoder& encoder, BindCache& cache,
                             std::uint64_t tile, const DestinationPair& top, std::uint32_t top_slot,
                             LayerStackDrawState& state);

// The base's pixels for a clipped draw of `tile`: none for an empty base; a
// base with a pending mask is first drawn through it into the clip scratch
// texture (once) and answers that texture from then on.
// With `passes`, the draw joins them and covers `region` of the scratch.
Result<std::optional<ClipSource>> clip_base_source_for_tile(const LayerStackDrawContext& context,
                                                            gpu::CommandEncoder& encoder, BindCache& cache,
                                                            std::uint64_t tile, ClipBase& base,
                                                            ComposePasses* passes = nullptr,
                                                            ComposeRegion region = {0, 0});

// Starts a pass-through folder composed over a copy of its backdrop: moves
// the enclosing base out of the folder's pair when it lives there, copies the
// backdrop into the pair's first texture and answers the base for the
// folder's inside.
Result<ClipBase> begin_passthrough_folder(gpu::CommandEncoder& encoder, const LayerStackDrawContext& context,
                                          BindCache& cache, std::uint64_t tile, const gpu::Texture& backdrop,
                                          const DestinationPair& folder_pair, ClipBase& enclosing,
                                          ComposePasses* passes = nullptr, ComposeRegion region = {0, 0});

// Records a pass that clears `view` to `color`.
void clear_render_target(gpu::CommandEncoder& encoder, const gpu::TextureView& view, const gpu::Color& color);

// The canvas pixel of a tile's top-left corner.
std::array<std::int32_t, 2> tile_canvas_origin(std::uint64_t tile, std::uint32_t tiles_per_row);

}  // namespace tamsel::render
