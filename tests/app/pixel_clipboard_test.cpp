// The pixel clipboard on a lavapipe tile store with an in-memory system
// clipboard: Copy crops the selected pixels with their coverage, composes
// several layers in list order and keeps each one; the sharing limit; a
// foreign image adopted, centred or refused; our own image recognised.

#include "app/pixel_clipboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/layer_pixel_replacement.h"
#include "app/tool_pixel_changes.h"
#include "gpu/gpu_test_support.h"
#include "support/fake_system_clipboard.h"

namespace tamsel::app {
namespace {

constexpr std::uint32_t kClipW = 300, kClipH = 200;

using Rgba = std::array<std::uint8_t, 4>;

class PixelClipboardTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    app = std::make_unique<AppState>();
    open_bare_test_document(*app, device_, kClipW, kClipH);
    for (const char* name : {"Lower", "Upper"}) {
      const std::size_t at = document::insert_new_raster_layer(doc(), doc().layers.size());
      doc().layers[at].name = name;
    }
    doc().active_layer = 1;
    doc().selected_layers = {1};
    system = std::make_shared<testing::FakeSystemClipboard>();
    app->clipboard.system = system;
    app->documents.selection = document::create_canvas_byte_texture(kClipW, kClipH);
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }
  document::Document& doc() { return *app->documents.document; }

  // Opaque pixels, so stored and straight bytes are the same.
  void paint(std::size_t layer, const std::function<std::optional<Rgba>(std::uint32_t, std::uint32_t)>& at) {
    std::vector<std::uint8_t> img(std::size_t{kClipW} * kClipH * 4, 0);
    for (std::uint32_t y = 0; y < kClipH; ++y)
      for (std::uint32_t x = 0; x < kClipW; ++x)
        if (auto c = at(x, y)) std::copy(c->begin(), c->end(), &img[(std::size_t{y} * kClipW + x) * 4]);
    ASSERT_TRUE(
        replace_layer_pixels_from_render(*app, default_layer_change_services(), doc().layers[layer].id, img).ok());
  }
  void select(std::uint32_t x, std::uint32_t y, std::uint8_t coverage) {
    std::vector<std::uint8_t> bytes = app->documents.selection.mask;
    bytes[std::size_t{y} * kClipW + x] = coverage;
    (void)document::replace_selection_mask(app->documents.selection, bytes);
  }
  static Rgba pixel(const std::vector<std::uint8_t>& img, std::size_t i) {
    return {img[i * 4], img[i * 4 + 1], img[i * 4 + 2], img[i * 4 + 3]};
  }

  std::unique_ptr<AppState> app;
  std::shared_ptr<testing::FakeSystemClipboard> system;
};

TEST_F(PixelClipboardTest, CopyCropsSelectedPixelsWithTheirCoverageAndPublishesThem) {
  paint(1, [](std::uint32_t x, std::uint32_t) -> std::optional<Rgba> {
    if (x == 12) return std::nullopt;  // transparent under the selection
    return Rgba{10, 200, 30, 255};
  });
  select(10, 5, 255);
  select(11, 5, 128);
  select(12, 5, 255);
  select(11, 7, 1);
  copy_to_clipboard(*app);

  ASSERT_TRUE(app->clipboard.pixel_clipboard);
  const PixelClipboard& clip = *app->clipboard.pixel_clipboard;
  EXPECT_EQ(clip.x, 10u);
  EXPECT_EQ(clip.y, 5u);
  ASSERT_EQ(clip.width, 3u);
  ASSERT_EQ(clip.height, 3u);
  EXPECT_TRUE(clip.layers.empty());
  EXPECT_EQ(pixel(clip.image, 0), (Rgba{10, 200, 30, 255}));
  EXPECT_EQ(pixel(clip.image, 1), (Rgba{10, 200, 30, 128}));  // round(255 x 128 / 255)
  EXPECT_EQ(pixel(clip.image, 2), (Rgba{0, 0, 0, 0}));        // no alpha under the selection
  EXPECT_EQ(pixel(clip.image, 3), (Rgba{0, 0, 0, 0}));        // not selected
  EXPECT_EQ(pixel(clip.image, 7), (Rgba{10, 200, 30, 1}));

  // Offered to other applications, and remembered as ours.
  ASSERT_TRUE(system->held);
  EXPECT_EQ(system->held->rgba, clip.image);
  ASSERT_TRUE(app->clipboard.published_clipboard_image);
  EXPECT_EQ(*app->clipboard.published_clipboard_image,
            (PublishedClipboardImage{3, 3, clipboard_image_hash(clip.image)}));
}

TEST_F(PixelClipboardTest, SeveralLayersComposeInListOrderAndAreKeptApart) {
  paint(1, [](std::uint32_t, std::uint32_t y) -> std::optional<Rgba> {
    return y == 5 || y == 9 ? std::optional<Rgba>(Rgba{255, 0, 0, 255}) : std::nullopt;
  });
  paint(2, [](std::uint32_t, std::uint32_t y) -> std::optional<Rgba> {
    return y == 5 ? std::optional<Rgba>(Rgba{0, 0, 255, 255}) : std::nullopt;
  });
  doc().selected_layers = {1, 2};
  // Only the lower layer has pixels at row 9: one contribution, no layer list.
  select(20, 9, 255);
  copy_to_clipboard(*app);
  ASSERT_TRUE(app->clipboard.pixel_clipboard);
  EXPECT_TRUE(app->clipboard.pixel_clipboard->layers.empty());
  EXPECT_EQ(pixel(app->clipboard.pixel_clipboard->image, 0), (Rgba{255, 0, 0, 255}));

  select(20, 9, 0);
  select(20, 5, 128);
  copy_to_clipboard(*app);
  ASSERT_TRUE(app->clipboard.pixel_clipboard);
  const PixelClipboard& both = *app->clipboard.pixel_clipboard;
  ASSERT_EQ(both.layers.size(), 2u);
  EXPECT_EQ(both.layers[0].name, "Lower");
  EXPECT_EQ(both.layers[1].name, "Upper");
  EXPECT_EQ(pixel(both.layers[0].pixels, 0), (Rgba{255, 0, 0, 128}));
  EXPECT_EQ(pixel(both.layers[1].pixels, 0), (Rgba{0, 0, 255, 128}));
  // Half blue over half red: alpha 0.502 + 0.502 x 0.498 = 0.752.
  EXPECT_EQ(pixel(both.image, 0), (Rgba{85, 0, 170, 192}));

  // A selection over nothing but empty pixels keeps the previous copy.
  paint(2, [](std::uint32_t x, std::uint32_t y) -> std::optional<Rgba> {
    return x == 100 && y == 100 ? std::optional<Rgba>(Rgba{1, 2, 3, 255}) : std::nullopt;
  });
  doc().selected_layers = {1};
  select(20, 5, 0);
  select(150, 150, 255);
  copy_to_clipboard(*app);
  ASSERT_TRUE(app->clipboard.pixel_clipboard);
  EXPECT_EQ(app->clipboard.pixel_clipboard->layers.size(), 2u);

  // In the Vector workspace Copy leaves the pixel clipboard alone.
  select(100, 100, 255);
  doc().selected_layers = {2};
  app->shell.workspace_mode = ui::WorkspaceMode::vector;
  copy_to_clipboard(*app);
  EXPECT_EQ(app->clipboard.pixel_clipboard->layers.size(), 2u);
  app->shell.workspace_mode = ui::WorkspaceMode::illustration;
  copy_to_clipboard(*app);
  EXPECT_TRUE(app->clipboard.pixel_clipboard->layers.empty());
}

TEST_F(PixelClipboardTest, MaskCopyIsGreyWithTheSelectionAsAlpha) {
  std::vector<std::uint8_t> tile(document::kTileBytes, 0);
  for (std::size_t i = 0; i < tile.size(); i += 4) tile[i] = 77;
  document::LayerMask mask{document::TileSlots(2), true};
  mask.slots[0] = app->canvas.tile_store.device->tile_from_rgba_bytes(tile);
  doc().layers[1].mask = std::move(mask);
  app->tools.vector_mask.mask_editing = true;
  select(255, 3, 200);  // mask tile 0
  select(256, 3, 255);  // no mask tile: 255
  copy_to_clipboard(*app);
  ASSERT_TRUE(app->clipboard.pixel_clipboard);
  EXPECT_EQ(pixel(app->clipboard.pixel_clipboard->image, 0), (Rgba{77, 77, 77, 200}));
  EXPECT_EQ(pixel(app->clipboard.pixel_clipboard->image, 1), (Rgba{255, 255, 255, 255}));
}

TEST_F(PixelClipboardTest, OnlyImagesUpToTheSharingLimitLeaveTheApplication) {
  struct Case {
    std::uint64_t width, height;
    bool shared;
  };
  for (const Case& c : {Case{2881, 2881, false}, Case{2880, 2881, true}}) {
    SCOPED_TRACE(c.width);
    system->held = platform::ClipboardImage{1, 1, {1, 2, 3, 4}, false};
    app->clipboard.published_clipboard_image = PublishedClipboardImage{1, 1, 5};
    app->timed_notice.reset();
    app->clipboard.pixel_clipboard = PixelClipboard{std::vector<std::uint8_t>(c.width * c.height * 4, 9), {},
                                                    c.width, c.height, 0, 0};
    publish_clipboard_image(*app);
    EXPECT_EQ(system->held.has_value(), c.shared);
    EXPECT_EQ(app->clipboard.published_clipboard_image.has_value(), c.shared);
    EXPECT_EQ(app->timed_notice.has_value(), !c.shared);
  }
  ASSERT_FALSE(app->timed_notice);
  app->clipboard.pixel_clipboard->width = 2881;
  app->clipboard.pixel_clipboard->height = 2881;
  publish_clipboard_image(*app);
  ASSERT_TRUE(app->timed_notice);
  EXPECT_EQ(*app->timed_notice,
            (TimedNotice{"Copied inside Tamsel only",
                         "This selection is 2881x2881 pixels, past the size Tamsel shares with other applications. "
                         "Pasting inside Tamsel works normally.",
                         true}));

  // A refused offer withdraws the older image and forgets what was published.
  app->clipboard.pixel_clipboard = PixelClipboard{{1, 2, 3, 4}, {}, 1, 1, 0, 0};
  publish_clipboard_image(*app);
  ASSERT_TRUE(app->clipboard.published_clipboard_image);
  system->refuse_set = true;
  const int clears = system->clears;
  publish_clipboard_image(*app);
  EXPECT_FALSE(app->clipboard.published_clipboard_image);
  EXPECT_EQ(system->clears, clears + 1);
  // Without a system clipboard the record stays as it was.
  app->clipboard.published_clipboard_image = PublishedClipboardImage{7, 7, 7};
  app->clipboard.system.reset();
  publish_clipboard_image(*app);
  EXPECT_EQ(app->clipboard.published_clipboard_image, (PublishedClipboardImage{7, 7, 7}));
}

TEST_F(PixelClipboardTest, TakingTheSystemImageAdoptsRecognisesOrRefuses) {
  const PixelClipboard own{{1, 2, 3, 255, 4, 5, 6, 255}, {}, 2, 1, 40, 30};
  struct Case {
    const char* name;
    std::optional<platform::ClipboardImage> held;
    std::optional<Error> error;
    bool have_own;
    bool result;
    std::optional<std::array<std::uint64_t, 4>> adopted;  // width, height, x, y; none: own kept
    const char* notice;
  };
  const platform::ClipboardImage own_back{2, 1, own.image, false};
  const std::vector<Case> cases = {
      {"our own image comes back", own_back, std::nullopt, true, true, std::nullopt, nullptr},
      {"foreign image, centred", platform::ClipboardImage{100, 20, std::vector<std::uint8_t>(8000, 7), false},
       std::nullopt, true, true, std::array<std::uint64_t, 4>{100, 20, 100, 90}, nullptr},
      {"foreign image at the edge limit, larger than the canvas",
       platform::ClipboardImage{8192, 100, std::vector<std::uint8_t>(8192u * 100u * 4u, 7), false}, std::nullopt,
       false, true, std::array<std::uint64_t, 4>{8192, 100, 0, 50}, nullptr},
      {"past the edge limit", platform::ClipboardImage{8193, 100, {}, true}, std::nullopt, true, false, std::nullopt,
       "Clipboard image is too large"},
      {"bytes that do not match the size", platform::ClipboardImage{3, 3, std::vector<std::uint8_t>(35, 1), false},
       std::nullopt, true, true, std::nullopt, nullptr},
      {"no image there", std::nullopt, std::nullopt, true, true, std::nullopt, nullptr},
      {"no image and no copy", std::nullopt, std::nullopt, false, false, std::nullopt, nullptr},
      {"damaged PNG", std::nullopt, make_error(ErrorCode::parse, "PNG image: bad"), true, false, std::nullopt,
       "Clipboard image could not be read"},
      {"transfer over the cap", std::nullopt, make_error(ErrorCode::limit, "big"), true, false, std::nullopt,
       "Clipboard image is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->notice.reset();
    system->held = c.held;
    system->get_error = c.error;
    app->clipboard.pixel_clipboard.reset();
    if (c.have_own) app->clipboard.pixel_clipboard = own;
    app->clipboard.published_clipboard_image = PublishedClipboardImage{2, 1, clipboard_image_hash(own.image)};
    EXPECT_EQ(take_system_clipboard_image(*app), c.result);
    EXPECT_EQ(app->notice.has_value(), c.notice != nullptr);
    if (c.notice && app->notice) EXPECT_EQ(app->notice->title, c.notice);
    if (c.adopted) {
      ASSERT_TRUE(app->clipboard.pixel_clipboard);
      const PixelClipboard& clip = *app->clipboard.pixel_clipboard;
      EXPECT_EQ((std::array<std::uint64_t, 4>{clip.width, clip.height, clip.x, clip.y}), *c.adopted);
      EXPECT_EQ(clip.image, c.held->rgba);
      EXPECT_FALSE(app->clipboard.published_clipboard_image);
    } else if (c.have_own) {
      ASSERT_TRUE(app->clipboard.pixel_clipboard);
      EXPECT_EQ(app->clipboard.pixel_clipboard->x, 40u);
      EXPECT_TRUE(app->clipboard.published_clipboard_image);
    }
  }
  app->notice.reset();
  system->get_error.reset();
  system->held = platform::ClipboardImage{8193, 100, {}, true};
  EXPECT_FALSE(take_system_clipboard_image(*app));
  EXPECT_EQ(app->notice->body,
            "The image on the clipboard is 8193x100 pixels. Tamsel pastes images up to 8192 pixels on either edge. "
            "Scale it down and copy it again.");
}

}  // namespace
}  // namespace tamsel::app
