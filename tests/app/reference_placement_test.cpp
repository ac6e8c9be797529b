#include "app/reference_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tamsel::app {
namespace {

using Position = std::array<std::int32_t, 2>;
using Size = std::array<std::uint32_t, 2>;

// Two monitors side by side; the right one's task bar takes 40 pixels at its bottom.
const std::vector<MonitorArea> kPlacementMonitors = {
    {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
    {{1920, 0, 1280, 1024}, {1920, 0, 1280, 984}},
};
const ScreenRect kPlacementPrimary{0, 0, 1920, 1040};

ReferencePlacement open_saved(settings::ReferencePopoutGeometry saved,
                              std::span<const MonitorArea> monitors = kPlacementMonitors) {
  return place_reference_window({0, 0, 0}, {0, 0}, 1.0f, saved, monitors, kPlacementPrimary);
}

TEST(ReferencePlacement, DragOutPlacesTheWindowUnderThePointer) {
  // GUI point (100, 50) at 1.5 pixels per point over a client area at (200, 100).
  const ReferencePlacement p = place_reference_window({1, 100.0f, 50.0f}, {200, 100}, 1.5f, std::nullopt,
                                                      kPlacementMonitors, kPlacementPrimary);
  EXPECT_EQ(p.position, (Position{290, 155}));
  EXPECT_FALSE(p.outer_size.has_value());  // the default size

  const ReferencePlacement sized = place_reference_window(
      {1, 0.0f, 0.0f}, {0, 0}, 1.0f, settings::ReferencePopoutGeometry{5, 5, 0, 300}, {}, std::nullopt);
  EXPECT_EQ(sized.outer_size, (Size{1, 300}));

  // NaN gives 0; far positions saturate.
  const ReferencePlacement odd = place_reference_window({1, std::nanf(""), 1e30f}, {0, 0}, 1.0f, std::nullopt,
                                                        {}, std::nullopt);
  EXPECT_EQ(odd.position, (Position{0, std::numeric_limits<std::int32_t>::max()}));
}

TEST(ReferencePlacement, SavedPlacementStaysOnItsMonitorsWorkArea) {
  // Fits: kept as saved.
  ReferencePlacement p = open_saved({2000, 100, 600, 500});
  EXPECT_EQ(p.position, (Position{2000, 100}));
  EXPECT_EQ(p.outer_size, (Size{600, 500}));
  // Larger than the right monitor's work area and hanging off it: shrunk and moved inside.
  p = open_saved({2000, 100, 1500, 1200});
  EXPECT_EQ(p.outer_size, (Size{1280, 984}));
  EXPECT_EQ(p.position, (Position{1920, 0}));
  // Partly past the bottom of the work area: moved up.
  p = open_saved({100, 900, 400, 300});
  EXPECT_EQ(p.position, (Position{100, 740}));
}

TEST(ReferencePlacement, SavedPlacementOffEveryMonitorIsCentredOnThePrimary) {
  const ReferencePlacement p = open_saved({5000, 5000, 1600, 1200});
  EXPECT_EQ(p.outer_size, (Size{900, 700}));
  EXPECT_EQ(p.position, (Position{510, 170}));
  // A monitor of zero size never holds the centre.
  const std::vector<MonitorArea> empty_monitor = {{{0, 0, 0, 0}, {0, 0, 0, 0}}};
  EXPECT_EQ(open_saved({0, 0, 10, 10}, empty_monitor).outer_size, (Size{900, 700}));
  // A small primary work area limits the size.
  const ReferencePlacement small =
      place_reference_window({0, 0, 0}, {0, 0}, 1.0f, settings::ReferencePopoutGeometry{-9000, 0, 10, 10}, {},
                             ScreenRect{100, 50, 801, 600});
  EXPECT_EQ(small.outer_size, (Size{801, 600}));
  EXPECT_EQ(small.position, (Position{100, 50}));
}

TEST(ReferencePlacement, OnlyOpenRequestsComputeAPlacement) {
  EXPECT_FALSE(place_reference_window({0, 0, 0}, {0, 0}, 1.0f, std::nullopt, kPlacementMonitors, kPlacementPrimary)
                   .position.has_value());
  for (const std::uint32_t tag : {2u, 3u, 99u}) {
    const ReferencePlacement p = place_reference_window(
        {tag, 10, 10}, {0, 0}, 1.0f, settings::ReferencePopoutGeometry{0, 0, 100, 100}, kPlacementMonitors,
        kPlacementPrimary);
    EXPECT_FALSE(p.position.has_value()) << tag;
    EXPECT_FALSE(p.outer_size.has_value()) << tag;
  }
  EXPECT_EQ(reference_request_kind(2), ReferenceRequestKind::bring_to_front);
  EXPECT_EQ(reference_request_kind(7), ReferenceRequestKind::close);
}

TEST(ReferencePlacement, InnerSizeLeavesRoomForTheFrame) {
  EXPECT_EQ(reference_inner_size_for_outer({900, 700}, {800, 600}, {810, 640}), (Size{890, 660}));
  // A frame wider than the wanted size, or an outer size below the inner one.
  EXPECT_EQ(reference_inner_size_for_outer({5, 5}, {800, 600}, {810, 640}), (Size{1, 1}));
  EXPECT_EQ(reference_inner_size_for_outer({300, 200}, {800, 600}, {700, 500}), (Size{300, 200}));
}

TEST(ReferencePlacement, SurfaceTakesTheFirstSrgbFormatAndNamesWhatIsMissing) {
  gpu::SurfaceCapabilities caps;
  caps.formats = {gpu::TextureFormat::bgra8_unorm, gpu::TextureFormat::rgba8_unorm};
  caps.alpha_modes = {gpu::CompositeAlphaMode::opaque, gpu::CompositeAlphaMode::pre_multiplied};
  Result<ReferenceSurfaceChoice> plain = choose_reference_surface(caps);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->format, gpu::TextureFormat::bgra8_unorm);
  EXPECT_EQ(plain->alpha_mode, gpu::CompositeAlphaMode::opaque);
  caps.formats.push_back(gpu::TextureFormat::bgra8_unorm_srgb);
  EXPECT_EQ(choose_reference_surface(caps)->format, gpu::TextureFormat::bgra8_unorm_srgb);

  caps.alpha_modes.clear();
  Result<ReferenceSurfaceChoice> no_alpha = choose_reference_surface(caps);
  ASSERT_FALSE(no_alpha.ok());
  EXPECT_EQ(reference_unavailable_body(no_alpha.error().message),
            "Your references are still in the Reference panel.\n\nThe graphics adapter did not report a usable "
            "Reference window configuration. Keep using the Reference panel.");
  caps.formats.clear();
  Result<ReferenceSurfaceChoice> no_format = choose_reference_surface(caps);
  ASSERT_FALSE(no_format.ok());
  EXPECT_EQ(no_format.error().message,
            "The graphics adapter cannot display a Reference window on this screen. Keep using the Reference panel "
            "or try another display.");
}

}  // namespace
}  // namespace tamsel::app
