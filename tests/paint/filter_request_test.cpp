// Filter requests: the defaults each menu entry opens with, which parameters
// count as the identity (nothing applied, no undo step, not remembered), and
// the dialog's flat form, which must survive a round trip and must not let a
// bad number (NaN, a huge radius) into a request.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "paint/filter_request.h"

namespace tamsel::paint {
namespace {

FilterRequest request_of(std::uint8_t kind, FilterParams params) {
  FilterRequest r = *default_filter_request(kind);
  r.params = std::move(params);
  return r;
}

TEST(FilterRequestTest, EveryKindHasDefaultsThatSurviveTheDialogsFlatForm) {
  for (int kind = 0; kind < 256; ++kind) {
    const auto k = static_cast<std::uint8_t>(kind);
    const std::optional<FilterRequest> d = default_filter_request(k);
    ASSERT_EQ(d.has_value(), kind <= 21 && kind != 6) << kind;
    if (!d) {
      EXPECT_FALSE(filter_request_from_values(k, {}).has_value()) << kind;
      continue;
    }
    EXPECT_EQ(d->kind, k);
    const std::vector<double> values = filter_request_values(*d);
    EXPECT_EQ(filter_request_from_values(k, values), d) << kind;
    // A dialog that sends fewer numbers than the kind has keeps the defaults.
    EXPECT_EQ(filter_request_from_values(k, {}), d) << kind;
  }
}

TEST(FilterRequestTest, IdentityRulesFollowEachKindsParameters) {
  document::CurvesParams bent;
  bent.channels[0].points[1] = {1.0f, 0.5f};
  LevelsSettings levels_red;
  levels_red.channels = std::array<LevelsChannel, 3>{};
  LevelsSettings levels_gamma = levels_red;
  (*levels_gamma.channels)[2].gamma = 1.2f;
  document::ColorBalanceParams balance;
  balance.highlights[1] = 0.1f;
  struct Case {
    const char* what;
    FilterRequest request;
    bool identity;
  };
  const Case cases[] = {
      {"curves shown as blue, all straight", *default_filter_request(kFilterCurvesBlue), true},
      {"curves with a bent composite", request_of(kFilterCurvesBlue, bent), false},
      {"levels with identity channel curves", request_of(kFilterLevels, levels_red), true},
      {"levels with a blue gamma", request_of(kFilterLevels, levels_gamma), false},
      {"hue / saturation zero", *default_filter_request(kFilterHueSaturation), true},
      {"color balance zero", *default_filter_request(kFilterColorBalance), true},
      {"color balance shifted", request_of(kFilterColorBalance, balance), false},
      {"gradient map never", *default_filter_request(kFilterGradientMap), false},
      {"gaussian 0.4", request_of(kFilterGaussianBlur, GaussianBlurFilter{0.4f}), true},
      {"gaussian 0.5", request_of(kFilterGaussianBlur, GaussianBlurFilter{0.5f}), false},
      {"sharpen amount 0", request_of(kFilterSharpen, SharpenFilter{0.0f, 2.0f, 0}), true},
      {"invert never", *default_filter_request(kFilterInvert), false},
      {"posterize 256", request_of(kFilterPosterize, PosterizeFilter{256}), true},
      {"posterize 255", request_of(kFilterPosterize, PosterizeFilter{255}), false},
      {"threshold never", *default_filter_request(kFilterThreshold), false},
      {"brightness / contrast zero", *default_filter_request(kFilterBrightnessContrast), true},
      {"halftone never", *default_filter_request(kFilterHalftone), false},
      {"color to alpha never", *default_filter_request(kFilterColorToAlpha), false},
      {"median radius 0", request_of(kFilterMedian, MedianFilter{0, 50}), true},
      {"lens blur radius 0", request_of(kFilterLensBlur, LensBlurFilter{0}), true},
      {"motion blur length 1", request_of(kFilterMotionBlur, MotionBlurFilter{0, 1}), true},
      {"motion blur length 2", request_of(kFilterMotionBlur, MotionBlurFilter{0, 2}), false},
      {"emboss amount 0", request_of(kFilterEmboss, EmbossFilter{135, 0}), true},
      {"edge detect never", *default_filter_request(kFilterEdgeDetect), false},
  };
  for (const Case& c : cases) EXPECT_EQ(filter_request_is_identity(c.request), c.identity) << c.what;
}

TEST(FilterRequestTest, FlatFormKeepsDefaultsForBadNumbersAndClampsIntegers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const auto median = filter_request_from_values(kFilterMedian, std::vector<double>{1e12, nan});
  EXPECT_EQ(std::get<MedianFilter>(median->params), (MedianFilter{4294967295u, 50}));
  const auto lens = filter_request_from_values(kFilterLensBlur, std::vector<double>{-5});
  EXPECT_EQ(std::get<LensBlurFilter>(lens->params).radius, 0u);
  const auto blur = filter_request_from_values(kFilterGaussianBlur, std::vector<double>{inf});
  EXPECT_EQ(std::get<GaussianBlurFilter>(blur->params).radius, 4.0f);
  const auto c2a = filter_request_from_values(kFilterColorToAlpha, std::vector<double>{0.2, 0.8, 300, -1, 12.7});
  EXPECT_EQ(std::get<ColorToAlphaFilter>(c2a->params).color, (std::array<std::uint8_t, 3>{255, 0, 12}));

  // A curve whose points arrive out of order or out of range is repaired, so
  // the tables built from it stay well defined.
  std::vector<double> curves = filter_request_values(*default_filter_request(kFilterCurves));
  curves[0] = 1.0, curves[1] = 1.0, curves[2] = -3.0, curves[3] = nan;
  const auto repaired = filter_request_from_values(kFilterCurves, curves);
  const document::CurveChannel& c = std::get<document::CurvesParams>(repaired->params).channels[0];
  EXPECT_EQ(c.count, 2);
  EXPECT_LE(c.points[0].x, c.points[1].x);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(c.points[i].x >= 0 && c.points[i].x <= 1 && std::isfinite(c.points[i].y));

  // A gradient map's stop count stays within 2..8.
  std::vector<double> map = filter_request_values(*default_filter_request(kFilterGradientMap));
  map[32] = 40;
  EXPECT_EQ(std::get<document::GradientMapStops>(filter_request_from_values(kFilterGradientMap, map)->params).count, 8);
}

}  // namespace
}  // namespace tamsel::paint
