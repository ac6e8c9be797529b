#pragma once
// The GUI context's texture store seen as the thumbnail store of the areas
// that build layer, mask and brush thumbnails: a loaded image becomes a store
// texture whose id is the handle the area keeps (and the id panels draw with);
// releasing the handle drops the texture.
//
// Thread use: UI thread only, like the store.

#include <string_view>
#include <unordered_map>

#include "common/thumbnail_textures.h"
#include "ui/texture_store.h"

namespace tamsel::ui {

class StoreThumbnailTextures final : public ThumbnailTextures {
 public:
  // `store` must outlive this object.
  explicit StoreThumbnailTextures(TextureStore& store) : store_(&store) {}

  tamsel::TextureHandle load_texture(std::string_view name, const RgbaImage& image) override;
  void release_texture(tamsel::TextureHandle handle) override;

  std::size_t live_count() const { return live_.size(); }

 private:
  TextureStore* store_;
  std::unordered_map<tamsel::TextureHandle, TextureHandle> live_;
};

}  // namespace tamsel::ui
