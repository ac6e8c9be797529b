#include "ui/shell/thumb_textures.h"

#include <gtest/gtest.h>

#include "ui/shell/home_view.h"

namespace tamsel::ui {
namespace {

std::vector<std::uint8_t> thumb_pixels(std::uint64_t w, std::uint64_t h, std::uint8_t fill = 7) {
  return std::vector<std::uint8_t>(w * h * 4, fill);
}

TEST(ThumbnailTextures, SecondLoadUnderAKeyReplacesTheFirst) {
  TextureStore store;
  ThumbnailTextureStores stores;
  const auto px = thumb_pixels(2, 2);
  load_layer_thumbnail_texture(stores, store, 5, px, 2, 2);
  TextureHandle held_by_ui = stores.layer_thumbnails.at(5);
  const TextureId first = held_by_ui.id();
  load_layer_thumbnail_texture(stores, store, 5, px, 2, 2);
  ASSERT_EQ(stores.layer_thumbnails.size(), 1u);
  EXPECT_NE(stores.layer_thumbnails.at(5).id(), first);
  EXPECT_EQ(stores.layer_thumbnails.at(5).name(), "layer_thumb");
  // The UI's copy keeps the first texture alive until it lets go.
  EXPECT_EQ(store.live_count(), 2u);
  (void)store.take_delta();
  held_by_ui = TextureHandle{};
  EXPECT_EQ(store.live_count(), 1u);
  EXPECT_EQ(store.take_delta().free, std::vector<TextureId>{first});
}

TEST(ThumbnailTextures, ListsAreReplacedWholeAndKeepTheCallersOrder) {
  TextureStore store;
  ThumbnailTextureStores stores;
  std::vector<OwnedImage> images{{thumb_pixels(1, 1), 1, 1}, {{}, 0, 0}, {thumb_pixels(3, 1), 3, 1}};
  load_brush_thumbnail_texture(stores, store, images);
  ASSERT_EQ(stores.brush_thumbnails.size(), 3u);
  EXPECT_TRUE(stores.brush_thumbnails[0].is_valid());
  EXPECT_FALSE(stores.brush_thumbnails[1].is_valid());  // no zero-size texture reaches the GPU
  EXPECT_EQ(stores.brush_thumbnails[2].size().x, 3.0f);
  EXPECT_EQ(store.live_count(), 2u);

  load_brush_thumbnail_texture(stores, store, {});
  EXPECT_TRUE(stores.brush_thumbnails.empty());
  EXPECT_EQ(store.live_count(), 0u);

  load_wizard_thumbnail_texture(stores, store, images);
  EXPECT_EQ(stores.brush_creator_thumbnails[0].name(), "wizard_thumb");
  load_brush_ribbon_texture(stores, store, images[2]);
  ASSERT_TRUE(stores.brush_ribbon);
  load_brush_ribbon_texture(stores, store, images[0]);
  EXPECT_EQ(stores.brush_ribbon->size().x, 1.0f);
  EXPECT_EQ(store.live_count(), 3u);
}

TEST(ThumbnailTextures, RetainClearAndRemove) {
  TextureStore store;
  ThumbnailTextureStores stores;
  const auto px = thumb_pixels(1, 1);
  auto fill_cels = [&] {
    for (std::uint64_t k : {1u, 2u, 3u}) load_keyed_thumbnail(store, stores.cel_thumbnails, "cel_thumb", k, px, 1, 1);
  };
  fill_cels();
  const std::uint64_t all[] = {1, 2, 3, 99};
  retain_thumbnail_textures(stores, all);
  EXPECT_EQ(stores.cel_thumbnails.size(), 3u);
  const std::uint64_t some[] = {2};
  retain_thumbnail_textures(stores, some);
  ASSERT_EQ(stores.cel_thumbnails.size(), 1u);
  EXPECT_TRUE(stores.cel_thumbnails.contains(2));
  const std::uint64_t absent[] = {40, 41};
  retain_thumbnail_textures(stores, absent);
  EXPECT_TRUE(stores.cel_thumbnails.empty());
  fill_cels();
  retain_thumbnail_textures(stores, {});
  EXPECT_TRUE(stores.cel_thumbnails.empty());

  load_book_thumbnail_texture(stores, store, 8, px, 1, 1);
  remove_book_page_thumbnail_texture(stores, 9);  // no entry: nothing changes
  EXPECT_EQ(stores.book_page_thumbnails.size(), 1u);
  remove_book_page_thumbnail_texture(stores, 8);
  EXPECT_TRUE(stores.book_page_thumbnails.empty());
  clear_book_page_thumbnail_textures(stores);  // clearing an empty map is harmless
  load_keyed_thumbnail(store, stores.frame_thumbnails, "frame_thumb", 1, px, 1, 1);
  clear_frame_thumbnail_textures(stores);
  EXPECT_TRUE(stores.frame_thumbnails.empty());
  fill_cels();
  clear_cel_thumbnail_textures(stores);
  EXPECT_TRUE(stores.cel_thumbnails.empty());
  clear_cel_thumbnail_textures(stores);  // an empty map stays usable
  fill_cels();
  EXPECT_EQ(stores.cel_thumbnails.size(), 3u);
  clear_cel_thumbnail_textures(stores);
  EXPECT_EQ(store.live_count(), 0u);
}

TEST(ThumbnailTextures, MalformedImagesNeverReachTheStore) {
  TextureStore store;
  ThumbnailTextureStores stores;
  const auto px = thumb_pixels(2, 2);
  load_home_thumbnail_texture(stores, store, 1, px, 2, 2);
  ASSERT_TRUE(stores.home_thumbnails.contains(1));
  // A buffer that does not match its size drops the stale texture too.
  load_home_thumbnail_texture(stores, store, 1, px, 3, 2);
  EXPECT_FALSE(stores.home_thumbnails.contains(1));
  load_home_thumbnail_texture(stores, store, 2, {}, 0, 5);
  EXPECT_FALSE(stores.home_thumbnails.contains(2));
  // A decoded home thumbnail lands under its work's key.
  load_home_thumbnail_message(stores, store,
                              HomeThumbnailMessage{home_thumbnail_key("/art/a.tamsel"), RgbaImage{px, 2, 2}});
  ASSERT_TRUE(stores.home_thumbnails.contains(home_thumbnail_key("/art/a.tamsel")));
  EXPECT_EQ(stores.home_thumbnails.at(home_thumbnail_key("/art/a.tamsel")).name(), "home_thumb");
  stores.home_thumbnails.clear();
  EXPECT_EQ(store.live_count(), 0u);
  // A size whose pixel count would overflow is refused before any multiplication wraps.
  EXPECT_FALSE(preview_color_image(px, 0xFFFFFFFFull, 0xFFFFFFFFull));
}

TEST(ThumbnailTextures, OversizedPreviewIsScaledToTheSideLimit) {
  const auto px = thumb_pixels(20000, 10);
  const std::optional<ColorImage> image = preview_color_image(px, 20000, 10);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, kMaxPreviewSide);
  EXPECT_EQ(image->height, 2u);
  EXPECT_TRUE(image->is_well_formed());
  EXPECT_EQ(image->rgba[0], 7);
}

}  // namespace
}  // namespace tamsel::ui
