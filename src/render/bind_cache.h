#pragma once
// The building blocks of the renderer's small passes: the canvas-sized
// texture, the filter pass, the textured-rectangle draw with a one-slot bind
// group cache and the layer-tile compose draw with the keyed bind cache, which
// reads one target of a destination pair and writes the other.
//
// Cached bind groups remember the views they were built with and are rebuilt
// only when one of them was replaced (view identity: the same view object, or
// a view of the resource with the same id). Nothing here submits.
//
// UI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "gpu/device.h"

namespace tamsel::render {

// True when `remembered` still stands for `current`.
bool same_view(const gpu::TextureView& remembered, const gpu::TextureView& current);

// An RGBA8 sRGB texture (render target, sampled, copy source) with its default
// view and a unorm view of the same bytes.
struct CanvasTexture {
  gpu::Texture texture;
  gpu::TextureView srgb_view;
  gpu::TextureView unorm_view;
};
CanvasTexture create_canvas_texture(gpu::Device& device, std::uint32_t width, std::uint32_t height);

struct PixelRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Clears the whole target to transparent black and draws one target-covering
// triangle inside the rectangle (the scissor). An empty rectangle, or one
// reaching past the target, is clipped to it; nothing is drawn when nothing is
// left (the clear still happens).
void run_filter_pass(gpu::CommandEncoder& encoder, const gpu::RenderPipeline& pipeline, const gpu::BindGroup& group,
                     const gpu::TextureView& target, PixelRect rect);

struct TexturedRectSlot {
  gpu::BindGroup group;
  gpu::TextureView source;  // empty slot: invalid
};

// Copies the source (a 256 x 256 tile) into the rectangle of the target with a
// pipeline whose layout binds 0 a texture and 1 a sampler and takes 16 bytes
// of immediate data. A rectangle with no area records nothing and leaves the
// slot as it was; one reaching past the target is clipped to it.
void draw_textured_rect_cached(gpu::Device& device, gpu::CommandEncoder& encoder,
                               const gpu::RenderPipeline& pipeline, const gpu::BindGroupLayout& layout,
                               const gpu::Sampler& sampler, std::vector<TexturedRectSlot>& slots,
                               std::size_t slot_index, const gpu::TextureView& source,
                               const gpu::TextureView& target, PixelRect rect);

// The 16 immediate bytes of a textured rectangle: width/256, height/256, 0, 0.
std::array<float, 4> textured_rect_immediates(std::uint32_t width, std::uint32_t height);

// The identity of one compose draw.
struct TileDrawKey {
  std::uint64_t a = 0;     // layer index, folder id or record index
  std::uint64_t b = 0;     // canvas tile index
  std::uint8_t kind = 0;   // kind of compose draw
  std::uint64_t d = 0;     // usually the destination slot read (0 or 1)
  friend bool operator==(const TileDrawKey&, const TileDrawKey&) = default;
};

struct TileDrawKeyHash {
  std::size_t operator()(const TileDrawKey& key) const;
};

struct BindCacheEntry {
  TileDrawKey key;
  gpu::TextureView source;
  gpu::TextureView clip;
  gpu::TextureView mask;
  // The uniform buffer and the destination target bound at 0 and 3: a
  // replaced one under the same key rebuilds the group as well.
  gpu::Buffer uniform;
  gpu::TextureView backdrop;
  gpu::BindGroup group;
  // The kept top composite of a draw straight into the canvas (binding 9);
  // invalid for every other draw.
  gpu::TextureView top;
};

class BindCache {
 public:
  // The entry of `key` when it was built for exactly these resources.
  const BindCacheEntry* find(const TileDrawKey& key, const gpu::TextureView& backdrop, const gpu::TextureView& source,
                             const gpu::TextureView& clip, const gpu::TextureView& mask, const gpu::Buffer& uniform,
                             const gpu::TextureView& top = {}) const;
  const BindCacheEntry* find_key(const TileDrawKey& key) const;
  // Inserts or replaces the entry of its key.
  void insert(BindCacheEntry entry);
  // Drops every entry (and the views they kept alive); keeps the table's allocation.
  void clear() { entries_.clear(); }
  std::size_t size() const { return entries_.size(); }

  // Bind groups created since construction (misses), for diagnostics and tests.
  std::uint64_t groups_created() const { return groups_created_; }
  void count_created() { ++groups_created_; }

 private:
  std::unordered_map<TileDrawKey, BindCacheEntry, TileDrawKeyHash> entries_;
  std::uint64_t groups_created_ = 0;
};

// Two render targets of equal size; a compose draw reads one and writes the other.
struct DestinationPair {
  std::array<gpu::Texture, 2> texture;
  std::array<gpu::TextureView, 2> view;
};

// A pair of 256 x 256 RGBA16F tile targets (render target, sampled, copy source and destination).
DestinationPair create_tile_target_pair(gpu::Device& device, std::uint32_t side = 256);

// The 64 bytes of immediate data of a compose draw; the layout matches
// TileDrawImmediates in render/shaders/compose_common.glsl.
struct TileDrawImmediates {
  std::int32_t source_origin[2] = {0, 0};  // texel of the tile's corner in the source view
  std::int32_t clip_origin[2] = {0, 0};
  std::int32_t mask_origin[2] = {0, 0};
  std::int32_t mode = 0;                   // blend mode code
  std::uint32_t flags = 0;                 // kTileDraw* below
  float opacity = 1.0f;
  std::uint32_t reserved = 0;
  std::int32_t canvas_origin[2] = {0, 0};  // canvas pixel of the tile's corner (Dissolve)
  float tint[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(TileDrawImmediates) == 64);

inline constexpr std::uint32_t kTileDrawClip = 1u;
inline constexpr std::uint32_t kTileDrawMask = 2u;
inline constexpr std::uint32_t kTileDrawTint = 4u;
inline constexpr std::uint32_t kTileDrawStroke = 8u;
inline constexpr std::uint32_t kTileDrawSelection = 16u;
inline constexpr std::uint32_t kTileDrawRawSource = 32u;  // source is a composite, not stored bytes
inline constexpr std::uint32_t kTileDrawFade = 64u;       // cross-fade (pass-through folder over a copy)

// The cached bind group of a compose draw (six-entry compose layout: 0
// backdrop, 1 source, 2 sampler, 3 uniform, 4 clip, 5 mask): the entry of
// `key` when it was built for exactly these resources, else a new group that
// replaces it.
const BindCacheEntry& cached_compose_group(gpu::Device& device, const gpu::BindGroupLayout& layout,
                                           const gpu::Sampler& sampler, BindCache& cache, const TileDrawKey& key,
                                           const gpu::TextureView& backdrop, const gpu::TextureView& source,
                                           const gpu::TextureView& clip, const gpu::TextureView& mask,
                                           const gpu::Buffer& uniform);

// Records one compose draw from target[source_slot] into target[1 − source_slot]
// with the six-entry compose layout (0 backdrop, 1 source, 2 sampler,
// 3 uniform, 4 clip, 5 mask) and returns the new slot. A source slot other
// than 0 or 1 stops the process.
std::uint32_t draw_layer_tile_with_bind_cache(gpu::CommandEncoder& encoder, gpu::Device& device,
                                              const gpu::RenderPipeline& pipeline,
                                              const gpu::BindGroupLayout& layout, const gpu::Sampler& sampler,
                                              BindCache& cache, const TileDrawKey& key,
                                              const DestinationPair& targets, std::uint32_t source_slot,
                                              const gpu::TextureView& source, const gpu::TextureView& clip,
                                              const gpu::TextureView& mask, const gpu::Buffer& uniform,
                                              const TileDrawImmediates& immediates);

// The compose draws of several tiles recorded into as few render passes as
// their reads allow. Each pass boundary costs a CPU driver a wait for all its
// rasterizer threads, so consecutive draws into the same target share one
// pass, each limited to its tile's region by the scissor. No draw
// reads the target it writes, so draws merged this way never read one
// another's output; anything else recorded goes through `encoder()`, which
// ends the open pass first. Clearing a target that was cleared to the same
// colour with nothing recorded since is skipped.
class ComposePasses {
 public:
  explicit ComposePasses(gpu::CommandEncoder& encoder) : encoder_(encoder) {}
  ComposePasses(const ComposePasses&) = delete;
  ComposePasses& operator=(const ComposePasses&) = delete;
  ~ComposePasses() { end(); }

  // The open pass when it writes `target`, else a new pass that loads it.
  gpu::RenderPassEncoder& pass_into(const gpu::TextureView& target, const char* label);
  // Clears the whole of `target` to `color`.
  void clear(const gpu::TextureView& target, const gpu::Color& color);
  // The encoder, with no pass open.
  gpu::CommandEncoder& encoder() {
    end();
    return encoder_;
  }
  void end();
  // Render passes begun so far (clears included), for diagnostics and tests.
  std::uint64_t passes_begun() const { return passes_begun_; }
  // Limits the following draws into the tile at `region` to `within` (tile
  // pixels; none: the whole tile), for a tile of which only part changed.
  void limit_region(std::array<std::int32_t, 2> region, std::optional<PixelRect> within);
  // Limits the pass's following draws to the tile-sized `region`, or to its
  // part set by limit_region (their viewport stays the whole target).
  void set_region_scissor(gpu::RenderPassEncoder& pass, std::array<std::int32_t, 2> region) const;

 private:
  gpu::CommandEncoder& encoder_;
  std::optional<gpu::RenderPassEncoder> open_;
  gpu::TextureView open_target_;
  gpu::TextureView cleared_target_;
  gpu::Color cleared_color_;
  std::uint64_t passes_begun_ = 0;
  std::vector<std::pair<std::array<std::int32_t, 2>, PixelRect>> limits_;
};

// The texel of a tile's corner in the walk's targets: (0, 0) for tile-sized
// targets, the tile's place in a larger target shared by several tiles.
using ComposeRegion = std::array<std::int32_t, 2>;

// The immediates of a draw whose fragments lie in `region` of the target:
// the shaders address every texture at the fragment's position plus an
// origin, so each origin (the canvas origin included) moves by −region.
TileDrawImmediates immediates_in_region(const TileDrawImmediates& immediates, ComposeRegion region);

// Limits the pass's following draws to the tile-sized `region` (their
// viewport stays the whole target).
void set_tile_region(gpu::RenderPassEncoder& pass, ComposeRegion region);

// The parts of the tile uniform that are the same for every tile of a
// stroke: the stroke's blend code and kStrokeForm* flags.
inline constexpr std::uint32_t kStrokeFormErasing = 1u;
inline constexpr std::uint32_t kStrokeFormSmudge = 2u;
inline constexpr std::uint32_t kStrokeFormLocked = 4u;
inline constexpr std::uint32_t kStrokeFormIntoMask = 8u;
struct StrokeForm {
  std::uint32_t blend_code = 0;
  std::uint32_t flags = 0;
};

// The resources of the active layer's draw while a stroke is live (the
// stroke form): the stroke compose pipeline on its nine-entry layout (0
// backdrop, 1 source, 2 sampler, 3 the per-tile uniforms with a dynamic
// offset, 4 clip, 5 mask, 6 the live stroke, 7 and 8 the other stroke views).
struct StrokeComposeExtension {
  gpu::RenderPipeline stroke_compose_pipeline;
  gpu::BindGroupLayout stroke_compose_layout;
  gpu::Buffer tile_uniform_buffer;  // 64 slots of 256 bytes (ActiveLayerTileUniform)
  std::array<gpu::TextureView, 3> stroke_views;
  // What the whole stroke shares (the tile uniform's stroke blend code and
  // flags), from which the stroke's own compose pipeline is built.
  StrokeForm form;
};

// draw_layer_tile_with_bind_cache, or with `stroke` the stroke form: its
// pipeline and a nine-entry group with the dynamic offset uniform_slot x 256
// (the caller's pipeline, layout and uniform are then not used). The key and
// the identity check are the same in both forms; the stroke views and the
// slot are not part of them. With `passes` the draw joins the open pass into
// the same target and covers `region` of it (the origins in `immediates`
// being the tile's own, as for a tile-sized target).
std::uint32_t draw_layer_tile_with_stroke(gpu::CommandEncoder& encoder, gpu::Device& device,
                                          const gpu::RenderPipeline& pipeline, const gpu::BindGroupLayout& layout,
                                          const gpu::Sampler& sampler, BindCache& cache, const TileDrawKey& key,
                                          const DestinationPair& targets, std::uint32_t source_slot,
                                          const gpu::TextureView& source, const gpu::TextureView& clip,
                                          const gpu::TextureView& mask, const gpu::Buffer& uniform,
                                          const TileDrawImmediates& immediates, const StrokeComposeExtension* stroke,
                                          std::uint32_t uniform_slot, ComposePasses* passes = nullptr,
                                          ComposeRegion region = {0, 0});

// A dirty tile drawn straight into the canvas texture: the active layer's
// stroke-form draw laid over `below` (the kept composite of the layers
// below it, 256 x 256) with `top` (the kept composite of the top of the
// stack; invalid: none) laid over that, written into `canvas` at the tile's
// place within `scissor` (canvas pixels), the way the placement writes a
// finished tile.
struct CanvasTileDraw {
  gpu::TextureView below;
  gpu::TextureView top;
  gpu::TextureView canvas;
  PixelRect scissor;
};

// The stroke form's draw of a dirty tile straight into the canvas (see
// CanvasTileDraw) with `pipeline` on `layout` (the stroke layout's nine
// entries, `onto.below` as the backdrop, and the top at 9, the default
// `clip` view standing in when there is none). The key and the identity
// check are draw_layer_tile_with_stroke's with the top added; the draw joins
// the open pass into the canvas. The immediates' origins are the tile's own
// and their canvas origin its corner on the canvas, which the viewport
// covers.
void draw_stroke_tile_onto_canvas(ComposePasses& passes, gpu::Device& device, const gpu::RenderPipeline& pipeline,
                                  const gpu::BindGroupLayout& layout, const gpu::Sampler& sampler, BindCache& cache,
                                  const TileDrawKey& key, const CanvasTileDraw& onto, const gpu::TextureView& source,
                                  const gpu::TextureView& clip, const gpu::TextureView& mask,
                                  const TileDrawImmediates& immediates, const StrokeComposeExtension& stroke,
                                  std::uint32_t uniform_slot);

}  // namespace tamsel::render
