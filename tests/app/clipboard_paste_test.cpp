// Paste and Paste as New Layer on lavapipe: copied pixels land where they
// were copied from (centred when they no longer fit), pixels without alpha
// leave the layer alone, one undo step each; layers that cannot take pixels
// get a new layer; several copied layers come back as named layers together;
// a foreign image larger than the canvas is cut at its edges.

#include "app/clipboard_paste.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_document.h"
#include "app/layer_pixel_replacement.h"
#include "app/pixel_clipboard.h"
#include "app/tool_pixel_changes.h"
#include "gpu/gpu_test_support.h"
#include "support/fake_system_clipboard.h"

namespace tamsel::app {
namespace {

constexpr std::uint32_t kPasteW = 300, kPasteH = 200;

using Texel = std::array<std::uint8_t, 4>;

class ClipboardPasteTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    fresh_document();
  }
  // Paper and one empty layer, the layer active, an empty system clipboard.
  void fresh_document() {
    app = std::make_unique<AppState>();
    open_test_gpu_document(*app, instance_, adapter_, device_, queue_, kPasteW, kPasteH);
    const std::size_t at = document::insert_new_raster_layer(doc(), 1);
    document::select_single_layer(doc(), at);
    system = std::make_shared<testing::FakeSystemClipboard>();
    app->clipboard.system = system;
  }
  void TearDown() override {
    app.reset();
    GpuTest::TearDown();
  }
  document::Document& doc() { return *app->documents.document; }
  Texel texel(std::size_t layer, std::uint32_t x, std::uint32_t y) {
    const std::vector<std::uint8_t> bytes = test_layer_bytes(*app, layer);
    const std::size_t i = (std::size_t{y} * kPasteW + x) * 4;
    return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
  }
  // A w x h opaque pattern with a transparent pixel at (1, 0).
  static std::vector<std::uint8_t> pattern(std::uint64_t w, std::uint64_t h, std::uint8_t tint) {
    std::vector<std::uint8_t> img(w * h * 4);
    for (std::uint64_t i = 0; i < w * h; ++i) {
      img[i * 4] = static_cast<std::uint8_t>(i * 7);
      img[i * 4 + 1] = tint;
      img[i * 4 + 2] = static_cast<std::uint8_t>(i / w * 20);
      img[i * 4 + 3] = i == 1 ? 0 : 255;
    }
    return img;
  }

  std::unique_ptr<AppState> app;
  std::shared_ptr<testing::FakeSystemClipboard> system;
};

TEST_F(ClipboardPasteTest, PixelsLandWhereTheyWereCopiedOrCentredAsOneUndoStep) {
  struct Case {
    const char* name;
    std::uint64_t x, y;            // the clipboard's position
    std::uint32_t at_x, at_y;      // where it lands
  };
  for (const Case& c : {Case{"fits", 100, 50, 100, 50}, Case{"no longer fits", 295, 50, 145, 95}}) {
    SCOPED_TRACE(c.name);
    // Something under the transparent pixel that must survive.
    std::vector<std::uint8_t> under(std::size_t{kPasteW} * kPasteH * 4, 0);
    const std::size_t keep = (std::size_t{c.at_y} * kPasteW + c.at_x + 1) * 4;
    under[keep] = under[keep + 3] = 255;
    ASSERT_TRUE(replace_layer_pixels_from_render(*app, default_layer_change_services(), doc().layers[1].id, under).ok());
    const std::vector<std::uint8_t> before = test_layer_bytes(*app, 1);
    const std::size_t undo_steps = app->documents.history.undo.size();

    const std::vector<std::uint8_t> img = pattern(10, 10, 90);
    app->clipboard.pixel_clipboard = PixelClipboard{img, {}, 10, 10, c.x, c.y};
    paste_onto_active_layer(*app);

    EXPECT_EQ(doc().layers.size(), 2u);
    EXPECT_EQ(app->documents.history.undo.size(), undo_steps + 1);
    for (std::uint32_t y = 0; y < 10; ++y) {
      for (std::uint32_t x = 0; x < 10; ++x) {
        const std::uint8_t* p = &img[(y * 10 + x) * 4];
        const Texel want = p[3] ? Texel{p[0], p[1], p[2], 255} : Texel{255, 0, 0, 255};
        ASSERT_EQ(texel(1, c.at_x + x, c.at_y + y), want) << x << "," << y;
      }
    }
    EXPECT_EQ(texel(1, c.at_x - 1, c.at_y), (Texel{0, 0, 0, 0}));
    step_test_history(*app, true);
    EXPECT_TRUE(test_layer_bytes(*app, 1) == before);
  }
}

TEST_F(ClipboardPasteTest, LayersThatCannotTakePixelsGetANewLayer) {
  struct Case {
    const char* name;
    std::function<void(document::Document&)> arrange;
  };
  const Case cases[] = {
      {"paper active", [](document::Document& d) { document::select_single_layer(d, 0); }},
      {"text layer active", [](document::Document& d) { d.layers[1].text = document::TextSettings{}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_document();
    c.arrange(doc());
    const std::size_t active = doc().active_layer, count = doc().layers.size();
    app->clipboard.pixel_clipboard = PixelClipboard{pattern(4, 3, 40), {}, 4, 3, 7, 8};
    paste_onto_active_layer(*app);
    ASSERT_EQ(doc().layers.size(), count + 1);
    EXPECT_EQ(doc().active_layer, active + 1);
    EXPECT_EQ(doc().layers[active + 1].name, "Pasted");
    EXPECT_EQ(texel(active + 1, 7, 8), (Texel{0, 40, 0, 255}));
    ASSERT_EQ(app->documents.history.undo.size(), 1u);
    step_test_history(*app, true);
    EXPECT_EQ(doc().layers.size(), count);
    EXPECT_EQ(doc().active_layer, active);
  }
}

TEST_F(ClipboardPasteTest, SeveralCopiedLayersReturnAsNamedLayersInOneStep) {
  PixelClipboard clip{pattern(4, 4, 1), {}, 4, 4, 10, 10};
  for (std::uint8_t k = 1; k <= 3; ++k) clip.layers.push_back({"Source " + std::to_string(k), pattern(4, 4, k)});
  app->clipboard.pixel_clipboard = clip;
  paste_onto_active_layer(*app);
  ASSERT_EQ(doc().layers.size(), 5u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(doc().layers[2 + k].name, "Source " + std::to_string(k + 1));
    EXPECT_EQ(texel(2 + k, 10, 10), (Texel{0, static_cast<std::uint8_t>(k + 1), 0, 255}));
  }
  EXPECT_EQ(doc().active_layer, 4u);
  ASSERT_TRUE(app->timed_notice);
  EXPECT_EQ(app->timed_notice->title, "Pasted 3 layers");
  ASSERT_EQ(app->documents.history.undo.size(), 1u);
  step_test_history(*app, true);
  EXPECT_EQ(doc().layers.size(), 2u);
  EXPECT_EQ(doc().active_layer, 1u);
}

TEST_F(ClipboardPasteTest, ForeignImageLargerThanTheCanvasIsCutAtItsEdges) {
  const std::vector<std::uint8_t> img = pattern(400, 250, 33);
  system->held = platform::ClipboardImage{400, 250, img, false};
  paste_as_new_layer(*app);
  ASSERT_EQ(doc().layers.size(), 3u);
  EXPECT_EQ(doc().layers[2].name, "Pasted");
  EXPECT_EQ(texel(2, 0, 0), (Texel{img[0], 33, img[2], 255}));
  const std::size_t last = (std::size_t{199} * 400 + 299) * 4;
  EXPECT_EQ(texel(2, 299, 199), (Texel{img[last], 33, img[last + 2], 255}));
}

TEST_F(ClipboardPasteTest, LockedLayerOrEmptyClipboardChangesNothing) {
  paste_onto_active_layer(*app);  // nothing copied, nothing on the system clipboard
  doc().layers[1].locked = true;
  app->clipboard.pixel_clipboard = PixelClipboard{pattern(4, 3, 40), {}, 4, 3, 7, 8};
  paste_onto_active_layer(*app);
  EXPECT_EQ(doc().layers.size(), 2u);
  EXPECT_TRUE(app->documents.history.undo.empty());
  EXPECT_EQ(texel(1, 7, 8), (Texel{0, 0, 0, 0}));
}

}  // namespace
}  // namespace tamsel::app
