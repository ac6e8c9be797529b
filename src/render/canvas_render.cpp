#include "render/canvas_render.h"

#include <algorithm>
#include <limits>

#include "common/panic.h"
#include "render/blend.h"
#include "render/tile_grid_cell.h"

namespace tamsel::render {

namespace {

constexpr std::uint32_t kRenderTile = 256;

std::uint64_t render_saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t render_saturating_mul(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

DestinationPair render_pair_of_textures(const TileTexturePair& pair) {
  DestinationPair out;
  for (std::size_t i = 0; i < 2; ++i) {
    out.texture[i] = pair.target[i].texture;
    out.view[i] = pair.target[i].view;
  }
  return out;
}

gpu::Texture make_constant_render_tile(gpu::Device& device, const char* label) {
  return device.create_texture({label,
                                {kRenderTile, kRenderTile, 1},
                                1,
                                gpu::TextureDimension::d2,
                                gpu::TextureFormat::rgba8_unorm,
                                gpu::TextureUsage::render_attachment | gpu::TextureUsage::texture_binding,
                                {}});
}

void drop_render_bind_caches(CanvasRenderState& state) {
  state.canvas_bind_cache.clear();
  state.dirty_bind_cache.clear();
  state.dirty_render_key.reset();
}

// Places a finished tile (at `region` of the target `group` binds) into
// level 0 of the canvas texture; the right and bottom tiles are clipped to
// the canvas. The placements of a batch share one pass.
void place_rendered_tile(ComposePasses& passes, const StartupResources& resources, const gpu::BindGroup& group,
                         ComposeRegion region, std::uint64_t tile, std::uint32_t tiles_per_row, std::uint32_t width,
                         std::uint32_t height, std::optional<PixelRect> within = std::nullopt) {
  const TileGridCell cell = render_tile_grid_cell(tile, tiles_per_row, kRenderTile, kRenderTile);
  const auto x = static_cast<std::uint32_t>(cell.x);
  const auto y = static_cast<std::uint32_t>(cell.y);
  gpu::RenderPassEncoder& pass = passes.pass_into(resources.canvas_level_views[0], "canvas placement");
  pass.set_pipeline(resources.pipelines.pipeline(2));
  pass.set_bind_group(0, group);
  pass.set_viewport(static_cast<float>(x), static_cast<float>(y), kRenderTile, kRenderTile, 0.0f, 1.0f);
  if (within) {
    pass.set_scissor_rect(x + within->x, y + within->y, within->width, within->height);
  } else {
    pass.set_scissor_rect(x, y, std::min(kRenderTile, width - x), std::min(kRenderTile, height - y));
  }
  const std::array<std::int32_t, 2> offset{region[0] - static_cast<std::int32_t>(x),
                                           region[1] - static_cast<std::int32_t>(y)};
  pass.set_immediates(0, {reinterpret_cast<const std::uint8_t*>(offset.data()), sizeof offset});
  pass.draw(3, 1);
}

// A placement bind group for each target of `pair`.
std::array<gpu::BindGroup, 2> render_placement_groups(gpu::Device& device, const StartupResources& resources,
                                                      const DestinationPair& pair) {
  std::array<gpu::BindGroup, 2> out;
  for (std::size_t i = 0; i < 2; ++i) {
    gpu::BindGroupDescriptor d;
    d.label = "canvas placement";
    d.layout = resources.pipelines.layouts.placement;
    d.entries.resize(1);
    d.entries[0].binding = 0;
    d.entries[0].texture_view = pair.view[i];
    out[i] = device.create_bind_group(d);
  }
  return out;
}

// How many folder pairs the walk of `order` uses: the depth of its deepest
// folder composed in a pair of its own.
std::size_t render_order_pair_depth(std::span<const document::CompositeOrderEntry> order) {
  std::size_t deepest = 0;
  for (const document::CompositeOrderEntry& entry : order) {
    if (entry.kind != document::CompositeKind::folder_begin || entry.pass_through) continue;
    deepest = std::max<std::size_t>(deepest, static_cast<std::size_t>(entry.isolation_depth) + 1);
  }
  return std::min(deepest, kMaxComposeDepth);
}

// The part of canvas tile `tile` (tile pixels) under the inclusive canvas
// rectangle `damage`, clipped to the canvas; none when the tile lies outside
// it (the tile is then drawn whole, as listed).
std::optional<PixelRect> damaged_part_of_tile(const paint::DirtyRect& damage, std::uint64_t tile,
                                              std::uint32_t tiles_per_row, std::uint32_t width,
                                              std::uint32_t height) {
  const TileGridCell cell = render_tile_grid_cell(tile, tiles_per_row, kRenderTile, kRenderTile);
  const std::uint64_t x0 = std::max<std::uint64_t>(damage.x0, cell.x);
  const std::uint64_t y0 = std::max<std::uint64_t>(damage.y0, cell.y);
  const std::uint64_t x1 = std::min<std::uint64_t>({damage.x1, cell.x + kRenderTile - 1, width - 1ull});
  const std::uint64_t y1 = std::min<std::uint64_t>({damage.y1, cell.y + kRenderTile - 1, height - 1ull});
  if (width == 0 || height == 0 || x0 > x1 || y0 > y1) return std::nullopt;
  return PixelRect{static_cast<std::uint32_t>(x0 - cell.x), static_cast<std::uint32_t>(y0 - cell.y),
                   static_cast<std::uint32_t>(x1 - x0 + 1), static_cast<std::uint32_t>(y1 - y0 + 1)};
}

// Fresh walk states for a batch of `count` tiles side by side, tile k in
// region k of the batch targets, reading uniform slot k.
std::vector<LayerStackDrawState> batch_draw_states(ComposePasses& passes, std::size_t count) {
  std::vector<LayerStackDrawState> states(count);
  for (std::size_t k = 0; k < count; ++k) {
    states[k].passes = &passes;
    states[k].region = {static_cast<std::int32_t>((k % kBatchTilesPerRow) * kRenderTile),
                        static_cast<std::int32_t>((k / kBatchTilesPerRow) * kRenderTile)};
    states[k].uniform_slot = static_cast<std::uint32_t>(k);
  }
  return states;
}

gpu::Origin3d batch_region_origin(const LayerStackDrawState& state) {
  return {static_cast<std::uint32_t>(state.region[0]), static_cast<std::uint32_t>(state.region[1]), 0};
}

// The tiles of a batch that take the next entry (those not in `skip`),
// tiles whose composite is in the same target of the pair together (a tile
// the layer misses is a draw behind the others).
std::vector<std::size_t> batch_walk_step(const std::vector<LayerStackDrawState>& states,
                                         std::span<const std::uint8_t> skip) {
  std::vector<std::size_t> step;
  step.reserve(states.size());
  for (std::size_t k = 0; k < states.size(); ++k) {
    if (skip[k] == 0) step.push_back(k);
  }
  std::stable_partition(step.begin(), step.end(), [&states](std::size_t k) {
    return states[k].current_slot[states[k].depth] == 0;
  });
  return step;
}

// Entries [from, to) of `order` for the tiles of a batch not in `skip`,
// entry by entry for every tile, so a layer's draws for all of them follow
// one another.
Status walk_batch_entries(const LayerStackDrawContext& context, gpu::CommandEncoder& encoder, BindCache& layer_cache,
                          BindCache& scratch_cache, std::span<const std::uint64_t> tiles,
                          std::span<const document::CompositeOrderEntry> order, std::size_t from, std::size_t to,
                          std::span<const std::uint8_t> skip, std::vector<LayerStackDrawState>& states) {
  for (std::size_t e = from; e < to; ++e) {
    for (const std::size_t k : batch_walk_step(states, skip)) {
      // The walk records through the states' passes (and takes `encoder` through them).
      Status drawn =
          draw_layer_stack_tiles(context, encoder, layer_cache, scratch_cache, tiles[k], order.subspan(e, 1), states[k]);
      if (!drawn.ok()) return drawn;
    }
  }
  return {};
}

}  // namespace

void mark_all_canvas_tiles(std::vector<std::uint8_t>& canvas_dirty_tiles, std::uint32_t width, std::uint32_t height) {
  const document::GridSize grid = document::canvas_grid_size(width, height);
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(grid.tile_count, document::kMaxGridTileCount));
  if (canvas_dirty_tiles.size() < count) canvas_dirty_tiles.resize(count, 0);
  std::fill(canvas_dirty_tiles.begin(), canvas_dirty_tiles.begin() + static_cast<std::ptrdiff_t>(count),
            std::uint8_t{1});
}

gpu::Color page_color_clear_value(const std::optional<document::PaperColor>& page_color) {
  if (!page_color) return {0.0, 0.0, 0.0, 0.0};
  return {srgb_byte_to_linear(page_color->r), srgb_byte_to_linear(page_color->g), srgb_byte_to_linear(page_color->b),
          1.0};
}

std::uint64_t canvas_base_demand(std::size_t layer_count) {
  return render_saturating_add(render_saturating_mul(2, layer_count), 32);
}

std::size_t canvas_batch_size(std::uint64_t capacity, std::uint64_t need, bool live_filter) {
  if (live_filter || need == 0 || need > capacity) return 1;
  return static_cast<std::size_t>(std::min<std::uint64_t>(capacity / need, kMaxTilesPerSubmission));
}

std::size_t canvas_bind_cache_limit(std::uint64_t tile_count, std::size_t layer_count) {
  const std::uint64_t wanted = render_saturating_mul(render_saturating_mul(2, tile_count), render_saturating_add(layer_count, 1));
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(std::max<std::uint64_t>(wanted, kMinCanvasBindCacheLimit), kMaxCanvasBindCacheLimit));
}

void CanvasRenderer::ensure_targets(const CanvasRenderInputs& inputs) {
  if (targets_) return;
  gpu::Device device = inputs.device;
  const StartupResources& r = *inputs.resources;
  Targets t;
  t.tile = render_pair_of_textures(r.tile_targets);
  for (std::size_t i = 0; i < kMaxComposeDepth; ++i) t.folders[i] = render_pair_of_textures(r.scratch_pairs[i]);
  t.onion = render_pair_of_textures(r.extra_pair);
  t.clip_scratch = create_tile_target_pair(device);
  t.neighbourhood.texture = {r.work[0].texture, r.work[1].texture};
  t.neighbourhood.view = {r.work[0].view, r.work[1].view};
  t.default_clip = make_constant_render_tile(device, "default clip");
  t.default_clip_view = t.default_clip.create_view();
  t.default_mask = make_constant_render_tile(device, "default mask");
  t.default_mask_view = t.default_mask.create_view();
  t.compose_uniform = device.create_buffer({"srgb decode table", sizeof(float) * 256,
                                            gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
  std::array<float, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = srgb_byte_to_linear(static_cast<std::uint8_t>(i));
  t.adjustment_pipeline = create_render_pipeline(
      device, {"compose adjustment", r.pipelines.layouts.compose, kComposeImmediateSize, ShaderId::fullscreen_vert,
               ShaderId::compose_adjustment_frag, false, gpu::TextureFormat::rgba16_float, std::nullopt});
  t.placement_groups = render_placement_groups(device, r, t.tile);
  t.batch_tile = create_tile_target_pair(device, kBatchTargetSide);
  t.batch_clip_scratch = create_tile_target_pair(device, kBatchTargetSide);
  t.batch_placement_groups = render_placement_groups(device, r, t.batch_tile);
  gpu::CommandEncoder encoder = device.create_command_encoder("render constants");
  clear_render_target(encoder, t.default_clip_view, {0.0, 0.0, 0.0, 0.0});
  clear_render_target(encoder, t.default_mask_view, {1.0, 1.0, 1.0, 1.0});
  clear_render_target(encoder, t.batch_clip_scratch.view[1], {0.0, 0.0, 0.0, 0.0});
  gpu::Queue queue = inputs.queue;
  queue.write_buffer(t.compose_uniform, 0,
                     {reinterpret_cast<const std::uint8_t*>(table.data()), sizeof(float) * table.size()});
  queue.submit({encoder.finish()});
  targets_ = std::move(t);
  live_filter_.emplace(device, r.pipelines);
  compose_variants_ = ComposeVariants(device, r.pipelines.layouts.compose, r.pipelines.layouts.stroke_compose);
}

LayerStackDrawContext CanvasRenderer::make_context(const CanvasRenderInputs& inputs) {
  ensure_targets(inputs);
  const StartupResources& r = *inputs.resources;
  LayerStackDrawContext c;
  c.device = inputs.device;
  c.tile_compose_pipeline = r.pipelines.pipeline(1);
  c.adjustment_compose_pipeline = targets_->adjustment_pipeline;
  c.tile_compose_layout = r.pipelines.layouts.compose;
  c.sampler = r.samplers.nearest;
  c.tile_targets = &targets_->tile;
  c.folder_targets = &targets_->folders;
  c.onion_scratch_target = &targets_->onion;
  c.clip_scratch_target = &targets_->clip_scratch;
  c.default_clip_view = targets_->default_clip_view;
  c.default_mask_view = targets_->default_mask_view;
  c.compose_uniform = targets_->compose_uniform;
  c.tiles = inputs.tiles;
  c.document = inputs.document;
  c.transformed_layers = &layer_textures_.sources();
  c.adjustment_lookups = &adjustment_lookups_;
  c.active_layer = inputs.document->active_layer;
  c.tiles_per_row = static_cast<std::uint32_t>(document::canvas_grid_size(inputs.width, inputs.height).columns);
  c.canvas_width = inputs.width;
  c.canvas_height = inputs.height;
  c.animation = inputs.animation;
  c.compose_variants = &compose_variants_;
  return c;
}

Result<std::uint32_t> CanvasRenderer::render_tile_composite(const LayerStackDrawContext& context,
                                                            gpu::CommandEncoder& encoder, BindCache& layer_cache,
                                                            BindCache& scratch_cache, std::uint64_t tile,
                                                            std::span<const document::CompositeOrderEntry> order,
                                                            std::size_t length, const gpu::Color& clear,
                                                            std::uint32_t uniform_slot) {
  clear_render_target(encoder, context.tile_targets->view[0], clear);
  LayerStackDrawState state;
  state.uniform_slot = uniform_slot;
  Status drawn = draw_layer_stack_tiles(context, encoder, layer_cache, scratch_cache, tile,
                                        order.first(std::min(length, order.size())), state);
  if (!drawn.ok()) return drawn.error();
  return state.current_slot[0];
}

Status CanvasRenderer::render_live_filter_tile(const CanvasRenderInputs& inputs, const LayerStackDrawContext& context,
                                               gpu::CommandEncoder& encoder, BindCache& layer_cache,
                                               BindCache& scratch_cache, std::uint64_t tile,
                                               std::span<const document::CompositeOrderEntry> order,
                                               const document::LiveFilterHit& filter, const gpu::Color& clear,
                                               std::uint32_t& slot) {
  const std::uint32_t per_row = context.tiles_per_row;
  const std::uint64_t tile_count = document::canvas_grid_size(inputs.width, inputs.height).tile_count;
  const std::uint64_t rows = (tile_count + per_row - 1) / per_row;
  const std::int64_t column = static_cast<std::int64_t>(tile % per_row);
  const std::int64_t row = static_cast<std::int64_t>(tile / per_row);
  const DestinationPair& neighbourhood = targets_->neighbourhood;
  const gpu::Extent3d whole{kRenderTile, kRenderTile, 1};
  for (std::int64_t dy = -1; dy <= 1; ++dy) {
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      if (dx == 0 && dy == 0) continue;
      const std::int64_t c = column + dx, r = row + dy;
      if (c < 0 || r < 0 || c >= per_row || static_cast<std::uint64_t>(r) >= rows) continue;
      const auto index = static_cast<std::uint64_t>(r) * per_row + static_cast<std::uint64_t>(c);
      if (index >= tile_count) continue;
      Result<std::uint32_t> done =
          render_tile_composite(context, encoder, layer_cache, scratch_cache, index, order, filter.position, clear);
      if (!done.ok()) return done.error();
      const gpu::Origin3d at{static_cast<std::uint32_t>(dx + 1) * kRenderTile,
                             static_cast<std::uint32_t>(dy + 1) * kRenderTile, 0};
      encoder.copy_texture_to_texture({context.tile_targets->texture[*done], 0, {}},
                                      {neighbourhood.texture[0], 0, at}, whole);
    }
  }
  // The centre: the layers below the filter, kept in the walk's state.
  clear_render_target(encoder, context.tile_targets->view[0], clear);
  LayerStackDrawState state;
  Status below = draw_layer_stack_tiles(context, encoder, layer_cache, scratch_cache, tile,
                                        order.first(filter.position), state);
  if (!below.ok()) return below;
  const std::uint32_t centre = state.current_slot[0];
  encoder.copy_texture_to_texture({context.tile_targets->texture[centre], 0, {}},
                                  {neighbourhood.texture[0], 0, {kRenderTile, kRenderTile, 0}}, whole);
  const std::optional<LiveFilter> live = live_filter_from_params(filter.params);
  gpu::Queue queue = inputs.queue;
  const std::uint32_t result =
      live_filter_->apply_live_filter(encoder, queue, neighbourhood, context.tile_targets->view[centre], *live,
                                      filter.margin, tile, per_row, inputs.width, inputs.height);
  Status drawn = draw_adjusted_layer_tile(context, encoder, layer_cache, tile, filter.layer_index,
                                          neighbourhood.view[result],
                                          {static_cast<std::int32_t>(kRenderTile), static_cast<std::int32_t>(kRenderTile)},
                                          true, context.compose_uniform, TileDrawKind::live_filter, state);
  if (!drawn.ok()) return drawn;
  Status above = draw_layer_stack_tiles(context, encoder, layer_cache, scratch_cache, tile,
                                        order.subspan(std::min(order.size(), filter.position + 1)), state);
  if (!above.ok()) return above;
  slot = state.current_slot[0];
  return {};
}

Status CanvasRenderer::prepare_render(const CanvasRenderInputs& inputs, CanvasRenderState& state) {
  ensure_targets(inputs);
  if (!inputs.resources->pipelines.pipeline(1).is_valid() || !inputs.resources->pipelines.pipeline(2).is_valid() ||
      !targets_->adjustment_pipeline.is_valid()) {
    return make_error(ErrorCode::unknown, "the canvas compose pipelines could not be created");
  }
  LayerTextureInputs texture_inputs{inputs.device,   inputs.queue, inputs.tiles,
                                    inputs.resources, inputs.document, inputs.width,
                                    inputs.height,   targets_->default_mask_view};
  Result<bool> refreshed =
      layer_textures_.refresh_transformed_layers(texture_inputs, inputs.transforms, inputs.frame);
  if (!refreshed.ok()) return refreshed.error();
  if (*refreshed) {
    drop_render_bind_caches(state);
    below_.clear();
    top_.clear();
  }
  return {};
}

Status CanvasRenderer::render_tile_list(const CanvasRenderInputs& inputs, const LayerStackDrawContext& context,
                                        BindCache& cache, std::span<const std::uint64_t> tiles,
                                        const DirtyRenderInputs* dirty, KeptParts kept) {
  const ActiveLayerValues* active = dirty != nullptr ? &dirty->active : nullptr;
  const std::optional<paint::DirtyRect> no_damage;
  const document::Document& doc = *inputs.document;
  const std::vector<document::CompositeOrderEntry> order = document::build_composite_order(doc);
  const std::uint64_t base_demand = canvas_base_demand(doc.layers.size());
  const std::uint64_t tile_count = std::min<std::uint64_t>(
      document::canvas_grid_size(inputs.width, inputs.height).tile_count, document::kMaxGridTileCount);
  BindCache scratch_cache;

  std::optional<document::LiveFilterHit> filter = document::first_live_filter_layer(doc.layers, order);
  if (filter && !live_filter_from_params(filter->params)) filter.reset();
  // The full render keeps nine neighbourhoods' worth of slots for a filter.
  if (filter && active == nullptr) inputs.tiles->reserve_tile_slots(render_saturating_mul(9, base_demand));
  const std::size_t batch = canvas_batch_size(inputs.tiles->tile_slot_capacity(), base_demand, filter.has_value());
  const gpu::Color clear = page_color_clear_value(doc.paper_color);

  gpu::Device device = inputs.device;
  gpu::Queue queue = inputs.queue;
  // A live filter renders each tile with its neighbours in tile-sized
  // targets, one tile per submission; otherwise the tiles of a submission
  // are composed side by side.
  const LayerStackDrawContext shared = filter ? context : batch_context(inputs, context, order);
  std::vector<std::uint64_t> group;
  group.reserve(batch);
  const auto submit_group = [&]() -> Status {
    if (group.empty()) return {};
    gpu::CommandEncoder encoder = device.create_command_encoder("canvas render");
    {
      ComposePasses passes(encoder);
      if (filter) {
        std::uint32_t slot = 0;
        Status done = render_live_filter_tile(inputs, context, passes.encoder(), cache, scratch_cache, group[0],
                                              order, *filter, clear, slot);
        if (!done.ok()) return done;
        place_rendered_tile(passes, *inputs.resources, targets_->placement_groups[slot], {0, 0}, group[0],
                            context.tiles_per_row, inputs.width, inputs.height);
      } else {
        Status done =
            render_tile_batch(inputs, shared, encoder, passes, cache, scratch_cache, group, order, clear, kept,
                              dirty != nullptr ? dirty->damage : no_damage);
        if (!done.ok()) return done;
      }
    }
    queue.submit({encoder.finish()});
    group.clear();
    return {};
  };
  for (const std::uint64_t i : tiles) {
    if (i >= tile_count) continue;
    // Each tile of a batch reads its own uniform slot, written before the
    // submission; a live filter tile is submitted alone and uses slot 0.
    if (active != nullptr) {
      const auto uniform_slot = static_cast<std::uint32_t>(group.size());
      const ActiveLayerTileUniform u = active_layer_tile_uniform(*active, i);
      queue.write_buffer(tile_uniform_buffer_, std::uint64_t{uniform_slot} * 256,
                         {reinterpret_cast<const std::uint8_t*>(&u), sizeof u});
    }
    group.push_back(i);
    if (group.size() >= batch) {
      Status done = submit_group();
      if (!done.ok()) return done;
    }
  }
  return submit_group();
}

LayerStackDrawContext CanvasRenderer::batch_context(const CanvasRenderInputs& inputs,
                                                    const LayerStackDrawContext& context,
                                                    std::span<const document::CompositeOrderEntry> order) {
  gpu::Device device = inputs.device;
  const std::size_t depth = render_order_pair_depth(order);
  for (std::size_t i = 0; i < depth; ++i) {
    DestinationPair& pair = targets_->batch_folders[i];
    if (!pair.texture[0].is_valid()) pair = create_tile_target_pair(device, kBatchTargetSide);
  }
  LayerStackDrawContext out = context;
  out.tile_targets = &targets_->batch_tile;
  out.folder_targets = &targets_->batch_folders;
  out.clip_scratch_target = &targets_->batch_clip_scratch;
  out.transparent_backdrop_view = targets_->batch_clip_scratch.view[1];
  return out;
}

Result<std::vector<std::uint32_t>> CanvasRenderer::compose_top_part(
    const LayerStackDrawContext& context, gpu::CommandEncoder& encoder, ComposePasses& passes, BindCache& layer_cache,
    BindCache& scratch_cache, std::span<const std::uint64_t> tiles,
    std::span<const document::CompositeOrderEntry> order, std::size_t top, std::span<const std::uint8_t> skip) {
  gpu::Device device = context.device;
  if (!targets_->batch_top.texture[0].is_valid()) targets_->batch_top = create_tile_target_pair(device, kBatchTargetSide);
  const DestinationPair& targets = targets_->batch_top;
  LayerStackDrawContext apart = context;
  apart.tile_targets = &targets;
  std::vector<LayerStackDrawState> states = batch_draw_states(passes, tiles.size());
  std::vector<const gpu::Texture*> found(tiles.size(), nullptr);
  std::vector<std::uint8_t> kept(tiles.size(), 0);
  bool anew = false;
  for (std::size_t k = 0; k < tiles.size(); ++k) {
    // A skipped tile is neither composed nor laid out here.
    if (skip[k] != 0) {
      kept[k] = 1;
      continue;
    }
    found[k] = top_.find(tiles[k]);
    kept[k] = found[k] != nullptr ? 1 : 0;
    anew = anew || found[k] == nullptr;
  }
  // Over transparency: laid over the rest, the part adds exactly itself.
  if (anew) passes.clear(targets.view[0], {0.0, 0.0, 0.0, 0.0});
  const gpu::Extent3d whole{kRenderTile, kRenderTile, 1};
  for (std::size_t k = 0; k < tiles.size(); ++k) {
    if (found[k] == nullptr) continue;
    passes.encoder().copy_texture_to_texture({*found[k], 0, {}},
                                             {targets.texture[0], 0, batch_region_origin(states[k])}, whole);
  }
  Status drawn = walk_batch_entries(apart, encoder, layer_cache, scratch_cache, tiles, order, top, order.size(), kept,
                                    states);
  if (!drawn.ok()) return drawn.error();
  std::vector<std::uint32_t> slots(tiles.size(), 0);
  for (std::size_t k = 0; k < tiles.size(); ++k) {
    if (kept[k] != 0) continue;
    slots[k] = states[k].current_slot[0];
    const gpu::Texture& into = top_.store(device, tiles[k]);
    passes.encoder().copy_texture_to_texture({targets.texture[slots[k]], 0, batch_region_origin(states[k])},
                                             {into, 0, {}}, whole);
  }
  return slots;
}

std::vector<std::optional<CanvasTileDraw>> CanvasRenderer::tiles_onto_canvas(
    const LayerStackDrawContext& context, std::span<const std::uint64_t> tiles,
    std::span<const document::CompositeOrderEntry> order, std::size_t active_position, std::size_t top_start) {
  std::vector<std::optional<CanvasTileDraw>> onto(tiles.size());
  // The active layer's entry must be all that lies between the kept parts,
  // drawn in the stroke form (which draws even where the layer has no tile).
  const DirtyLayerSources* dirty = context.dirty;
  if (dirty == nullptr || dirty->stroke == nullptr || dirty->session_flag || active_position + 1 != top_start ||
      active_position >= order.size() || order[active_position].kind != document::CompositeKind::layer) {
    return onto;
  }
  const std::size_t layer = order[active_position].layer_index;
  if (layer != context.active_layer || layer >= context.document->layers.size() ||
      !context.document->layers[layer].visible || context.document->layers[layer].adjustment) {
    return onto;
  }
  const bool with_top = top_start < order.size();
  if (!compose_variants_.canvas_pipeline(dirty->stroke->form, -1, 0, with_top).is_valid()) return onto;
  for (std::size_t k = 0; k < tiles.size(); ++k) {
    if (!below_.holds(tiles[k]) || (with_top && !top_.holds(tiles[k]))) continue;
    // Taken now, so the composites this batch stores cannot replace them.
    CanvasTileDraw& draw = onto[k].emplace();
    draw.below = *below_.find_view(tiles[k]);
    if (with_top) draw.top = *top_.find_view(tiles[k]);
  }
  return onto;
}

Status CanvasRenderer::render_tile_batch(const CanvasRenderInputs& inputs, const LayerStackDrawContext& context,
                                         gpu::CommandEncoder& encoder, ComposePasses& passes, BindCache& layer_cache, BindCache& scratch_cache,
                                         std::span<const std::uint64_t> tiles,
                                         std::span<const document::CompositeOrderEntry> order,
                                         const gpu::Color& clear, KeptParts kept_parts,
                                         const std::optional<paint::DirtyRect>& damage) {
  if (tiles.size() > kMaxTilesPerSubmission) panic("a batch of tiles exceeds the batch targets");
  const std::optional<std::size_t> resume = kept_parts.resume;
  std::vector<LayerStackDrawState> states = batch_draw_states(passes, tiles.size());
  const gpu::Extent3d whole{kRenderTile, kRenderTile, 1};
  // Tiles with a kept composite of the entries below `resume` start from it
  // (in target 0, where the walk starts) and skip those entries.
  const std::size_t first_shared = resume ? std::min(*resume, order.size()) : 0;
  // The entries from `top_start` on are laid over the rest as one composite.
  const std::size_t top_start =
      resume && kept_parts.top ? std::min(std::max(*kept_parts.top, first_shared + 1), order.size()) : order.size();
  // Tiles whose kept composites hold everything but the active layer are
  // drawn straight into the canvas from them (below); the rest go through
  // the batch targets.
  std::vector<std::optional<CanvasTileDraw>> onto_draws(tiles.size());
  if (resume) onto_draws = tiles_onto_canvas(context, tiles, order, first_shared, top_start);
  std::vector<std::uint8_t> onto(tiles.size(), 0);
  for (std::size_t k = 0; k < tiles.size(); ++k) onto[k] = onto_draws[k] ? 1 : 0;
  const bool through_targets = std::find(onto.begin(), onto.end(), std::uint8_t{0}) != onto.end();
  // Only a tile composed from the first entry starts from the clear colour;
  // a kept composite is copied over the whole of its tile's region.
  bool from_start = false;
  for (std::size_t k = 0; k < tiles.size(); ++k) {
    from_start = from_start || (onto[k] == 0 && !(resume && below_.holds(tiles[k])));
  }
  if (from_start) passes.clear(context.tile_targets->view[0], clear);
  std::vector<std::uint8_t> kept = onto;
  if (resume) {
    for (std::size_t k = 0; k < tiles.size(); ++k) {
      if (onto[k] != 0) continue;
      const gpu::Texture* composite = below_.find(tiles[k]);
      if (composite == nullptr) continue;
      passes.encoder().copy_texture_to_texture({*composite, 0, {}},
                                               {context.tile_targets->texture[0], 0, batch_region_origin(states[k])},
                                               whole);
      kept[k] = 1;
    }
  }
  // Only the damage needs drawing again; the entries below `resume` and the
  // top part are composed whole, as they are kept for the frames after this
  // one.
  std::vector<std::optional<PixelRect>> limits(tiles.size());
  const auto limit_to_damage = [&]() {
    if (!damage) return;
    for (std::size_t k = 0; k < tiles.size(); ++k) {
      limits[k] = damaged_part_of_tile(*damage, tiles[k], context.tiles_per_row, inputs.width, inputs.height);
      passes.limit_region(states[k].region, limits[k]);
    }
  };
  if (!resume) limit_to_damage();
  Status below = walk_batch_entries(context, encoder, layer_cache, scratch_cache, tiles, order, 0, first_shared, kept,
                                    states);
  if (!below.ok()) return below;
  if (resume) {
    for (std::size_t k = 0; k < tiles.size(); ++k) {
      if (kept[k] != 0) continue;
      const gpu::Texture& into = below_.store(context.device, tiles[k]);
      passes.encoder().copy_texture_to_texture(
          {context.tile_targets->texture[states[k].current_slot[0]], 0, batch_region_origin(states[k])},
          {into, 0, {}}, whole);
    }
  }
  // The top part is composed before the layers between: its walk reuses the
  // folder and clip targets, which hold nothing the walk below still reads
  // (the active layer sets its own clip base).
  std::vector<std::uint32_t> top_slots;
  if (top_start < order.size() && through_targets) {
    Result<std::vector<std::uint32_t>> composed =
        compose_top_part(context, encoder, passes, layer_cache, scratch_cache, tiles, order, top_start, onto);
    if (!composed.ok()) return composed.error();
    top_slots = std::move(*composed);
  }
  if (resume) limit_to_damage();
  Status above = walk_batch_entries(context, encoder, layer_cache, scratch_cache, tiles, order, first_shared,
                                    top_start, onto, states);
  if (!above.ok()) return above;
  if (!top_slots.empty()) {
    for (const std::size_t k : batch_walk_step(states, onto)) {
      draw_top_composite_tile(context, encoder, layer_cache, tiles[k], targets_->batch_top, top_slots[k], states[k]);
    }
  }
  for (std::size_t k = 0; k < tiles.size(); ++k) {
    if (onto[k] != 0) continue;
    place_rendered_tile(passes, *inputs.resources, targets_->batch_placement_groups[states[k].current_slot[0]],
                        states[k].region, tiles[k], context.tiles_per_row, inputs.width, inputs.height, limits[k]);
  }
  // One draw per tile drawn straight into the canvas: the active layer over
  // its kept composites, within the damage as the placement would be.
  for (std::size_t k = 0; k < tiles.size(); ++k) {
    if (!onto_draws[k]) continue;
    const TileGridCell cell = render_tile_grid_cell(tiles[k], context.tiles_per_row, kRenderTile, kRenderTile);
    const auto x = static_cast<std::uint32_t>(cell.x);
    const auto y = static_cast<std::uint32_t>(cell.y);
    const PixelRect within = limits[k].value_or(PixelRect{0, 0, std::min(kRenderTile, inputs.width - x),
                                                          std::min(kRenderTile, inputs.height - y)});
    CanvasTileDraw& draw = *onto_draws[k];
    draw.canvas = inputs.resources->canvas_level_views[0];
    draw.scissor = {x + within.x, y + within.y, within.width, within.height};
    LayerStackDrawState state;
    state.passes = &passes;
    state.uniform_slot = states[k].uniform_slot;
    state.onto_canvas = &draw;
    Status drawn = draw_layer_stack_tiles(context, encoder, layer_cache, scratch_cache, tiles[k],
                                          order.subspan(first_shared, 1), state);
    if (!drawn.ok()) return drawn;
    ++tiles_drawn_onto_canvas_;
  }
  passes.end();
  return {};
}

Status CanvasRenderer::render_canvas_full(const CanvasRenderInputs& inputs, CanvasRenderState& state,
                                          CanvasRenderMarks marks) {
  std::vector<std::uint8_t>& dirty = marks.canvas_dirty_tiles;
  if (auto failure = inputs.tiles->device_health()) return to_error(*failure);
  const document::Document& doc = *inputs.document;
  std::vector<std::uint64_t> tiles;
  for (std::size_t j = 0; j < dirty.size(); ++j) {
    if (dirty[j] != 0) tiles.push_back(j);
  }
  if (tiles.empty()) return {};
  inputs.tiles->reserve_tile_slots(canvas_base_demand(doc.layers.size()));
  // A tile drawn again for an edit may have changed below or above the active layer.
  for (const std::uint64_t j : tiles) {
    below_.drop(j);
    top_.drop(j);
  }

  const std::uint64_t page_generation = inputs.tiles->tile_page_generation();
  if (doc.revision != state.bind_cache_revision || page_generation != state.bind_cache_page_generation) {
    drop_render_bind_caches(state);
    state.bind_cache_revision = doc.revision;
    state.bind_cache_page_generation = page_generation;
  }
  const std::uint64_t tile_count = std::min<std::uint64_t>(
      document::canvas_grid_size(inputs.width, inputs.height).tile_count, document::kMaxGridTileCount);
  if (state.canvas_bind_cache.size() > canvas_bind_cache_limit(tile_count, doc.layers.size())) {
    state.canvas_bind_cache.clear();
  }
  Status prepared = prepare_render(inputs, state);
  if (!prepared.ok()) return prepared;
  Status done = render_tile_list(inputs, make_context(inputs), state.canvas_bind_cache, tiles, nullptr);
  if (!done.ok()) return done;
  mark_level_dirty_tiles(marks.level_dirty_tiles, tiles);
  for (const std::uint64_t j : tiles) dirty[j] = 0;
  return {};
}

Status CanvasRenderer::render_canvas_dirty_tiles(const CanvasRenderInputs& inputs, const DirtyRenderInputs& dirty,
                                                 CanvasRenderState& state,
                                                 std::vector<std::vector<std::uint8_t>>& level_dirty_tiles,
                                                 std::span<const std::uint64_t> tiles) {
  if (auto failure = inputs.tiles->device_health()) return to_error(*failure);
  if (tiles.empty()) return {};
  const document::Document& doc = *inputs.document;
  const bool session_flag = dirty.session_active ||
                            (dirty.live_mesh_warp_outputs != nullptr && !dirty.live_mesh_warp_outputs->empty());
  Status prepared = prepare_render(inputs, state);
  if (!prepared.ok()) return prepared;
  if (!tile_uniform_buffer_.is_valid()) {
    gpu::Device device = inputs.device;
    tile_uniform_buffer_ = device.create_buffer(
        {"dirty tile uniforms", 64 * 256, gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
  }

  const DirtyRenderKey key{doc.revision,          inputs.tiles->tile_page_generation(),
                           doc.active_layer,      dirty.preview_revision,
                           inputs.width,          inputs.height,
                           static_cast<std::uint8_t>(session_flag ? 1 : 0)};
  if (replace_dirty_render_key(state.dirty_render_key, key)) {
    state.dirty_bind_cache.clear();
    ++state.dirty_cache_clears;
  }
  const std::uint64_t tile_count = std::min<std::uint64_t>(
      document::canvas_grid_size(inputs.width, inputs.height).tile_count, document::kMaxGridTileCount);
  if (state.dirty_bind_cache.size() > canvas_bind_cache_limit(tile_count, doc.layers.size())) {
    state.dirty_bind_cache.clear();
  }
  // The cache is the call's own until it succeeds: a failure leaves it empty.
  BindCache cache = std::move(state.dirty_bind_cache);
  state.dirty_bind_cache = BindCache{};

  LayerStackDrawContext context = make_context(inputs);
  StrokeComposeExtension stroke;
  DirtyLayerSources sources;
  sources.live_mesh_warp_outputs = dirty.live_mesh_warp_outputs;
  sources.session_layers = dirty.session_layers;
  sources.session_flag = session_flag;
  if (dirty.stroke_view.is_valid()) {
    stroke.stroke_compose_pipeline = inputs.resources->pipelines.pipeline(8);
    stroke.stroke_compose_layout = inputs.resources->pipelines.layouts.stroke_compose;
    stroke.tile_uniform_buffer = tile_uniform_buffer_;
    stroke.stroke_views = {dirty.stroke_view, dirty.stroke_view, dirty.stroke_view};
    const ActiveLayerTileUniform shared = active_layer_tile_uniform(dirty.active, 0);
    stroke.form.blend_code = shared.stroke_blend_code;
    stroke.form.flags = (shared.erasing > 0.5f ? kStrokeFormErasing : 0u) |
                        (shared.smudge_results > 0.5f ? kStrokeFormSmudge : 0u) |
                        (shared.transparency_locked > 0.5f ? kStrokeFormLocked : 0u) |
                        (shared.stroke_into_mask > 0.5f ? kStrokeFormIntoMask : 0u);
    sources.stroke = &stroke;
  }
  context.dirty = &sources;

  const std::vector<document::CompositeOrderEntry> order = document::build_composite_order(doc);
  std::vector<std::uint64_t> list(tiles.begin(), tiles.end());
  const std::optional<document::LiveFilterHit> filter = document::first_live_filter_layer(doc.layers, order);
  if (filter && live_filter_from_params(filter->params)) {
    list = expand_for_live_filter(tiles, context.tiles_per_row, tile_count);
  }
  mark_level_dirty_tiles(level_dirty_tiles, list);
  inputs.tiles->reserve_tile_slots(canvas_base_demand(doc.layers.size()));
  // The layers below the active one, and the top of the stack where its
  // modes allow, are kept composed while nothing but the live state changes;
  // a live filter or session redraws layers of their own.
  KeptParts kept;
  if (!session_flag && !(filter && live_filter_from_params(filter->params))) {
    kept.resume = below_composite_resume_position(doc.layers, order, doc.active_layer);
  }
  if (kept.resume) {
    below_.use_key({key.document_revision, key.page_generation, key.active_layer_index, *kept.resume, inputs.width,
                    inputs.height});
    kept.top = top_composite_start(doc, order, *kept.resume);
  }
  if (kept.top) {
    top_.use_key({key.document_revision, key.page_generation, key.active_layer_index, *kept.top, inputs.width,
                  inputs.height});
  }
  Status done = render_tile_list(inputs, context, cache, list, &dirty, kept);
  if (!done.ok()) {
    // Composites stored by the failed submission were never drawn.
    below_.clear();
    top_.clear();
    return done;
  }
  state.dirty_bind_cache = std::move(cache);
  return {};
}

}  // namespace tamsel::render
