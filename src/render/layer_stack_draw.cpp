#include "render/layer_stack_draw.h"

#include <cstring>
#include <optional>

#include "common/panic.h"
#include "render/tile_grid_cell.h"

namespace tamsel::render {

namespace {

using document::CompositeKind;
using document::CompositeOrderEntry;

constexpr std::uint32_t kStackTileSide = 256;

std::span<const std::uint8_t> stack_immediate_bytes(const TileDrawImmediates& immediates) {
  return {reinterpret_cast<const std::uint8_t*>(&immediates), sizeof(immediates)};
}

// The encoder for commands other than compose draws: with no pass of the
// batch left open.
gpu::CommandEncoder& stack_raw_encoder(gpu::CommandEncoder& encoder, ComposePasses* passes) {
  return passes != nullptr ? passes->encoder() : encoder;
}

std::array<std::int32_t, 2> stack_resident_origin(const ResidentTile& resident) {
  return {static_cast<std::int32_t>(resident.column * kStackTileSide),
          static_cast<std::int32_t>(resident.row * kStackTileSide)};
}

// The mask of a draw: a resident mask tile, or none (the default white view).
struct StackMask {
  gpu::TextureView view;
  std::array<std::int32_t, 2> origin{0, 0};
  bool present = false;
};

Result<StackMask> resident_mask_at(const LayerStackDrawContext& context, const document::TileSlots& slots,
                                   std::uint64_t tile) {
  StackMask mask;
  mask.view = context.default_mask_view;
  Result<std::optional<ResidentTile>> resident = render_optional_layer_tile(*context.tiles, slots, tile);
  if (!resident.ok()) return resident.error();
  if (!*resident) return mask;
  mask.view = (*resident)->page.plain_view;
  mask.origin = stack_resident_origin(**resident);
  mask.present = true;
  return mask;
}

Result<StackMask> layer_mask_for_tile(const LayerStackDrawContext& context, const document::Layer& layer,
                                      std::uint64_t tile) {
  if (!layer.mask || !layer.mask->enabled) return StackMask{context.default_mask_view, {0, 0}, false};
  return resident_mask_at(context, layer.mask->slots, tile);
}

Result<StackMask> folder_mask_for_tile(const LayerStackDrawContext& context, std::uint64_t folder_id,
                                       std::uint64_t tile) {
  const auto it = context.document->folder_masks.find(folder_id);
  if (it == context.document->folder_masks.end() || !it->second.enabled) {
    return StackMask{context.default_mask_view, {0, 0}, false};
  }
  return resident_mask_at(context, it->second.slots, tile);
}

bool stack_folder_mask_enabled(const LayerStackDrawContext& context, std::uint64_t folder_id) {
  const auto it = context.document->folder_masks.find(folder_id);
  return it != context.document->folder_masks.end() && it->second.enabled;
}

// The clip of a draw at depth d for a layer with the given clip flag.
struct StackClip {
  gpu::TextureView view;
  std::array<std::int32_t, 2> origin{0, 0};
  bool applies = false;
};

Result<StackClip> clip_for_draw(const LayerStackDrawContext& context, gpu::CommandEncoder& encoder,
                                BindCache& cache, std::uint64_t tile, bool clipped, LayerStackDrawState& state) {
  StackClip clip{context.default_clip_view, {0, 0}, false};
  const std::uint64_t d = state.depth;
  if (!clipped || !state.base_present[d]) return clip;
  clip.applies = true;
  Result<std::optional<ClipSource>> source = clip_base_source_for_tile(context, encoder, cache, tile,
                                                                       state.clip_bases[d], state.passes, state.region);
  if (!source.ok()) return source.error();
  if (*source) {
    clip.view = (*source)->view;
    clip.origin = {(*source)->origin[0], (*source)->origin[1]};
  }
  return clip;
}

TileDrawImmediates stack_draw_immediates(const LayerStackDrawContext& context, std::uint64_t tile) {
  TileDrawImmediates imm;
  const auto origin = tile_canvas_origin(tile, context.tiles_per_row);
  imm.canvas_origin[0] = origin[0];
  imm.canvas_origin[1] = origin[1];
  return imm;
}

// The compose pipeline of a draw: its own form's when the context has them.
const gpu::RenderPipeline& stack_compose_pipeline(const LayerStackDrawContext& context,
                                                  const TileDrawImmediates& imm) {
  if (context.compose_variants == nullptr) return context.tile_compose_pipeline;
  return context.compose_variants->pipeline(nullptr, imm.mode, imm.flags, context.tile_compose_pipeline);
}

std::uint8_t stack_depth_kind(std::uint64_t depth, TileDrawKind root, TileDrawKind nested) {
  return static_cast<std::uint8_t>(depth == 0 ? root : nested);
}

// Which draw of a composite: its key's id and kind, and the depth it is laid over.
struct RegionCompositeDraw {
  std::uint64_t id = 0;
  TileDrawKind kind = TileDrawKind::folder;
  std::uint64_t depth = 0;
};

// Lays the tile's region of `content` (a composite: a folder's, or a kept
// one) over the composite of `draw.depth`.
void draw_region_composite(const LayerStackDrawContext& context, gpu::CommandEncoder& encoder, BindCache& cache,
                           std::uint64_t tile, const RegionCompositeDraw& draw, const gpu::TextureView& content,
                           const StackMask& mask, std::int32_t mode, float opacity, std::uint32_t flags,
                           LayerStackDrawState& state) {
  TileDrawImmediates imm = stack_draw_immediates(context, tile);
  imm.source_origin[0] = state.region[0];
  imm.source_origin[1] = state.region[1];
  imm.mask_origin[0] = mask.origin[0];
  imm.mask_origin[1] = mask.origin[1];
  imm.mode = mode;
  imm.opacity = opacity;
  imm.flags = kTileDrawRawSource | (mask.present ? kTileDrawMask : 0u) | flags;
  std::uint32_t& slot = state.current_slot[draw.depth];
  slot = draw_layer_tile_with_stroke(encoder, context.device, stack_compose_pipeline(context, imm),
                                     context.tile_compose_layout, context.sampler, cache,
                                     {draw.id, tile, static_cast<std::uint8_t>(draw.kind), slot},
                                     pair_for_depth(context, draw.depth), slot, content, context.default_clip_view,
                                     mask.view, context.compose_uniform, imm, nullptr, 0, state.passes, state.region);
}

Status draw_layer_entry(const LayerStackDrawContext& context, gpu::CommandEncoder& encoder, BindCache& cache,
                        BindCache& scratch_cache, std::uint64_t tile, const CompositeOrderEntry& entry,
                        LayerStackDrawState& state) {
  const auto& layers = context.document->layers;
  if (entry.layer_index >= layers.size()) panic("layer stack walk: a layer index lies past the layer list");
  const std::uint64_t index = entry.layer_index;
  const document::Layer& layer = layers[index];
  const std::uint64_t d = state.depth;
  const DestinationPair& pair = pair_for_depth(context, d);

  if (layer.adjustment) {
    if (!layer.visible || context.adjustment_lookups == nullptr) return {};
    const auto lookup = context.adjustment_lookups->find(layer.id);
    if (lookup == context.adjustment_lookups->end()) return {};
    // A dirty render keeps adjustment draws out of its lasting cache.
    return draw_adjusted_layer_tile(context, encoder, context.dirty != nullptr ? scratch_cache : cache, tile, index, lookup->second.view, {0, 0}, false,
                                    lookup->second.parameters,
                                    d == 0 ? TileDrawKind::adjustment_root : TileDrawKind::adjustment_in_folder,
                                    state);
  }

  // The layer's pixels. A dirty render takes a live Mesh Warp output first,
  // then a session's preview; then (unless the live stroke is drawn over the
  // layer) its transformed texture; then its tile here, or nothing.
  const DirtyLayerSources* dirty = context.dirty;
  const bool stroke_form = dirty != nullptr && dirty->stroke != nullptr && !dirty->session_flag &&
                           index == context.active_layer;
  gpu::TextureView source_view;
  std::array<std::int32_t, 2> source_origin{0, 0};
  bool transformed = false;
  bool live = false;
  float opacity = layer.opacity;
  if (dirty != nullptr) {
    const gpu::TextureView* live_view = nullptr;
    if (dirty->live_mesh_warp_outputs != nullptr) {
      const auto it = dirty->live_mesh_warp_outputs->find(layer.id);
      if (it != dirty->live_mesh_warp_outputs->end()) live_view = &it->second;
    }
    if (live_view == nullptr && dirty->session_layers != nullptr) {
      const auto it = dirty->session_layers->find(layer.id);
      if (it != dirty->session_layers->end()) {
        live_view = &it->second.view;
        opacity = it->second.params.opacity;
      }
    }
    if (live_view != nullptr) {
      source_view = *live_view;
      source_origin = tile_canvas_origin(tile, context.tiles_per_row);
      live = true;
    }
  }
  if (!live && !stroke_form && context.transformed_layers != nullptr) {
    const auto it = context.transformed_layers->find(layer.id);
    if (it != context.transformed_layers->end()) {
      source_view = it->second.view;
      source_origin = tile_canvas_origin(tile, context.tiles_per_row);
      transformed = true;
    }
  }
  if (!live && !transformed) {
    Result<std::optional<ResidentTile>> resident = render_optional_layer_tile(*context.tiles, layer.pixels.slots, tile);
    if (!resident.ok()) return resident.error();
    if (*resident) {
      source_view = (*resident)->page.plain_view;
      source_origin = stack_resident_origin(**resident);
    }
  }
  const bool has_pixels = source_view.is_valid();

  // A layer that does not clip is the base of what clips to it, drawn or not.
  if (!layer.clipped) {
    state.base_present[d] = true;
    ClipBase& base = state.clip_bases[d];
    base = ClipBase{};
    if (has_pixels) {
      const bool masked = !transformed && layer.mask && layer.mask->enabled;
      base.state = masked ? ClipBase::State::layer_mask_pending : ClipBase::State::ready;
      base.id = index;
      base.view = source_view;
      base.origin[0] = source_origin[0];
      base.origin[1] = source_origin[1];
    }
  }
  // The stroke can paint where the layer has no pixels yet.
  if (!has_pixels && stroke_form) source_view = context.default_clip_view;
  if (!layer.visible || !source_view.is_valid()) return {};

  // Onion-skin ghosts go below the active layer; none are handed over yet.

  Result<StackClip> clip = clip_for_draw(context, encoder, cache, tile, layer.clipped, state);
  if (!clip.ok()) return clip.error();
  StackMask mask{context.default_mask_view, {0, 0}, false};
  if (!transformed) {
    Result<StackMask> found = layer_mask_for_tile(context, layer, tile);
    if (!found.ok()) return found.error();
    mask = *found;
  }
  TileDrawImmediates imm = stack_draw_immediates(context, tile);
  imm.source_origin[0] = source_origin[0];
  imm.source_origin[1] = source_origin[1];
  imm.clip_origin[0] = clip->origin[0];
  imm.clip_origin[1] = clip->origin[1];
  imm.mask_origin[0] = mask.origin[0];
  imm.mask_origin[1] = mask.origin[1];
  imm.mode = static_cast<std::int32_t>(layer.blend_mode);
  imm.opacity = opacity;
  imm.flags = (clip->applies ? kTileDrawClip : 0u) | (mask.present ? kTileDrawMask : 0u) |
              (stroke_form ? kTileDrawStroke : 0u);
  // The dirty render's draws of one layer share one kind at every depth and
  // from every source; the destination slot in the key keeps them apart.
  const std::uint8_t kind =
      dirty != nullptr ? static_cast<std::uint8_t>(TileDrawKind::layer_in_folder)
      : transformed    ? stack_depth_kind(d, TileDrawKind::transformed_root, TileDrawKind::transformed_in_folder)
                       : stack_depth_kind(d, TileDrawKind::layer_root, TileDrawKind::layer_in_folder);
  if (state.onto_canvas != nullptr) {
    if (!stroke_form || state.passes == nullptr || context.compose_variants == nullptr) {
      panic("layer stack walk: a tile drawn onto the canvas holds the live stroke's draw alone");
    }
    const gpu::RenderPipeline& pipeline = context.compose_variants->canvas_pipeline(
        dirty->stroke->form, imm.mode, imm.flags, state.onto_canvas->top.is_valid());
    draw_stroke_tile_onto_canvas(*state.passes, context.device, pipeline, context.compose_variants->canvas_layout(),
                                 context.sampler, cache,
                                 {index, tile, static_cast<std::uint8_t>(TileDrawKind::onto_canvas), 0},
                                 *state.onto_canvas, source_view, clip->view, mask.view, imm, *dirty->stroke,
                                 state.uniform_slot);
    return {};
  }
  std::optional<StrokeComposeExtension> stroke;
  if (stroke_form) {
    stroke = *dirty->stroke;
    if (context.compose_variants != nullptr) {
      stroke->stroke_compose_pipeline = context.compose_variants->pipeline(&dirty->stroke->form, imm.mode, imm.flags,
                                                                           dirty->stroke->stroke_compose_pipeline);
    }
  }
  state.current_slot[d] = draw_layer_tile_with_stroke(
      encoder, context.device, stack_compose_pipeline(context, imm), context.tile_compose_layout, context.sampler,
      cache, {index, tile, kind, state.current_slot[d]}, pair, state.current_slot[d], source_view, clip->view,
      mask.view, context.compose_uniform, imm, stroke ? &*stroke : nullptr, state.uniform_slot, state.passes,
      state.region);
  return {};
}

Status begin_folder_entry(const LayerStackDrawContext& context, gpu::CommandEncoder& encoder, BindCache& cache,
                          std::uint64_t tile, const CompositeOrderEntry& entry, LayerStackDrawState& state) {
  if (!entry.visible) {
    state.skipping = true;
    state.skip_folder_id = entry.folder_id;
    return {};
  }
  if (entry.pass_through) return {};
  const std::uint64_t p = entry.isolation_depth;
  const std::uint64_t f = p + 1;
  if (f > kMaxComposeDepth) panic("layer stack walk: a folder lies deeper than eight levels");
  const DestinationPair& folder_pair = pair_for_depth(context, f);
  if (entry.pass_through_isolated) {
    const DestinationPair& enclosing = pair_for_depth(context, p);
    Result<ClipBase> inner = begin_passthrough_folder(encoder, context, cache, tile,
                                                      enclosing.texture[state.current_slot[p]], folder_pair,
                                                      state.clip_bases[p], state.passes, state.region);
    if (!inner.ok()) return inner.error();
    state.clip_bases[f] = *inner;
    state.base_present[f] = state.base_present[p];
  } else if (state.passes != nullptr) {
    // Every tile of the batch starts the folder here, before any draws into it.
    state.passes->clear(folder_pair.view[0], {0.0, 0.0, 0.0, 0.0});
    state.clip_bases[f] = ClipBase{};
    state.base_present[f] = false;
  } else {
    clear_render_target(encoder, folder_pair.view[0], {0.0, 0.0, 0.0, 0.0});
    state.clip_bases[f] = ClipBase{};
    state.base_present[f] = false;
  }
  state.current_slot[f] = 0;
  state.depth = f;
  return {};
}

Status end_folder_entry(const LayerStackDrawContext& context, gpu::CommandEncoder& encoder, BindCache& cache,
                        std::uint64_t tile, const CompositeOrderEntry& entry, LayerStackDrawState& state) {
  if (entry.pass_through) return {};
  const std::uint64_t p = entry.isolation_depth;
  const std::uint64_t f = p + 1;
  if (f > kMaxComposeDepth) panic("layer stack walk: a folder lies deeper than eight levels");
  const auto folder_index = static_cast<std::size_t>(entry.folder_index);
  if (folder_index >= context.document->folders.size()) panic("layer stack walk: a folder index lies past the list");
  const document::Folder& folder = context.document->folders[folder_index];
  Result<StackMask> mask = folder_mask_for_tile(context, entry.folder_id, tile);
  if (!mask.ok()) return mask.error();
  const DestinationPair& folder_pair = pair_for_depth(context, f);
  const gpu::TextureView& content = folder_pair.view[state.current_slot[f]];
  draw_region_composite(context, encoder, cache, tile, {entry.folder_id, TileDrawKind::folder, p}, content, *mask,
                        static_cast<std::int32_t>(folder.blend_mode), folder.opacity,
                        entry.pass_through_isolated ? kTileDrawFade : 0u, state);
  state.depth = p;
  if (entry.pass_through_isolated) {
    // The children were drawn onto the backdrop itself: what they set up as a
    // base is the base above the folder.
    state.base_present[p] = state.base_present[f];
    state.clip_bases[p] = state.clip_bases[f];
    state.clip_bases[f] = ClipBase{};
  } else {
    state.base_present[p] = true;
    ClipBase& base = state.clip_bases[p];
    base = ClipBase{};
    base.state = stack_folder_mask_enabled(context, entry.folder_id) ? ClipBase::State::folder_mask_pending
                                                               : ClipBase::State::ready;
    base.id = entry.folder_id;
    base.view = content;
    base.origin[0] = state.region[0];
    base.origin[1] = state.region[1];
    base.raw = true;
  }
  return {};
}

}  // namespace

Status draw_adjusted_layer_tile(const LayerStackDrawContext& context, gpu::CommandEncoder& encoder,
                                BindCache& cache, std::uint64_t tile, std::uint64_t layer_index,
                                const gpu::TextureView& source, std::array<std::int32_t, 2> source_origin, bool raw,
                                const gpu::Buffer& parameters, TileDrawKind kind, LayerStackDrawState& state) {
  const auto& layers = context.document->layers;
  if (layer_index >= layers.size()) panic("layer stack walk: a layer index lies past the layer list");
  const document::Layer& layer = layers[layer_index];
  const std::uint64_t d = state.depth;
  Result<StackClip> clip = clip_for_draw(context, encoder, cache, tile, layer.clipped, state);
  if (!clip.ok()) return clip.error();
  Result<StackMask> mask = layer_mask_for_tile(context, layer, tile);
  if (!mask.ok()) return mask.error();
  TileDrawImmediates imm = stack_draw_immediates(context, tile);
  imm.source_origin[0] = source_origin[0];
  imm.source_origin[1] = source_origin[1];
  imm.clip_origin[0] = clip->origin[0];
  imm.clip_origin[1] = clip->origin[1];
  imm.mask_origin[0] = mask->origin[0];
  imm.mask_origin[1] = mask->origin[1];
  imm.mode = static_cast<std::int32_t>(layer.blend_mode);
  imm.opacity = layer.opacity;
  imm.flags = (raw ? kTileDrawRawSource : 0u) | (clip->applies ? kTileDrawClip : 0u) |
              (mask->present ? kTileDrawMask : 0u);
  state.current_slot[d] = draw_layer_tile_with_stroke(
      encoder, context.device, context.adjustment_compose_pipeline, context.tile_compose_layout, context.sampler,
      cache, {layer_index, tile, static_cast<std::uint8_t>(kind), state.current_slot[d]}, pair_for_depth(context, d),
      state.current_slot[d], source, clip->view, mask->view, parameters, imm, nullptr, 0, state.passes, state.region);
  return {};
}

void draw_top_composite_tile(const LayerStackDrawContext& context, gpu::CommandEncoder& encoder, BindCache& cache,
                             std::uint64_t tile, const DestinationPair& top, std::uint32_t top_slot,
                             LayerStackDrawState& state) {
  const StackMask none{context.default_mask_view, {0, 0}, false};
  draw_region_composite(context, encoder, cache, tile, {top_slot, TileDrawKind::top_composite, state.depth},
                        top.view[top_slot], none, static_cast<std::int32_t>(document::BlendMode::normal), 1.0f, 0u,
                        state);
}

std::array<std::int32_t, 2> tile_canvas_origin(std::uint64_t tile, std::uint32_t tiles_per_row) {
  const TileGridCell cell = render_tile_grid_cell(tile, tiles_per_row, kStackTileSide, kStackTileSide);
  return {static_cast<std::int32_t>(cell.x), static_cast<std::int32_t>(cell.y)};
}

const DestinationPair& pair_for_depth(const LayerStackDrawContext& context, std::uint64_t depth) {
  if (depth == 0) return *context.tile_targets;
  if (depth > kMaxComposeDepth) panic("layer stack walk: a depth beyond eight");
  return (*context.folder_targets)[depth - 1];
}

void clear_render_target(gpu::CommandEncoder& encoder, const gpu::TextureView& view, const gpu::Color& color) {
  encoder.begin_render_pass({"clear target", {{view, gpu::LoadOp::clear, gpu::StoreOp::store, color}}}).end();
}

Status draw_layer_stack_tiles_dirty(const LayerStackDrawContext& context, gpu::CommandEncoder& encoder,
                                    BindCache& scratch_cache, BindCache& dirty_cache, std::uint64_t tile,
                                    std::span<const CompositeOrderEntry> entries, std::uint32_t uniform_slot,
                                    LayerStackDrawState& state) {
  if (context.dirty == nullptr) panic("dirty layer-stack walk: the context holds no dirty-render sources");
  state.uniform_slot = uniform_slot;
  return draw_layer_stack_tiles(context, encoder, dirty_cache, scratch_cache, tile, entries, state);
}

Status draw_layer_stack_tiles(const LayerStackDrawContext& context, gpu::CommandEncoder& encoder,
                              BindCache& layer_cache, BindCache& scratch_cache, std::uint64_t tile,
                              std::span<const CompositeOrderEntry> entries, LayerStackDrawState& state) {
  if (state.depth > kMaxComposeDepth) panic("layer stack walk: a depth beyond eight");
  // Depth and skipping are stored back only at the normal end of the walk.
  LayerStackDrawState& s = state;
  const bool skipping_before = s.skipping;
  const std::uint64_t skip_id_before = s.skip_folder_id;
  const std::uint64_t depth_before = s.depth;
  const auto fail = [&](Error error) -> Status {
    s.skipping = skipping_before;
    s.skip_folder_id = skip_id_before;
    s.depth = depth_before;
    return error;
  };
  for (const CompositeOrderEntry& entry : entries) {
    Status done;
    switch (entry.kind) {
      case CompositeKind::layer:
        if (s.skipping) continue;
        done = draw_layer_entry(context, encoder, layer_cache, scratch_cache, tile, entry, s);
        break;
      case CompositeKind::folder_begin:
        if (s.skipping) continue;
        done = begin_folder_entry(context, encoder, layer_cache, tile, entry, s);
        break;
      case CompositeKind::folder_end:
        if (s.skipping) {
          if (entry.folder_id == s.skip_folder_id) s.skipping = false;
          continue;
        }
        done = end_folder_entry(context, encoder, layer_cache, tile, entry, s);
        break;
    }
    if (!done.ok()) return fail(done.error());
  }
  return {};
}

Result<std::optional<ClipSource>> clip_base_source_for_tile(const LayerStackDrawContext& context,
                                                            gpu::CommandEncoder& encoder, BindCache& cache,
                                                            std::uint64_t tile, ClipBase& base,
                                                            ComposePasses* passes, ComposeRegion region) {
  if (base.state == ClipBase::State::empty) return std::optional<ClipSource>{};
  const ClipBase::State was = base.state;
  base.state = ClipBase::State::ready;
  StackMask mask{context.default_mask_view, {0, 0}, false};
  if (was == ClipBase::State::layer_mask_pending) {
    const auto& layers = context.document->layers;
    if (base.id >= layers.size()) panic("clip base: a layer index lies past the layer list");
    const document::Layer& layer = layers[base.id];
    if (layer.mask && tile < layer.mask->slots.size() && layer.mask->slots[tile]) {
      Result<StackMask> found = resident_mask_at(context, layer.mask->slots, tile);
      if (!found.ok()) return found.error();
      mask = *found;
    }
  } else if (was == ClipBase::State::folder_mask_pending) {
    Result<StackMask> found = folder_mask_for_tile(context, base.id, tile);
    if (!found.ok()) return found.error();
    mask = *found;
  }
  if (!mask.present) {
    ClipSource out{base.view, {base.origin[0], base.origin[1]}};
    return std::optional<ClipSource>{out};
  }
  // The base through its mask, once, into the clip scratch texture.
  TileDrawImmediates imm;
  imm.source_origin[0] = base.origin[0];
  imm.source_origin[1] = base.origin[1];
  imm.mask_origin[0] = mask.origin[0];
  imm.mask_origin[1] = mask.origin[1];
  imm.flags = kTileDrawMask | (base.raw ? kTileDrawRawSource : 0u);
  const auto kind = was == ClipBase::State::layer_mask_pending ? TileDrawKind::clip_base_layer
                                                               : TileDrawKind::clip_base_folder;
  const TileDrawKey key{base.id, tile, static_cast<std::uint8_t>(kind), 0};
  const BindCacheEntry& entry =
      cached_compose_group(context.device, context.tile_compose_layout, context.sampler, cache, key,
                           context.transparent_backdrop_view.is_valid() ? context.transparent_backdrop_view
                                                                        : context.default_clip_view,
                           base.view, context.default_clip_view, mask.view, context.compose_uniform);
  const gpu::TextureView& scratch = context.clip_scratch_target->view[0];
  std::optional<gpu::RenderPassEncoder> own;
  gpu::RenderPassEncoder* pass = nullptr;
  if (passes != nullptr) {
    pass = &passes->pass_into(scratch, "clip bases");
    passes->set_region_scissor(*pass, region);
  } else {
    own = encoder.begin_render_pass({"clip base", {{scratch, gpu::LoadOp::load, gpu::StoreOp::store, {}}}});
    pass = &*own;
  }
  pass->set_pipeline(stack_compose_pipeline(context, imm));
  pass->set_bind_group(0, entry.group);
  pass->set_immediates(0, stack_immediate_bytes(immediates_in_region(imm, region)));
  pass->draw(3, 1);
  if (own) own->end();
  base.view = scratch;
  base.origin[0] = region[0];
  base.origin[1] = region[1];
  ClipSource out{scratch, {region[0], region[1]}};
  return std::optional<ClipSource>{out};
}

Result<ClipBase> begin_passthrough_folder(gpu::CommandEncoder& encoder, const LayerStackDrawContext& context,
                                          BindCache& cache, std::uint64_t tile, const gpu::Texture& backdrop,
                                          const DestinationPair& folder_pair, ClipBase& enclosing,
                                          ComposePasses* passes, ComposeRegion region) {
  const auto in_pair = [&folder_pair](const gpu::TextureView& view) {
    return view.is_valid() && (same_view(folder_pair.view[0], view) || same_view(folder_pair.view[1], view));
  };
  if ((enclosing.state == ClipBase::State::layer_mask_pending ||
       enclosing.state == ClipBase::State::folder_mask_pending) &&
      in_pair(enclosing.view)) {
    Result<std::optional<ClipSource>> drawn =
        clip_base_source_for_tile(context, encoder, cache, tile, enclosing, passes, region);
    if (!drawn.ok()) return drawn.error();
  }
  const gpu::Extent3d whole{kStackTileSide, kStackTileSide, 1};
  const gpu::Origin3d at{static_cast<std::uint32_t>(region[0]), static_cast<std::uint32_t>(region[1]), 0};
  gpu::CommandEncoder& raw = stack_raw_encoder(encoder, passes);
  if (enclosing.state != ClipBase::State::empty && in_pair(enclosing.view)) {
    const gpu::Texture& held = same_view(folder_pair.view[0], enclosing.view) ? folder_pair.texture[0]
                                                                               : folder_pair.texture[1];
    // The base keeps its origin: the tile's region, in the pair as in the scratch.
    raw.copy_texture_to_texture({held, 0, at}, {context.clip_scratch_target->texture[0], 0, at}, whole);
    enclosing.view = context.clip_scratch_target->view[0];
  }
  raw.copy_texture_to_texture({backdrop, 0, at}, {folder_pair.texture[0], 0, at}, whole);
  return enclosing;
}

}  // namespace tamsel::render
