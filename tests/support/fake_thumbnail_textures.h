#pragma once
// A texture store that keeps the loaded images in memory, so tests can see
// which textures are live, under which name and with which pixels, and catch
// a handle released twice or never released.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "common/thumbnail_textures.h"

namespace tamsel::testing {

class FakeThumbnailTextures final : public ThumbnailTextures {
 public:
  struct Loaded {
    std::string name;
    RgbaImage image;
  };

  TextureHandle load_texture(std::string_view name, const RgbaImage& image) override {
    EXPECT_EQ(image.pixels.size(), std::uint64_t{image.width} * image.height * 4) << name;
    const TextureHandle handle = next_++;
    live_[handle] = {std::string(name), image};
    ++loads_;
    return handle;
  }
  void release_texture(TextureHandle handle) override {
    EXPECT_EQ(live_.erase(handle), 1u) << "texture " << handle << " released twice or never loaded";
  }

  const std::map<TextureHandle, Loaded>& live() const { return live_; }
  const Loaded& at(TextureHandle handle) const { return live_.at(handle); }
  bool is_live(TextureHandle handle) const { return live_.contains(handle); }
  std::uint64_t loads() const { return loads_; }

 private:
  std::map<TextureHandle, Loaded> live_;
  TextureHandle next_ = 1;
  std::uint64_t loads_ = 0;
};

}  // namespace tamsel::testing
