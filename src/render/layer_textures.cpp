#include "render/layer_textures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tamsel::render {

namespace {

constexpr std::uint32_t kTextureTile = 256;
constexpr std::size_t kResampleUniform = kLayerTileBatch;  // pool entry of the resampling draw

std::span<const std::uint8_t> layer_uniform_bytes(const LayerTileUniform& u) {
  return {reinterpret_cast<const std::uint8_t*>(&u), sizeof(u)};
}

void clear_whole_texture(gpu::Device& device, gpu::Queue& queue, const gpu::TextureView& target) {
  gpu::CommandEncoder encoder = device.create_command_encoder("clear layer texture");
  clear_render_target(encoder, target, {0.0, 0.0, 0.0, 0.0});
  queue.submit({encoder.finish()});
}

gpu::BindGroup layer_texture_group(gpu::Device& device, const StartupResources& resources,
                                   const gpu::TextureView& source, const gpu::TextureView& mask,
                                   const gpu::Sampler& sampler, const gpu::Buffer& uniform) {
  gpu::BindGroupDescriptor d;
  d.label = "layer texture";
  d.layout = resources.pipelines.layouts.layer_transform;
  d.entries.resize(4);
  for (std::uint32_t i = 0; i < 4; ++i) d.entries[i].binding = i;
  d.entries[0].texture_view = source;
  d.entries[1].texture_view = mask;
  d.entries[2].sampler = sampler;
  d.entries[3].buffer = uniform;
  return device.create_bind_group(d);
}

}  // namespace

bool is_identity_layer_transform(const document::Affine2D& t) {
  return std::fabs(t.a - 1.0f) < 1e-4f && std::fabs(t.b) < 1e-4f && std::fabs(t.c) < 1e-4f &&
         std::fabs(t.d - 1.0f) < 1e-4f && std::fabs(t.e) < 0.01f && std::fabs(t.f) < 0.01f;
}

document::Affine2D invert_layer_transform(const document::Affine2D& t) {
  const double det = double{t.a} * t.d - double{t.b} * t.c;
  const bool finite = std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
                      std::isfinite(t.e) && std::isfinite(t.f);
  if (!finite || !std::isfinite(det) || std::fabs(det) < 1e-12) return {};
  const document::Affine2D inverse{static_cast<float>(t.d / det),
                                   static_cast<float>(-t.b / det),
                                   static_cast<float>(-t.c / det),
                                   static_cast<float>(t.a / det),
                                   static_cast<float>((double{t.c} * t.f - double{t.d} * t.e) / det),
                                   static_cast<float>((double{t.b} * t.e - double{t.a} * t.f) / det)};
  const bool inverse_finite = std::isfinite(inverse.a) && std::isfinite(inverse.b) && std::isfinite(inverse.c) &&
                              std::isfinite(inverse.d) && std::isfinite(inverse.e) && std::isfinite(inverse.f);
  return inverse_finite ? inverse : document::Affine2D{};
}

void LayerTextures::ensure_uniform_pool(gpu::Device& device) {
  while (uniform_pool_.size() < kLayerTileBatch + 1) {
    uniform_pool_.push_back(device.create_buffer(
        {"layer tile uniform", sizeof(LayerTileUniform), gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst}));
  }
}

Status LayerTextures::render_layer_to_texture(const LayerTextureInputs& inputs, std::uint64_t layer_id,
                                              const gpu::TextureView& target, bool with_mask) {
  gpu::Device device = inputs.device;
  gpu::Queue queue = inputs.queue;
  ensure_uniform_pool(device);
  inputs.tiles->reserve_tile_slots(kLayerTextureSlotReserve);
  const document::Layer* layer = document::find_layer(*inputs.document, layer_id);
  const std::uint32_t w = inputs.width, h = inputs.height;
  const std::uint64_t columns = (std::uint64_t{w} + kTextureTile - 1) / kTextureTile;
  const std::uint64_t rows = (std::uint64_t{h} + kTextureTile - 1) / kTextureTile;
  const std::uint64_t total = std::min<std::uint64_t>(columns * rows, std::numeric_limits<std::uint32_t>::max());
  std::vector<std::uint64_t> present;
  if (layer != nullptr) {
    for (std::uint64_t i = 0; i < total && i < layer->pixels.slots.size(); ++i) {
      if (layer->pixels.slots[i]) present.push_back(i);
    }
  }
  if (present.empty()) {
    clear_whole_texture(device, queue, target);
    return {};
  }
  const bool masked = with_mask && layer->mask && layer->mask->enabled;
  const StartupResources& resources = *inputs.resources;
  for (std::size_t first = 0; first < present.size(); first += kLayerTileBatch) {
    const std::size_t count = std::min(kLayerTileBatch, present.size() - first);
    struct Draw {
      gpu::BindGroup group;
      std::uint32_t x, y, width, height;
    };
    std::vector<Draw> draws;
    draws.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint64_t i = present[first + k];
      const auto col = static_cast<std::uint32_t>(i % columns);
      const auto row = static_cast<std::uint32_t>(i / columns);
      Result<ResidentTile> resident = inputs.tiles->ensure_tile_resident(layer->pixels.slots[i]);
      if (!resident.ok()) return resident.error();
      std::optional<ResidentTile> mask_tile;
      if (masked && i < layer->mask->slots.size() && layer->mask->slots[i]) {
        Result<ResidentTile> m = inputs.tiles->ensure_tile_resident(layer->mask->slots[i]);
        if (!m.ok()) return m.error();
        mask_tile = *m;
      }
      const float min_fraction = std::numeric_limits<float>::min();
      const float fx = std::max(std::clamp<float>(static_cast<float>(std::int64_t{w} - std::int64_t{col} * 256), 0.0f, 256.0f) / 256.0f, min_fraction);
      const float fy = std::max(std::clamp<float>(static_cast<float>(std::int64_t{h} - std::int64_t{row} * 256), 0.0f, 256.0f) / 256.0f, min_fraction);
      LayerTileUniform u;
      const float page = static_cast<float>(kTilePageSide);
      u.source_origin[0] = static_cast<float>(resident->column * kTextureTile) / page;
      u.source_origin[1] = static_cast<float>(resident->row * kTextureTile) / page;
      u.source_size[0] = kTextureTile / page * fx;
      u.source_size[1] = kTextureTile / page * fy;
      if (mask_tile) {
        u.mask_origin[0] = static_cast<float>(mask_tile->column * kTextureTile) / page;
        u.mask_origin[1] = static_cast<float>(mask_tile->row * kTextureTile) / page;
        u.mask_size[0] = kTextureTile / page * fx;
        u.mask_size[1] = kTextureTile / page * fy;
      } else {
        u.mask_size[0] = fx;
        u.mask_size[1] = fy;
      }
      u.canvas_size[0] = static_cast<float>(w);
      u.canvas_size[1] = static_cast<float>(h);
      queue.write_buffer(uniform_pool_[k], 0, layer_uniform_bytes(u));
      const std::uint32_t x = std::min(col * kTextureTile, w - 1);
      const std::uint32_t y = std::min(row * kTextureTile, h - 1);
      draws.push_back({layer_texture_group(device, resources, resident->page.plain_view,
                                           mask_tile ? mask_tile->page.plain_view : inputs.default_mask_view,
                                           resources.samplers.nearest, uniform_pool_[k]),
                       x, y, std::min(w - x, kTextureTile), std::min(h - y, kTextureTile)});
    }
    gpu::CommandEncoder encoder = device.create_command_encoder("layer texture");
    gpu::RenderPassEncoder pass = encoder.begin_render_pass(
        {"layer texture", {{target, first == 0 ? gpu::LoadOp::clear : gpu::LoadOp::load, gpu::StoreOp::store,
                            {0.0, 0.0, 0.0, 0.0}}}});
    pass.set_pipeline(resources.pipelines.pipeline(17));
    for (const Draw& draw : draws) {
      pass.set_viewport(static_cast<float>(draw.x), static_cast<float>(draw.y), static_cast<float>(draw.width),
                        static_cast<float>(draw.height), 0.0f, 1.0f);
      pass.set_scissor_rect(draw.x, draw.y, draw.width, draw.height);
      pass.set_bind_group(0, draw.group);
      pass.draw(3, 1);
    }
    pass.end();
    queue.submit({encoder.finish()});
  }
  return {};
}

Result<bool> LayerTextures::refresh_transformed_layers(const LayerTextureInputs& inputs,
                                                       std::span<const LayerTransformRequest> requests,
                                                       std::uint64_t frame, bool edit_transform_active) {
  std::vector<LayerTransformRequest> moved;
  for (const LayerTransformRequest& r : requests) {
    if (!is_identity_layer_transform(r.transform)) moved.push_back(r);
  }
  const std::uint32_t w = inputs.width, h = inputs.height;
  if (moved.empty() || w == 0 || h == 0) {
    const bool dropped = key_.has_value();
    textures_.clear();
    sources_.clear();
    key_.reset();
    if (!edit_transform_active) resample_scratch_.reset();
    return dropped;
  }
  const std::uint64_t revision = inputs.document->revision;
  if (key_ && key_->revision == revision && key_->frame == frame && key_->requests == moved) return false;

  gpu::Device device = inputs.device;
  gpu::Queue queue = inputs.queue;
  std::erase_if(textures_, [&](const auto& entry) {
    const gpu::Extent3d size = entry.second.texture.size();
    const bool wanted = std::any_of(moved.begin(), moved.end(),
                                    [&](const LayerTransformRequest& r) { return r.layer_id == entry.first; });
    return !wanted || size.width != w || size.height != h;
  });
  if (resample_scratch_) {
    const gpu::Extent3d size = resample_scratch_->texture.size();
    if (size.width != w || size.height != h) resample_scratch_.reset();
  }
  if (!resample_scratch_) resample_scratch_ = create_canvas_texture(device, w, h);
  ensure_uniform_pool(device);
  const StartupResources& resources = *inputs.resources;
  sources_.clear();
  for (const LayerTransformRequest& r : moved) {
    auto it = textures_.find(r.layer_id);
    if (it == textures_.end()) it = textures_.emplace(r.layer_id, create_canvas_texture(device, w, h)).first;
    Status drawn = render_layer_to_texture(inputs, r.layer_id, resample_scratch_->unorm_view, true);
    if (!drawn.ok()) {
      // Nothing stands for this frame: the next render builds every texture again.
      sources_.clear();
      key_.reset();
      return drawn.error();
    }
    const document::Affine2D inverse = invert_layer_transform(r.transform);
    LayerTileUniform u;
    u.transform[0] = inverse.a;
    u.transform[1] = inverse.b;
    u.transform[2] = inverse.c;
    u.transform[3] = inverse.d;
    u.transform[4] = inverse.e;
    u.transform[5] = inverse.f;
    u.canvas_size[0] = static_cast<float>(w);
    u.canvas_size[1] = static_cast<float>(h);
    queue.write_buffer(uniform_pool_[kResampleUniform], 0, layer_uniform_bytes(u));
    gpu::BindGroup group = layer_texture_group(device, resources, resample_scratch_->unorm_view,
                                               inputs.default_mask_view, resources.samplers.linear,
                                               uniform_pool_[kResampleUniform]);
    gpu::CommandEncoder encoder = device.create_command_encoder("resample layer");
    gpu::RenderPassEncoder pass = encoder.begin_render_pass(
        {"resample layer", {{it->second.unorm_view, gpu::LoadOp::clear, gpu::StoreOp::store, {0.0, 0.0, 0.0, 0.0}}}});
    pass.set_pipeline(resources.pipelines.pipeline(18));
    pass.set_bind_group(0, group);
    pass.draw(3, 1);
    pass.end();
    queue.submit({encoder.finish()});
  }
  for (const LayerTransformRequest& r : moved) sources_[r.layer_id] = {textures_.at(r.layer_id).unorm_view};
  key_ = Key{revision, frame, std::move(moved)};
  return true;
}

}  // namespace tamsel::render
