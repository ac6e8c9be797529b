#pragma once
// The full canvas render: every canvas tile whose render mark is set is
// composed from the whole layer stack on the GPU (the shared per-tile walk
// of layer_stack_draw.h) into a tile target and drawn into the canvas
// texture at its place; up to 16 tiles share one submission. The tiles of a
// submission are composed side by side in targets four tiles wide and high,
// entry by entry of the composite order, so that each layer's draws for all
// of them share one render pass (a CPU driver waits for all its threads at
// every pass boundary). With a live
// filter layer, the layers below it are composed for the tile and its eight
// neighbours, the filter runs on that neighbourhood and its result is drawn
// as the filter layer's contribution before the layers above it.
//
// A failure leaves every mark set (the next frame repeats the work); batches
// submitted before it stay in the canvas texture.
//
// UI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "document/composite_order.h"
#include "document/document.h"
#include "gpu/device.h"
#include "paint/stamp_kernels.h"
#include "render/bind_cache.h"
#include "render/dirty_tile_render.h"
#include "render/gpu_tile_device.h"
#include "render/kept_composite_cache.h"
#include "render/layer_stack_draw.h"
#include "render/layer_textures.h"
#include "render/live_filter.h"
#include "render/startup_resources.h"

namespace tamsel::render {

inline constexpr std::size_t kMaxTilesPerSubmission = 16;
// Tiles per row of the targets a batch is composed in, and their side.
inline constexpr std::uint32_t kBatchTilesPerRow = 4;
inline constexpr std::uint32_t kBatchTargetSide = kBatchTilesPerRow * 256;
static_assert(kBatchTilesPerRow * kBatchTilesPerRow >= kMaxTilesPerSubmission);
inline constexpr std::size_t kMinCanvasBindCacheLimit = 4096;
inline constexpr std::size_t kMaxCanvasBindCacheLimit = 32768;

// The renders' bind caches kept with the canvas, with what they were built
// against. The render marks are not here: the per-tile marks are the ones
// edits set (CanvasInvalidation::canvas_dirty_tiles) and the reduced levels'
// marks belong to the canvas texture (StartupResources::canvas_level_dirty).
struct CanvasRenderState {
  BindCache canvas_bind_cache;
  BindCache dirty_bind_cache;
  std::uint64_t bind_cache_revision = 0;
  std::uint64_t bind_cache_page_generation = 0;
  // What `dirty_bind_cache` was built against; none after the full render
  // emptied the caches (the next dirty render keys it without counting a clear).
  std::optional<DirtyRenderKey> dirty_render_key;
  // Times the dirty render emptied its cache because its key changed.
  std::uint64_t dirty_cache_clears = 0;
};

// The marks a render reads and clears: one byte per canvas tile (row-major;
// 1: render the tile again), and per reduced level of the canvas texture, by
// level-0 tile index, whether the tile's area of that level must be rebuilt.
struct CanvasRenderMarks {
  std::vector<std::uint8_t>& canvas_dirty_tiles;
  std::vector<std::vector<std::uint8_t>>& level_dirty_tiles;
};

// Sets the mark of every tile of a width x height canvas (the list grows to
// the tile count when shorter).
void mark_all_canvas_tiles(std::vector<std::uint8_t>& canvas_dirty_tiles, std::uint32_t width, std::uint32_t height);

// The clear colour of a tile target: transparent without a page colour, else
// the colour in linear light, opaque.
gpu::Color page_color_clear_value(const std::optional<document::PaperColor>& page_color);

// Slots a render reserves: 2 x layers + 32, saturating.
std::uint64_t canvas_base_demand(std::size_t layer_count);
// Tiles per submission: 1 with a live filter; else min(capacity / need, 16),
// or 1 when the need exceeds the capacity.
std::size_t canvas_batch_size(std::uint64_t capacity, std::uint64_t need, bool live_filter);
// The size above which the full render's bind cache is emptied.
std::size_t canvas_bind_cache_limit(std::uint64_t tile_count, std::size_t layer_count);

// What one full render reads of the application.
struct CanvasRenderInputs {
  gpu::Device device;
  gpu::Queue queue;
  GpuTileDevice* tiles = nullptr;
  const StartupResources* resources = nullptr;  // pipelines, samplers, canvas texture, targets
  const document::Document* document = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Layers moved by their animation keys at the current frame (empty outside
  // the animation workspace).
  std::vector<LayerTransformRequest> transforms;
  std::uint64_t frame = 0;
  bool animation = false;
};

// What the dirty-tile render reads beyond the full render's inputs.
struct DirtyRenderInputs {
  // The active layer's and the live stroke's values (canvas size included).
  ActiveLayerValues active;
  // Advanced by the Transform and Mesh Warp previews.
  std::uint64_t preview_revision = 0;
  // Live Mesh Warp outputs and session previews by layer id (null: none).
  const std::unordered_map<std::uint64_t, gpu::TextureView>* live_mesh_warp_outputs = nullptr;
  const std::unordered_map<std::uint64_t, SessionLayerSource>* session_layers = nullptr;
  bool session_active = false;  // a Transform, Mesh Warp or Liquefy session exists
  // The live stroke overlay through a plain view (canvas-sized RGBA8,
  // straight alpha); invalid when no stroke is drawn.
  gpu::TextureView stroke_view;
  // The canvas pixels (inclusive) that changed since the last frame: the
  // listed tiles are drawn again only there. None: the whole of each tile.
  std::optional<paint::DirtyRect> damage;
};

// The renderer's own GPU resources and caches; made on first use, for one
// device and one set of start-up resources.
class CanvasRenderer {
 public:
  // Renders every marked tile into the canvas texture level 0 and clears
  // the marks; the reduced levels' marks are set for them.
  Status render_canvas_full(const CanvasRenderInputs& inputs, CanvasRenderState& state, CanvasRenderMarks marks);

  // Renders the listed tiles (row-major indices; repeats are drawn again,
  // indices past the grid skipped) with the live state mixed in, into the
  // canvas texture level 0, and sets their reduced levels' marks first. The
  // tile marks are neither read nor cleared. On a failure `dirty_bind_cache`
  // is left empty; tiles submitted before it stay drawn.
  Status render_canvas_dirty_tiles(const CanvasRenderInputs& inputs, const DirtyRenderInputs& dirty,
                                   CanvasRenderState& state, std::vector<std::vector<std::uint8_t>>& level_dirty_tiles,
                                   std::span<const std::uint64_t> tiles);

  // The slot of `tile_targets` holding tile `tile`'s composite over the
  // first `length` entries of `order`, recorded into `encoder`. A context of
  // the dirty render walks with the live state (`layer_cache` then is the
  // dirty cache, the stroke form reading uniform slot `uniform_slot`).
  Result<std::uint32_t> render_tile_composite(const LayerStackDrawContext& context, gpu::CommandEncoder& encoder,
                                              BindCache& layer_cache, BindCache& scratch_cache, std::uint64_t tile,
                                              std::span<const document::CompositeOrderEntry> order,
                                              std::size_t length, const gpu::Color& clear,
                                              std::uint32_t uniform_slot = 0);

  // The walk's context over this renderer's targets for one render; the
  // dirty-tile render and flattening build theirs with it.
  LayerStackDrawContext make_context(const CanvasRenderInputs& inputs);

  LayerTextures& layer_textures() { return layer_textures_; }
  // The dirty render's kept composites of the layers below the active one,
  // and of the top of the stack above it.
  const KeptCompositeCache& below_composites() const { return below_; }
  const KeptCompositeCache& top_composites() const { return top_; }
  const DestinationPair& tile_targets() const { return targets_->tile; }
  // Dirty tiles drawn straight into the canvas from their kept composites
  // since construction, for diagnostics and tests.
  std::uint64_t tiles_drawn_onto_canvas() const { return tiles_drawn_onto_canvas_; }

 private:
  struct Targets {
    DestinationPair tile;
    std::array<DestinationPair, kMaxComposeDepth> folders;
    DestinationPair onion;
    DestinationPair clip_scratch;
    DestinationPair neighbourhood;  // 768 x 768
    gpu::Texture default_clip;
    gpu::TextureView default_clip_view;
    gpu::Texture default_mask;
    gpu::TextureView default_mask_view;
    gpu::Buffer compose_uniform;
    gpu::RenderPipeline adjustment_pipeline;
    std::array<gpu::BindGroup, 2> placement_groups;
    // The targets of a batch of tiles side by side (kBatchTargetSide square);
    // folder pairs are made when a document first nests that deep.
    DestinationPair batch_tile;
    std::array<DestinationPair, kMaxComposeDepth> batch_folders;
    DestinationPair batch_clip_scratch;  // texture 1 stays transparent: the clip bases' backdrop
    std::array<gpu::BindGroup, 2> batch_placement_groups;
    // Where the top of the stack is composed apart (as `batch_tile`); made
    // on first use.
    DestinationPair batch_top;
  };
  void ensure_targets(const CanvasRenderInputs& inputs);
  // Targets, pipelines and the animated layers' textures, before either render.
  Status prepare_render(const CanvasRenderInputs& inputs, CanvasRenderState& state);
  // Where the dirty render keeps composites (see kept_composite_cache.h):
  // the position of the active layer's entry, and the first entry of the
  // top of the stack kept above it.
  struct KeptParts {
    std::optional<std::size_t> resume;
    std::optional<std::size_t> top;
  };
  // Renders `tiles` (marks or a list) into the canvas texture in batches.
  // With `kept.resume` a tile starts from its kept composite of the entries
  // before that position; with `kept.top` the entries from there on are laid
  // over the rest as their kept composite; the composites a batch makes are
  // kept.
  Status render_tile_list(const CanvasRenderInputs& inputs, const LayerStackDrawContext& context, BindCache& cache,
                          std::span<const std::uint64_t> tiles, const DirtyRenderInputs* dirty, KeptParts kept = {});
  // Composes `tiles` (at most kMaxTilesPerSubmission) side by side and places
  // them in the canvas texture; tile k reads uniform slot k. With `damage`,
  // what lies between the kept composites is drawn and placed only where it
  // lies.
  Status render_tile_batch(const CanvasRenderInputs& inputs, const LayerStackDrawContext& context,
                           gpu::CommandEncoder& encoder, ComposePasses& passes, BindCache& layer_cache, BindCache& scratch_cache,
                           std::span<const std::uint64_t> tiles,
                           std::span<const document::CompositeOrderEntry> order, const gpu::Color& clear,
                           KeptParts kept, const std::optional<paint::DirtyRect>& damage);
  // Composes the top of the stack (`order` from `top`) of `tiles` apart, in
  // the top targets at each tile's region, from kept composites or anew
  // (keeping those); answers each tile's target.
  // Tiles in `skip` are left out (their slots answer 0).
  Result<std::vector<std::uint32_t>> compose_top_part(const LayerStackDrawContext& context,
                                                      gpu::CommandEncoder& encoder, ComposePasses& passes,
                                                      BindCache& layer_cache, BindCache& scratch_cache,
                                                      std::span<const std::uint64_t> tiles,
                                                      std::span<const document::CompositeOrderEntry> order,
                                                      std::size_t top, std::span<const std::uint8_t> skip);
  // Which of `tiles` a dirty render draws straight into the canvas
  // texture: while the live stroke is drawn over the active layer, whose
  // entry (at `active_position`) is all that lies between the kept parts
  // (the top part starting at `top_start`, or the end of `order`), every
  // tile that has its kept composites. The stroke's draw of the active
  // layer is then laid over the kept composite below and under the kept top
  // in one draw into the canvas, in place of copying both into the batch
  // targets, composing there and placing the result.
  // Answers their kept composites' views (the canvas and scissor unset).
  std::vector<std::optional<CanvasTileDraw>> tiles_onto_canvas(const LayerStackDrawContext& context,
                                                               std::span<const std::uint64_t> tiles,
                                                               std::span<const document::CompositeOrderEntry> order,
                                                               std::size_t active_position, std::size_t top_start);
  // The shared targets of a batch, with folder pairs as deep as `order` nests.
  LayerStackDrawContext batch_context(const CanvasRenderInputs& inputs, const LayerStackDrawContext& context,
                                      std::span<const document::CompositeOrderEntry> order);
  Status render_live_filter_tile(const CanvasRenderInputs& inputs, const LayerStackDrawContext& context,
                                 gpu::CommandEncoder& encoder, BindCache& layer_cache, BindCache& scratch_cache,
                                 std::uint64_t tile, std::span<const document::CompositeOrderEntry> order,
                                 const document::LiveFilterHit& filter, const gpu::Color& clear,
                                 std::uint32_t& slot);

  std::optional<Targets> targets_;
  LayerTextures layer_textures_;
  std::optional<LiveFilterRenderer> live_filter_;
  ComposeVariants compose_variants_;
  std::unordered_map<std::uint64_t, AdjustmentLookup> adjustment_lookups_;
  // 64 slots of 256 bytes: each dirty tile's ActiveLayerTileUniform.
  gpu::Buffer tile_uniform_buffer_;
  KeptCompositeCache below_{"below composite"};
  KeptCompositeCache top_{"top composite"};
  std::uint64_t tiles_drawn_onto_canvas_ = 0;
};

}  // namespace tamsel::render
