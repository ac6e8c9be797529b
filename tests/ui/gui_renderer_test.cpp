#include <gtest/gtest.h>

#include <cmath>

#include "gpu/gpu_test_support.h"
#include "png_support.h"
#include "support/temp_dir.h"
#include "ui/gui_renderer.h"
#include "ui/ui.h"

namespace tamsel::ui {
namespace {

constexpr std::uint32_t kSide = 256;
const gpu::Color kClear{0.0, 0.0, 0.0, 1.0};

class GuiRendererTest : public gpu::testing::GpuTest {
 protected:
  // Runs one UI pass of `build` and renders it on a kSide x kSide target.
  testing::RgbaImage render(Context& ctx, const std::function<void(Ui&)>& build,
                            gpu::TextureFormat format = gpu::TextureFormat::rgba8_unorm) {
    RawInput raw;
    raw.screen_size = {static_cast<float>(kSide), static_cast<float>(kSide)};
    FrameOutput out = ctx.run(raw, [&](Context& c) { c.background(build); });
    // A frame whose font atlas changed asks for another: run it like the frame loop would.
    if (out.repaint_after_seconds && *out.repaint_after_seconds == 0.0) {
      TexturesDelta first = std::move(out.textures);
      out = ctx.run(raw, [&](Context& c) { c.background(build); });
      first.set.insert(first.set.end(), out.textures.set.begin(), out.textures.set.end());
      out.textures = std::move(first);
    }
    if (!renderer_ || format != format_) {
      renderer_ = std::make_unique<GuiRenderer>(device_, format);
      renderer_->update_textures(ctx.all_textures());
    }
    format_ = format;
    EXPECT_TRUE(renderer_->is_valid());
    renderer_->update_textures(out.textures);
    renderer_->prepare(out.draw);
    gpu::TextureDescriptor td;
    td.label = "gui target";
    td.size = {kSide, kSide, 1};
    td.format = format;
    td.usage = gpu::TextureUsage::render_attachment | gpu::TextureUsage::copy_src;
    gpu::Texture target = device_.create_texture(td);
    gpu::CommandEncoder enc = device_.create_command_encoder("gui");
    gpu::RenderPassEncoder pass = enc.begin_render_pass({"gui", {{target.create_view(), gpu::LoadOp::clear,
                                                                   gpu::StoreOp::store, kClear}}});
    renderer_->record(pass, kSide, kSide);
    pass.end();
    queue_.submit({enc.finish()});
    testing::RgbaImage img{kSide, kSide, read_texture(target, 0, {kSide, kSide, 1})};
    return img;
  }

  static const std::uint8_t* at(const testing::RgbaImage& img, std::uint32_t x, std::uint32_t y) {
    return &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
  }
  // Pixels in `r` that differ from the clear colour.
  static int ink(const testing::RgbaImage& img, Rect r) {
    int n = 0;
    for (auto y = static_cast<std::uint32_t>(r.min.y); y < static_cast<std::uint32_t>(r.max.y) && y < img.height; ++y) {
      for (auto x = static_cast<std::uint32_t>(r.min.x); x < static_cast<std::uint32_t>(r.max.x) && x < img.width; ++x) {
        const auto* p = at(img, x, y);
        n += (p[0] + p[1] + p[2]) > 60;
      }
    }
    return n;
  }

  std::unique_ptr<GuiRenderer> renderer_;
  gpu::TextureFormat format_ = gpu::TextureFormat::rgba8_unorm;
};

TEST_F(GuiRendererTest, FilledRectanglesKeepTheirColourAndBlendAsStraightAlphaSrgb) {
  Context ctx;
  auto build = [](Ui& ui) {
    Painter p = ui.painter();
    p.rect_filled({{10, 10}, {60, 40}}, CornerRadius::same(0), Color32::from_rgb(200, 100, 50));
    p.rect_filled({{70, 10}, {120, 40}}, CornerRadius::same(4), Color32::from_rgba_unmultiplied(255, 0, 0, 128));
    p.with_clip_rect({{0, 50}, {30, 100}}).rect_filled({{10, 50}, {60, 90}}, {}, Color32::white());
  };
  for (auto format : {gpu::TextureFormat::rgba8_unorm, gpu::TextureFormat::rgba8_unorm_srgb}) {
    const auto img = render(ctx, build, format);
    const auto* solid = at(img, 30, 25);
    EXPECT_NEAR(solid[0], 200, 1) << gpu::format_name(format);
    EXPECT_NEAR(solid[1], 100, 1);
    EXPECT_NEAR(solid[2], 50, 1);
    EXPECT_EQ(solid[3], 255);
    const auto* clipped_in = at(img, 20, 70);
    const auto* clipped_out = at(img, 40, 70);
    EXPECT_EQ(clipped_in[0], 255);
    EXPECT_EQ(clipped_out[0], 0) << "the clip rectangle holds";
    if (format == gpu::TextureFormat::rgba8_unorm) {
      // Half-transparent red over black, blended on the encoded values as ImGui expects.
      const auto* half = at(img, 95, 25);
      EXPECT_NEAR(half[0], 128, 2);
      EXPECT_EQ(half[1], 0);
    }
  }
}

TEST_F(GuiRendererTest, StoreTexturesAndLargeMeshesSplitBySixteenBitIndicesAreDrawn) {
  Context ctx;
  TextureHandle tex = ctx.textures().load(
      "quads", ColorImage{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}},
      {TextureFilter::nearest, TextureFilter::nearest});
  auto build = [&](Ui& ui) {
    Painter p = ui.painter();
    p.image(tex.id(), {{100, 100}, {140, 140}});
    // Enough circles for well over 65,536 vertices in one list: ImGui splits
    // the list with vertex offsets, and the last circle must still appear.
    for (int i = 0; i < 1500; ++i) p.circle_filled({20.0f, 200.0f}, 3.0f + static_cast<float>(i % 5), {1, 1, 1, 255});
    p.circle_filled({220.0f, 220.0f}, 10.0f, Color32::from_rgb(0, 255, 0));
  };
  const auto img = render(ctx, build);
  const std::uint8_t expect[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  const std::uint32_t probes[4][2] = {{110, 110}, {130, 110}, {110, 130}, {130, 130}};
  for (int q = 0; q < 4; ++q) {
    const auto* px = at(img, probes[q][0], probes[q][1]);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(px[c], expect[q][c]) << "quadrant " << q;
  }
  EXPECT_EQ(at(img, 220, 220)[1], 255) << "the draw after the vertex-offset split";
}

TEST_F(GuiRendererTest, LatinAndJapaneseTextDrawGlyphsNotBoxes) {
  Context ctx;
  ctx.set_fonts(install_ui_fonts());
  const std::string japanese = "日本語の筆圧";
  const std::string unknown = "\U0010FFFD\U0010FFFD\U0010FFFD\U0010FFFD\U0010FFFD\U0010FFFD";
  Rect latin_rect, ja_rect, box_rect;
  const FontId big = FontId::proportional(24.0f);
  auto build = [&](Ui& ui) {
    latin_rect = ui.label(RichText("Tamsel").with_font(big)).rect;
    ja_rect = ui.label(RichText(japanese).with_font(big)).rect;
    box_rect = ui.label(RichText(unknown).with_font(big)).rect;
  };
  const auto img = render(ctx, build);
  tamsel::testing::TempDir dir;
  const std::string path = (dir / "japanese.png").string();
  ASSERT_TRUE(testing::write_png_file(path, img));
  const auto back = testing::read_png_file(path);
  ASSERT_EQ(back.width, kSide);
  ASSERT_EQ(back.pixels, img.pixels);

  EXPECT_GT(ink(back, latin_rect), 40) << "Latin text draws";
  const int ja_ink = ink(back, ja_rect);
  EXPECT_GT(ja_ink, 200) << "Japanese glyphs draw";
  // Each CJK glyph differs from the fallback drawn for a character no font has.
  const float cell = ja_rect.width() / 6.0f;
  const float box_cell = box_rect.width() / 6.0f;
  ASSERT_GT(cell, 10.0f);
  std::vector<int> inks;
  for (int i = 0; i < 6; ++i) {
    const Rect glyph{{ja_rect.min.x + cell * static_cast<float>(i), ja_rect.min.y},
                     {ja_rect.min.x + cell * static_cast<float>(i + 1), ja_rect.max.y}};
    inks.push_back(ink(back, glyph));
    EXPECT_GT(inks.back(), 10) << "glyph " << i;
  }
  const Rect first_box{box_rect.min, {box_rect.min.x + box_cell, box_rect.max.y}};
  const int box_ink = ink(back, first_box);
  int differing = 0;
  for (int v : inks) differing += std::abs(v - box_ink) > 3;
  EXPECT_GE(differing, 5) << "the glyphs are not one repeated box";
  EXPECT_NE(std::set<int>(inks.begin(), inks.end()).size(), 1u);
}

}  // namespace
}  // namespace tamsel::ui
