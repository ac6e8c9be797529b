#include "render/canvas_render.h"

#include <algorithm>
#include <limits>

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

// Places a finished tile target into level 0 of the canvas texture; the
// right and bottom tiles are clipped to the canvas.
void place_rendered_tile(gpu::CommandEncoder& encoder, const StartupResources& resources, const gpu::BindGroup& group,
                std::uint64_t tile, std::uint32_t tiles_per_row, std::uint32_t width, std::uint32_t height) {
  const TileGridCell cell = render_tile_grid_cell(tile, tiles_per_row, kRenderTile, kRenderTile);
  const auto x = static_cast<std::uint32_t>(cell.x);
  const auto y = static_cast<std::uint32_t>(cell.y);
  gpu::RenderPassEncoder pass = encoder.begin_render_pass(
      {"canvas placement", {{resources.canvas_level_views[0], gpu::LoadOp::load, gpu::StoreOp::store, {}}}});
  pass.set_pipeline(resources.pipelines.pipeline(2));
  pass.set_bind_group(0, group);
  pass.set_viewport(static_cast<float>(x), static_cast<float>(y), kRenderTile, kRenderTile, 0.0f, 1.0f);
  pass.set_scissor_rect(x, y, std::min(kRenderTile, width - x), std::min(kRenderTile, height - y));
  pass.draw(3, 1);
  pass.end();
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
  for (std::size_t i = 0; i < 2; ++i) {
    gpu::BindGroupDescriptor d;
    d.label = "canvas placement";
    d.layout = r.pipelines.layouts.placement;
    d.entries.resize(1);
    d.entries[0].binding = 0;
    d.entries[0].texture_view = t.tile.view[i];
    t.placement_groups[i] = device.create_bind_group(d);
  }
  gpu::CommandEncoder encoder = device.create_command_encoder("render constants");
  clear_render_target(encoder, t.default_clip_view, {0.0, 0.0, 0.0, 0.0});
  clear_render_target(encoder, t.default_mask_view, {1.0, 1.0, 1.0, 1.0});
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
  if (*refreshed) drop_render_bind_caches(state);
  return {};
}

Status CanvasRenderer::render_tile_list(const CanvasRenderInputs& inputs, const LayerStackDrawContext& context,
                                        BindCache& cache, std::span<const std::uint64_t> tiles,
                                        const ActiveLayerValues* active) {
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
  std::optional<gpu::CommandEncoder> encoder;
  std::size_t in_batch = 0;
  for (const std::uint64_t i : tiles) {
    if (i >= tile_count) continue;
    if (!encoder) encoder = device.create_command_encoder("canvas render");
    // Each tile of a batch reads its own uniform slot, written before the
    // submission; a live filter tile is submitted alone and uses slot 0.
    const auto uniform_slot = static_cast<std::uint32_t>(in_batch % 64);
    if (active != nullptr) {
      const ActiveLayerTileUniform u = active_layer_tile_uniform(*active, i);
      queue.write_buffer(tile_uniform_buffer_, std::uint64_t{uniform_slot} * 256,
                         {reinterpret_cast<const std::uint8_t*>(&u), sizeof u});
    }
    std::uint32_t slot = 0;
    if (filter) {
      Status done = render_live_filter_tile(inputs, context, *encoder, cache, scratch_cache, i, order, *filter, clear,
                                            slot);
      if (!done.ok()) return done;
    } else {
      Result<std::uint32_t> done =
          render_tile_composite(context, *encoder, cache, scratch_cache, i, order, order.size(), clear, uniform_slot);
      if (!done.ok()) return done.error();
      slot = *done;
    }
    place_rendered_tile(*encoder, *inputs.resources, targets_->placement_groups[slot], i, context.tiles_per_row,
                        inputs.width, inputs.height);
    if (++in_batch >= batch) {
      queue.submit({encoder->finish()});
      encoder.reset();
      in_batch = 0;
    }
  }
  if (encoder) queue.submit({encoder->finish()});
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
  Status done = render_tile_list(inputs, context, cache, list, &dirty.active);
  if (!done.ok()) return done;
  state.dirty_bind_cache = std::move(cache);
  return {};
}

}  // namespace tamsel::render
