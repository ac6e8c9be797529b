#include "paint/brush_library_views.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "support/fake_thumbnail_textures.h"

namespace tamsel::paint {
namespace {

using namespace std::chrono_literals;
using tamsel::testing::FakeThumbnailTextures;

// Previews whose first pixel names the brush (the first byte of its name) and
// whose size is the one asked for.
class BrushLibraryViewsTest : public ::testing::Test {
 protected:
  BrushLibraryViewsTest() {
    services_.render_preview_stroke = [this](const BrushData& b, std::uint32_t w, std::uint32_t h) {
      ++renders_;
      RgbaImage image{std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0), w, h};
      image.pixels[0] = b.name.empty() ? 0 : static_cast<std::uint8_t>(b.name[0]);
      return image;
    };
    services_.brush_from_mark_kind = [](std::uint8_t kind) {
      BrushData b;
      b.name = std::string(1, static_cast<char>('0' + kind));
      return b;
    };
    services_.preset_tags = [](std::span<const BrushData> presets) {
      std::vector<std::vector<std::string>> tags;
      for (const BrushData& b : presets) tags.push_back({"#" + b.folder});
      return tags;
    };
    for (const char* name : {"Ink", "Pencil"}) {
      BrushData b;
      b.name = name;
      b.folder = std::string(name) + " folder";
      b.pack = std::string(name) + " pack";
      presets_.push_back(b);
    }
    eraser_.name = "Eraser";
  }

  BrushViewsOutcome refresh(Duration at, RibbonKey key = {}, const BrushData* active = nullptr) {
    BrushLibraryInputs in{presets_, entries_, key, active ? *active : presets_.at(0), t0_ + at};
    return refresh_brush_views_and_textures(views_, in, services_, textures_);
  }

  std::uint8_t ribbon_mark() const { return textures_.at(views_.ribbon_texture).image.pixels[0]; }

  BrushPreviewServices services_;
  std::atomic<int> renders_{0};
  std::vector<BrushData> presets_;
  std::vector<std::string> entries_{"Library A"};
  BrushData eraser_;
  BrushLibraryViews views_;
  FakeThumbnailTextures textures_;
  Instant t0_ = Instant{} + 50s;
};

// The six views copy the presets' texts; a replaced list lives on while the
// UI still holds it.
TEST_F(BrushLibraryViewsTest, ViewsFollowTheLibrary) {
  EXPECT_TRUE(refresh(0s).views_rebuilt);
  EXPECT_FALSE(views_.brush_library_changed);
  using Strings = std::vector<std::string>;
  EXPECT_EQ(*views_.preset_names, (Strings{"Ink", "Pencil"}));
  EXPECT_EQ(*views_.preset_tags, (std::vector<Strings>{{"#Ink folder"}, {"#Pencil folder"}}));
  ASSERT_EQ(views_.preset_name_tags->size(), 2u);
  EXPECT_EQ((*views_.preset_name_tags)[1], (std::pair<std::string, Strings>{"Pencil", {"#Pencil folder"}}));
  EXPECT_EQ(*views_.preset_second_texts, (Strings{"Ink folder", "Pencil folder"}));
  EXPECT_EQ(*views_.preset_third_texts, (Strings{"Ink pack", "Pencil pack"}));
  EXPECT_EQ(*views_.library_entry_names, (Strings{"Library A"}));

  const auto held = views_.preset_names;
  presets_.pop_back();
  views_.brush_library_changed = true;
  refresh(1s);
  EXPECT_EQ(*views_.preset_names, (Strings{"Ink"}));
  EXPECT_EQ(*held, (Strings{"Ink", "Pencil"}));

  // Tags paired with names as far as the shorter list goes.
  services_.preset_tags = [](std::span<const BrushData>) { return std::vector<Strings>{}; };
  views_.brush_library_changed = true;
  refresh(2s);
  EXPECT_TRUE(views_.preset_name_tags->empty());
}

// Two changes 100 ms apart: the first rebuilds at once, the second waits and
// asks for a redraw when the 150 ms are up, and is picked up on that frame.
TEST_F(BrushLibraryViewsTest, RebuildsAtMostEvery150Ms) {
  EXPECT_TRUE(refresh(0s).views_rebuilt);
  views_.brush_library_changed = true;
  auto waiting = refresh(100ms);
  EXPECT_FALSE(waiting.views_rebuilt);
  EXPECT_EQ(waiting.redraw_after, 50ms);
  EXPECT_TRUE(views_.brush_library_changed);
  EXPECT_EQ(refresh(149ms).redraw_after, 1ms);
  auto later = refresh(150ms);
  EXPECT_TRUE(later.views_rebuilt);
  EXPECT_FALSE(later.redraw_after);
  // Unchanged: nothing rebuilt and nothing asked for.
  auto quiet = refresh(1s);
  EXPECT_FALSE(quiet.views_rebuilt);
  EXPECT_FALSE(quiet.redraw_after);
}

// The ribbon is drawn once, then again only when its key changes or the views
// were rebuilt, always with the brush the active tool paints with.
TEST_F(BrushLibraryViewsTest, RibbonFollowsItsKey) {
  refresh(0s, {0, 0, false});
  const std::uint64_t first_loads = textures_.loads();
  EXPECT_EQ(ribbon_mark(), 'I');
  EXPECT_EQ(textures_.at(views_.ribbon_texture).image.width, kRibbonWidth);

  refresh(1s, {0, 0, false});
  EXPECT_EQ(textures_.loads(), first_loads);

  refresh(2s, {0, 1, false}, &presets_[1]);  // another preset: the views stay
  EXPECT_EQ(ribbon_mark(), 'P');
  EXPECT_EQ(textures_.loads(), first_loads + 1);
  EXPECT_FALSE(views_.brush_library_changed);

  refresh(3s, {4, 1, false}, &eraser_);  // the Eraser
  EXPECT_EQ(ribbon_mark(), 'E');
  EXPECT_EQ(views_.ribbon_key, (RibbonKey{4, 1, false}));

  views_.brush_library_changed = true;
  EXPECT_TRUE(refresh(4s, {4, 1, false}, &eraser_).views_rebuilt);
  EXPECT_EQ(textures_.loads(), first_loads + 3);
  EXPECT_EQ(textures_.live().size(), presets_.size() + kBrushMarkKindCount + 1);  // replaced ribbons released
}

// Preset thumbnails are drawn when stale, one per preset in preset order, and
// replace the previous ones; the creator's eight previews are drawn once.
TEST_F(BrushLibraryViewsTest, ThumbnailsAndCreatorPreviews) {
  refresh(0s);
  ASSERT_EQ(views_.brush_thumb_textures.size(), 2u);
  EXPECT_EQ(textures_.at(views_.brush_thumb_textures[1]).image.pixels[0], 'P');
  EXPECT_EQ(textures_.at(views_.brush_thumb_textures[1]).name, kBrushThumbTextureName);
  EXPECT_EQ(textures_.at(views_.brush_thumb_textures[1]).image.height, kBrushThumbHeight);
  ASSERT_EQ(views_.wizard_thumb_textures.size(), kBrushMarkKindCount);
  for (std::uint8_t kind = 0; kind < kBrushMarkKindCount; ++kind) {
    const auto& loaded = textures_.at(views_.wizard_thumb_textures[kind]);
    EXPECT_EQ(loaded.image.pixels[0], '0' + kind);
    EXPECT_EQ(loaded.image.height, kWizardThumbHeight);
  }
  EXPECT_FALSE(views_.brush_thumbnails_stale);
  EXPECT_TRUE(views_.wizard_thumbnails_loaded);

  const int renders = renders_;
  refresh(1s);
  EXPECT_EQ(renders_.load(), renders);

  const TextureHandle old_first = views_.brush_thumb_textures[0];
  presets_.push_back(eraser_);
  views_.brush_thumbnails_stale = true;
  refresh(2s);
  ASSERT_EQ(views_.brush_thumb_textures.size(), 3u);
  EXPECT_FALSE(textures_.is_live(old_first));
  EXPECT_EQ(textures_.at(views_.brush_thumb_textures[2]).image.pixels[0], 'E');
  EXPECT_EQ(renders_.load(), renders + 3);

  release_brush_textures(views_, textures_);
  EXPECT_TRUE(textures_.live().empty());
}

// An empty library gives six empty views and no thumbnails; the ribbon still
// shows the active tool's brush.
TEST_F(BrushLibraryViewsTest, EmptyLibrary) {
  presets_.clear();
  entries_.clear();
  refresh(0s, {4, 0, false}, &eraser_);
  for (std::size_t size : {views_.preset_names->size(), views_.preset_tags->size(), views_.preset_name_tags->size(),
                           views_.preset_second_texts->size(), views_.preset_third_texts->size(),
                           views_.library_entry_names->size()}) {
    EXPECT_EQ(size, 0u);
  }
  EXPECT_TRUE(views_.brush_thumb_textures.empty());
  EXPECT_EQ(ribbon_mark(), 'E');
}

}  // namespace
}  // namespace tamsel::paint
