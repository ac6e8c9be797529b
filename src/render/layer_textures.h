#pragma once
// Layers as whole canvas-sized pictures: `render_layer_to_texture` draws all
// tiles of one layer (optionally through its mask) into a canvas-sized
// texture, and `refresh_transformed_layers` keeps, for the current frame,
// one such texture per layer that its animation keys move, scale or rotate;
// the layer-stack walk then draws those textures in place of the tiles.
// The textures hold stored bytes (sRGB-encoded premultiplied colour, linear
// alpha), as tile pages do.
//
// Submits its own command buffers. UI thread.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "document/document.h"
#include "gpu/device.h"
#include "render/bind_cache.h"
#include "render/gpu_tile_device.h"
#include "render/layer_stack_draw.h"
#include "render/startup_resources.h"

namespace tamsel::render {

inline constexpr std::size_t kLayerTileBatch = 64;
inline constexpr std::uint64_t kLayerTextureSlotReserve = 160;

// One layer moved by its animation keys at the current frame: the affine map
// from layer to canvas pixels (x' = a x + c y + e, y' = b x + d y + f).
struct LayerTransformRequest {
  std::uint64_t layer_id = 0;
  document::Affine2D transform;
  friend bool operator==(const LayerTransformRequest&, const LayerTransformRequest&) = default;
};

// Within 1e-4 of the identity's linear part and 0.01 pixel of no translation.
bool is_identity_layer_transform(const document::Affine2D& t);
// The inverse map; the identity for a singular or non-finite transform, so
// such a layer is drawn unmoved.
document::Affine2D invert_layer_transform(const document::Affine2D& t);

// The 64 bytes of a layer texture draw (binding 3 of the layer-transform layout).
struct LayerTileUniform {
  float source_origin[2] = {0, 0};
  float source_size[2] = {1, 1};
  float mask_origin[2] = {0, 0};
  float mask_size[2] = {1, 1};
  float transform[6] = {1, 0, 0, 1, 0, 0};
  float canvas_size[2] = {0, 0};
};
static_assert(sizeof(LayerTileUniform) == 64);

// What the layer textures read of the application.
struct LayerTextureInputs {
  gpu::Device device;
  gpu::Queue queue;
  GpuTileDevice* tiles = nullptr;
  const StartupResources* resources = nullptr;
  const document::Document* document = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  gpu::TextureView default_mask_view;  // 256 x 256 opaque white: no mask
};

class LayerTextures {
 public:
  // Draws layer `layer_id` into `target` (a canvas-sized RGBA8 unorm view).
  // An unknown layer or one without tiles leaves the target transparent.
  Status render_layer_to_texture(const LayerTextureInputs& inputs, std::uint64_t layer_id,
                                 const gpu::TextureView& target, bool with_mask);

  // Brings the textures in line with `requests` (identities are left out) at
  // `frame`. Answers whether the textures were rebuilt or dropped, in which
  // case the caller empties the bind caches that refer to them. A failure
  // keeps the previous key, so the next render tries again.
  Result<bool> refresh_transformed_layers(const LayerTextureInputs& inputs,
                                          std::span<const LayerTransformRequest> requests, std::uint64_t frame,
                                          bool edit_transform_active = false);

  // The layers the walk draws from their textures.
  const std::unordered_map<std::uint64_t, TransformedLayerSource>& sources() const { return sources_; }

 private:
  struct Key {
    std::uint64_t revision = 0;
    std::uint64_t frame = 0;
    std::vector<LayerTransformRequest> requests;
  };
  void ensure_uniform_pool(gpu::Device& device);

  std::vector<gpu::Buffer> uniform_pool_;
  std::optional<CanvasTexture> resample_scratch_;
  std::unordered_map<std::uint64_t, CanvasTexture> textures_;
  std::unordered_map<std::uint64_t, TransformedLayerSource> sources_;
  std::optional<Key> key_;
};

}  // namespace tamsel::render
