#include "render/bind_cache.h"

#include <algorithm>
#include <cstring>

#include "common/panic.h"

namespace tamsel::render {

namespace {

// The rectangle limited to the view's texture (mip 0).
PixelRect clip_to_target(PixelRect rect, const gpu::TextureView& target) {
  const gpu::Extent3d size = target.texture().size();
  if (rect.x >= size.width || rect.y >= size.height) return {rect.x, rect.y, 0, 0};
  rect.width = std::min(rect.width, size.width - rect.x);
  rect.height = std::min(rect.height, size.height - rect.y);
  return rect;
}

template <class T>
std::span<const std::uint8_t> bytes_of(const T& value) {
  return {reinterpret_cast<const std::uint8_t*>(&value), sizeof(T)};
}

}  // namespace

bool same_view(const gpu::TextureView& remembered, const gpu::TextureView& current) {
  if (remembered == current) return true;
  if (!remembered.is_valid() || !current.is_valid()) return false;
  return remembered.id() == current.id();
}

CanvasTexture create_canvas_texture(gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  CanvasTexture out;
  out.texture = device.create_texture(
      {"canvas texture",
       {width, height, 1},
       1,
       gpu::TextureDimension::d2,
       gpu::TextureFormat::rgba8_unorm_srgb,
       gpu::TextureUsage::render_attachment | gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_src,
       {gpu::TextureFormat::rgba8_unorm}});
  out.srgb_view = out.texture.create_view();
  gpu::TextureViewDescriptor unorm;
  unorm.label = "canvas texture unorm";
  unorm.format = gpu::TextureFormat::rgba8_unorm;
  out.unorm_view = out.texture.create_view(unorm);
  return out;
}

void run_filter_pass(gpu::CommandEncoder& encoder, const gpu::RenderPipeline& pipeline, const gpu::BindGroup& group,
                     const gpu::TextureView& target, PixelRect rect) {
  const PixelRect clipped = clip_to_target(rect, target);
  gpu::RenderPassEncoder pass = encoder.begin_render_pass(
      {"filter pass", {{target, gpu::LoadOp::clear, gpu::StoreOp::store, {0.0, 0.0, 0.0, 0.0}}}});
  if (clipped.width > 0 && clipped.height > 0) {
    pass.set_scissor_rect(clipped.x, clipped.y, clipped.width, clipped.height);
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    pass.draw(3, 1);
  }
  pass.end();
}

std::array<float, 4> textured_rect_immediates(std::uint32_t width, std::uint32_t height) {
  return {static_cast<float>(width) / 256.0f, static_cast<float>(height) / 256.0f, 0.0f, 0.0f};
}

void draw_textured_rect_cached(gpu::Device& device, gpu::CommandEncoder& encoder,
                               const gpu::RenderPipeline& pipeline, const gpu::BindGroupLayout& layout,
                               const gpu::Sampler& sampler, std::vector<TexturedRectSlot>& slots,
                               std::size_t slot_index, const gpu::TextureView& source,
                               const gpu::TextureView& target, PixelRect rect) {
  if (rect.width == 0 || rect.height == 0) return;
  rect = clip_to_target(rect, target);
  if (rect.width == 0 || rect.height == 0) return;
  if (slot_index >= slots.size()) panic("textured rect: the slot index lies past the slot array");
  TexturedRectSlot& slot = slots[slot_index];
  if (!slot.group.is_valid() || !same_view(slot.source, source)) {
    gpu::BindGroupDescriptor d;
    d.label = "textured rect";
    d.layout = layout;
    d.entries.resize(2);
    d.entries[0].binding = 0;
    d.entries[0].texture_view = source;
    d.entries[1].binding = 1;
    d.entries[1].sampler = sampler;
    slot = {device.create_bind_group(d), source};
  }
  gpu::RenderPassEncoder pass = encoder.begin_render_pass(
      {"textured rect", {{target, gpu::LoadOp::load, gpu::StoreOp::store, {}}}});
  pass.set_viewport(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
                    static_cast<float>(rect.height), 0.0f, 1.0f);
  pass.set_scissor_rect(rect.x, rect.y, rect.width, rect.height);
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, slot.group);
  const auto immediates = textured_rect_immediates(rect.width, rect.height);
  pass.set_immediates(0, bytes_of(immediates));
  pass.draw(3, 1);
  pass.end();
}

std::size_t TileDrawKeyHash::operator()(const TileDrawKey& key) const {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  const auto mix = [&h](std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  };
  mix(key.a);
  mix(key.b);
  mix(key.kind);
  mix(key.d);
  return static_cast<std::size_t>(h);
}

const BindCacheEntry* BindCache::find_key(const TileDrawKey& key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

const BindCacheEntry* BindCache::find(const TileDrawKey& key, const gpu::TextureView& backdrop,
                                      const gpu::TextureView& source, const gpu::TextureView& clip,
                                      const gpu::TextureView& mask, const gpu::Buffer& uniform,
                                      const gpu::TextureView& top) const {
  const BindCacheEntry* entry = find_key(key);
  if (entry == nullptr) return nullptr;
  if (!same_view(entry->backdrop, backdrop) || !same_view(entry->source, source) || !same_view(entry->clip, clip) ||
      !same_view(entry->mask, mask) || !same_view(entry->top, top)) {
    return nullptr;
  }
  if (!(entry->uniform == uniform) && !(entry->uniform.is_valid() && uniform.is_valid() &&
                                        entry->uniform.id() == uniform.id())) {
    return nullptr;
  }
  return entry;
}

void BindCache::insert(BindCacheEntry entry) {
  const TileDrawKey key = entry.key;
  entries_.insert_or_assign(key, std::move(entry));
}

DestinationPair create_tile_target_pair(gpu::Device& device, std::uint32_t side) {
  DestinationPair out;
  for (std::size_t i = 0; i < 2; ++i) {
    out.texture[i] = device.create_texture(
        {"tile target",
         {side, side, 1},
         1,
         gpu::TextureDimension::d2,
         gpu::TextureFormat::rgba16_float,
         gpu::TextureUsage::render_attachment | gpu::TextureUsage::texture_binding | gpu::TextureUsage::copy_src |
             gpu::TextureUsage::copy_dst,
         {}});
    out.view[i] = out.texture[i].create_view();
  }
  return out;
}

namespace {

// With `canvas_layout` (and `stroke`), the group of a draw straight into the
// canvas: the stroke entries and `top` at 9.
const BindCacheEntry& cached_tile_group(gpu::Device& device, const gpu::BindGroupLayout& layout,
                                        const gpu::Sampler& sampler, BindCache& cache, const TileDrawKey& key,
                                        const gpu::TextureView& backdrop, const gpu::TextureView& source,
                                        const gpu::TextureView& clip, const gpu::TextureView& mask,
                                        const gpu::Buffer& uniform, const StrokeComposeExtension* stroke,
                                        const gpu::BindGroupLayout* canvas_layout = nullptr,
                                        const gpu::TextureView& top = {}) {
  const BindCacheEntry* entry = cache.find(key, backdrop, source, clip, mask, uniform, top);
  if (entry == nullptr) {
    gpu::BindGroupDescriptor d;
    d.label = canvas_layout != nullptr ? "layer tile onto canvas" : stroke ? "layer tile with stroke" : "layer tile";
    d.layout = canvas_layout != nullptr ? *canvas_layout : stroke ? stroke->stroke_compose_layout : layout;
    d.entries.resize(canvas_layout != nullptr ? 10 : stroke ? 9 : 6);
    for (std::uint32_t i = 0; i < d.entries.size(); ++i) d.entries[i].binding = i;
    d.entries[0].texture_view = backdrop;
    d.entries[1].texture_view = source;
    d.entries[2].sampler = sampler;
    d.entries[3].buffer = uniform;
    d.entries[4].texture_view = clip;
    d.entries[5].texture_view = mask;
    if (stroke) {
      d.entries[3].size = 256;  // one tile's slot, placed by the dynamic offset
      for (std::size_t i = 0; i < 3; ++i) d.entries[6 + i].texture_view = stroke->stroke_views[i];
    }
    if (canvas_layout != nullptr) d.entries[9].texture_view = top;
    cache.insert({key, source, clip, mask, uniform, backdrop, device.create_bind_group(d), top});
    cache.count_created();
    entry = cache.find_key(key);
    if (entry == nullptr) panic("a bind cache entry is inserted on every miss");
  }
  return *entry;
}

}  // namespace

const BindCacheEntry& cached_compose_group(gpu::Device& device, const gpu::BindGroupLayout& layout,
                                           const gpu::Sampler& sampler, BindCache& cache, const TileDrawKey& key,
                                           const gpu::TextureView& backdrop, const gpu::TextureView& source,
                                           const gpu::TextureView& clip, const gpu::TextureView& mask,
                                           const gpu::Buffer& uniform) {
  return cached_tile_group(device, layout, sampler, cache, key, backdrop, source, clip, mask, uniform, nullptr);
}

std::uint32_t draw_layer_tile_with_bind_cache(gpu::CommandEncoder& encoder, gpu::Device& device,
                                              const gpu::RenderPipeline& pipeline,
                                              const gpu::BindGroupLayout& layout, const gpu::Sampler& sampler,
                                              BindCache& cache, const TileDrawKey& key,
                                              const DestinationPair& targets, std::uint32_t source_slot,
                                              const gpu::TextureView& source, const gpu::TextureView& clip,
                                              const gpu::TextureView& mask, const gpu::Buffer& uniform,
                                              const TileDrawImmediates& immediates) {
  return draw_layer_tile_with_stroke(encoder, device, pipeline, layout, sampler, cache, key, targets, source_slot,
                                     source, clip, mask, uniform, immediates, nullptr, 0);
}

std::uint32_t draw_layer_tile_with_stroke(gpu::CommandEncoder& encoder, gpu::Device& device,
                                          const gpu::RenderPipeline& pipeline, const gpu::BindGroupLayout& layout,
                                          const gpu::Sampler& sampler, BindCache& cache, const TileDrawKey& key,
                                          const DestinationPair& targets, std::uint32_t source_slot,
                                          const gpu::TextureView& source, const gpu::TextureView& clip,
                                          const gpu::TextureView& mask, const gpu::Buffer& uniform,
                                          const TileDrawImmediates& immediates, const StrokeComposeExtension* stroke,
                                          std::uint32_t uniform_slot, ComposePasses* passes, ComposeRegion region) {
  if (source_slot > 1) panic("a compose draw reads destination slot 0 or 1");
  const gpu::TextureView& backdrop = targets.view[source_slot];
  const BindCacheEntry& entry = cached_tile_group(device, layout, sampler, cache, key, backdrop, source, clip, mask,
                                                  stroke ? stroke->tile_uniform_buffer : uniform, stroke);
  const std::uint32_t new_slot = 1 - source_slot;
  std::optional<gpu::RenderPassEncoder> own;
  gpu::RenderPassEncoder* pass = nullptr;
  if (passes != nullptr) {
    pass = &passes->pass_into(targets.view[new_slot], "layer tiles");
    passes->set_region_scissor(*pass, region);
  } else {
    own = encoder.begin_render_pass(
        {"layer tile", {{targets.view[new_slot], gpu::LoadOp::load, gpu::StoreOp::store, {}}}});
    pass = &*own;
  }
  pass->set_pipeline(stroke ? stroke->stroke_compose_pipeline : pipeline);
  if (stroke) {
    const std::array<std::uint32_t, 1> offset{(uniform_slot % 64) * 256};
    pass->set_bind_group(0, entry.group, offset);
  } else {
    pass->set_bind_group(0, entry.group);
  }
  const TileDrawImmediates placed = immediates_in_region(immediates, region);
  pass->set_immediates(0, bytes_of(placed));
  pass->draw(3, 1);
  if (own) own->end();
  return new_slot;
}

void draw_stroke_tile_onto_canvas(ComposePasses& passes, gpu::Device& device, const gpu::RenderPipeline& pipeline,
                                  const gpu::BindGroupLayout& layout, const gpu::Sampler& sampler, BindCache& cache,
                                  const TileDrawKey& key, const CanvasTileDraw& onto, const gpu::TextureView& source,
                                  const gpu::TextureView& clip, const gpu::TextureView& mask,
                                  const TileDrawImmediates& immediates, const StrokeComposeExtension& stroke,
                                  std::uint32_t uniform_slot) {
  const gpu::TextureView& top = onto.top.is_valid() ? onto.top : clip;
  const BindCacheEntry& entry = cached_tile_group(device, layout, sampler, cache, key, onto.below, source, clip, mask,
                                                  stroke.tile_uniform_buffer, &stroke, &layout, top);
  gpu::RenderPassEncoder& pass = passes.pass_into(onto.canvas, "layer tiles onto canvas");
  pass.set_pipeline(pipeline);
  const std::array<std::uint32_t, 1> offset{(uniform_slot % 64) * 256};
  pass.set_bind_group(0, entry.group, offset);
  constexpr float kSide = 256.0f;
  pass.set_viewport(static_cast<float>(immediates.canvas_origin[0]), static_cast<float>(immediates.canvas_origin[1]),
                    kSide, kSide, 0.0f, 1.0f);
  pass.set_scissor_rect(onto.scissor.x, onto.scissor.y, onto.scissor.width, onto.scissor.height);
  pass.set_immediates(0, bytes_of(immediates));
  pass.draw(3, 1);
}

gpu::RenderPassEncoder& ComposePasses::pass_into(const gpu::TextureView& target, const char* label) {
  cleared_target_ = {};
  if (open_ && same_view(open_target_, target)) return *open_;
  end();
  open_ = encoder_.begin_render_pass({label, {{target, gpu::LoadOp::load, gpu::StoreOp::store, {}}}});
  open_target_ = target;
  ++passes_begun_;
  return *open_;
}

void ComposePasses::clear(const gpu::TextureView& target, const gpu::Color& color) {
  if (cleared_target_.is_valid() && same_view(cleared_target_, target) && cleared_color_.r == color.r &&
      cleared_color_.g == color.g && cleared_color_.b == color.b && cleared_color_.a == color.a) {
    return;
  }
  end();
  encoder_.begin_render_pass({"clear target", {{target, gpu::LoadOp::clear, gpu::StoreOp::store, color}}}).end();
  ++passes_begun_;
  cleared_target_ = target;
  cleared_color_ = color;
}

void ComposePasses::end() {
  cleared_target_ = {};
  if (!open_) return;
  open_->end();
  open_.reset();
  open_target_ = {};
}

void ComposePasses::limit_region(std::array<std::int32_t, 2> region, std::optional<PixelRect> within) {
  std::erase_if(limits_, [region](const auto& limit) { return limit.first == region; });
  if (within) limits_.emplace_back(region, *within);
}

void ComposePasses::set_region_scissor(gpu::RenderPassEncoder& pass, std::array<std::int32_t, 2> region) const {
  for (const auto& [at, within] : limits_) {
    if (at != region) continue;
    pass.set_scissor_rect(static_cast<std::uint32_t>(region[0]) + within.x,
                          static_cast<std::uint32_t>(region[1]) + within.y, within.width, within.height);
    return;
  }
  set_tile_region(pass, region);
}

TileDrawImmediates immediates_in_region(const TileDrawImmediates& immediates, ComposeRegion region) {
  TileDrawImmediates out = immediates;
  for (std::int32_t* origin : {out.source_origin, out.clip_origin, out.mask_origin, out.canvas_origin}) {
    origin[0] -= region[0];
    origin[1] -= region[1];
  }
  return out;
}

void set_tile_region(gpu::RenderPassEncoder& pass, ComposeRegion region) {
  // The compose shaders address texels by fragment position, so the
  // viewport stays the whole target and the scissor alone limits the draw:
  // a CPU driver then bins the draw only where the tile is.
  constexpr std::uint32_t kRegionSide = 256;
  pass.set_scissor_rect(static_cast<std::uint32_t>(region[0]), static_cast<std::uint32_t>(region[1]), kRegionSide,
                        kRegionSide);
}

}  // namespace tamsel::render
