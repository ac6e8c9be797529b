#include "gpu/startup_choices.h"

#include <gtest/gtest.h>

namespace tamsel::gpu {
namespace {

TEST(StartupChoices, CachePageBudgetFromItsText) {
  struct Case {
    std::optional<std::string_view> text;
    std::uint64_t pages;
  };
  const Case cases[] = {
      {std::nullopt, 32},
      {"", 32},
      {"abc", 32},
      {"-5", 32},
      {" 40", 32},
      {"40 ", 32},
      {"+", 32},
      {"18446744073709551616", 32},  // one above the 64-bit range
      {"\xFF", 32},                  // not UTF-8
      {"0", 8},
      {"3", 8},
      {"8", 8},
      {"+40", 40},
      {"100000", 100000},
      {"18446744073709551615", 18446744073709551615ull},
  };
  for (const auto& c : cases) EXPECT_EQ(cache_page_budget(c.text), c.pages) << (c.text ? *c.text : "(unset)");
}

TEST(StartupChoices, PresentModeIsNoVsyncOnlyForTheExactWord) {
  EXPECT_EQ(present_mode_from("novsync"), PresentMode::auto_no_vsync);
  for (std::optional<std::string_view> other :
       {std::optional<std::string_view>{}, std::optional<std::string_view>{"NoVsync"},
        std::optional<std::string_view>{" novsync"}, std::optional<std::string_view>{"1"},
        std::optional<std::string_view>{"novsync\xFF"}}) {
    EXPECT_EQ(present_mode_from(other), PresentMode::fifo);
  }
}

TEST(StartupChoices, SurfaceConfigurationPrefersTheFirstSrgbFormat) {
  SurfaceCapabilities caps;
  caps.formats = {TextureFormat::bgra8_unorm, TextureFormat::rgba8_unorm_srgb, TextureFormat::bgra8_unorm_srgb};
  caps.alpha_modes = {CompositeAlphaMode::inherit, CompositeAlphaMode::opaque};
  auto config = choose_surface_configuration(caps, 0, 0, PresentMode::fifo);
  EXPECT_EQ(config.format, TextureFormat::rgba8_unorm_srgb);
  EXPECT_EQ(config.alpha_mode, CompositeAlphaMode::inherit);
  EXPECT_EQ(config.width, 1u);  // a minimised window still gets 1 by 1
  EXPECT_EQ(config.height, 1u);
  EXPECT_EQ(config.desired_maximum_frame_latency, 2u);
  EXPECT_EQ(config.usage, TextureUsage::render_attachment);
  caps.formats = {TextureFormat::bgra8_unorm, TextureFormat::rgba8_unorm};
  EXPECT_EQ(choose_surface_configuration(caps, 800, 600, PresentMode::auto_no_vsync).format, TextureFormat::bgra8_unorm);
}

}  // namespace
}  // namespace tamsel::gpu
