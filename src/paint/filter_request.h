#pragma once
// The request of one filter run: its kind (the Image > Adjustments and Filter
// menu entries) and that kind's parameters, with the defaults a menu entry
// fills in, the identity rule (parameters that change nothing), and the flat
// form the filter dialog queues in its commands.
//
// Threads: pure; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "document/adjustment_params.h"
#include "document/gradient.h"
#include "paint/pixel_levels.h"

namespace tamsel::paint {

// Kinds 0..3 all mean Curves (the curve the dialog shows); 6 is unused.
inline constexpr std::uint8_t kFilterCurves = 0;
inline constexpr std::uint8_t kFilterCurvesBlue = 3;
inline constexpr std::uint8_t kFilterHueSaturation = 4;
inline constexpr std::uint8_t kFilterLevels = 5;
inline constexpr std::uint8_t kFilterColorBalance = 7;
inline constexpr std::uint8_t kFilterGradientMap = 8;
inline constexpr std::uint8_t kFilterGaussianBlur = 9;
inline constexpr std::uint8_t kFilterSharpen = 10;
inline constexpr std::uint8_t kFilterInvert = 11;
inline constexpr std::uint8_t kFilterPosterize = 12;
inline constexpr std::uint8_t kFilterThreshold = 13;
inline constexpr std::uint8_t kFilterBrightnessContrast = 14;
inline constexpr std::uint8_t kFilterHalftone = 15;
inline constexpr std::uint8_t kFilterColorToAlpha = 16;
inline constexpr std::uint8_t kFilterMedian = 17;
inline constexpr std::uint8_t kFilterLensBlur = 18;
inline constexpr std::uint8_t kFilterMotionBlur = 19;
inline constexpr std::uint8_t kFilterEmboss = 20;
inline constexpr std::uint8_t kFilterEdgeDetect = 21;
// Marks an empty request slot (no dialog open, no last filter).
inline constexpr std::uint8_t kNoFilter = 255;

struct HueSaturationFilter {
  float hue = 0, saturation = 0, lightness = 0;
  friend bool operator==(const HueSaturationFilter&, const HueSaturationFilter&) = default;
};
struct GaussianBlurFilter {
  float radius = 4;  // canvas pixels; below 0.5 changes nothing
  friend bool operator==(const GaussianBlurFilter&, const GaussianBlurFilter&) = default;
};
struct SharpenFilter {
  float amount = 1, radius = 2;
  std::uint16_t threshold = 0;  // levels; 0 sharpens every pixel
  friend bool operator==(const SharpenFilter&, const SharpenFilter&) = default;
};
struct InvertFilter {
  friend bool operator==(const InvertFilter&, const InvertFilter&) = default;
};
struct PosterizeFilter {
  std::uint32_t tones = 6;  // per channel; more than 255 changes nothing
  friend bool operator==(const PosterizeFilter&, const PosterizeFilter&) = default;
};
struct ThresholdFilter {
  float level = 0.5f;
  friend bool operator==(const ThresholdFilter&, const ThresholdFilter&) = default;
};
struct BrightnessContrastFilter {
  float brightness = 0, contrast = 0;  // each -1..1
  friend bool operator==(const BrightnessContrastFilter&, const BrightnessContrastFilter&) = default;
};
struct HalftoneFilter {
  float frequency = 85;  // lines per inch
  float angle = 45;      // degrees
  float factor = 1;
  std::uint8_t option = 0;
  friend bool operator==(const HalftoneFilter&, const HalftoneFilter&) = default;
};
struct ColorToAlphaFilter {
  float low = 0, high = 1;
  std::array<std::uint8_t, 3> color{255, 255, 255};
  friend bool operator==(const ColorToAlphaFilter&, const ColorToAlphaFilter&) = default;
};
struct MedianFilter {
  std::uint32_t radius = 3;
  float rank = 50;  // 0..100; 50 is the median
  friend bool operator==(const MedianFilter&, const MedianFilter&) = default;
};
struct LensBlurFilter {
  std::uint32_t radius = 8;
  friend bool operator==(const LensBlurFilter&, const LensBlurFilter&) = default;
};
struct MotionBlurFilter {
  float angle = 0;
  std::uint32_t length = 20;
  friend bool operator==(const MotionBlurFilter&, const MotionBlurFilter&) = default;
};
struct EmbossFilter {
  float angle = 135, amount = 1;
  friend bool operator==(const EmbossFilter&, const EmbossFilter&) = default;
};
struct EdgeDetectFilter {
  std::uint8_t invert = 0;
  friend bool operator==(const EdgeDetectFilter&, const EdgeDetectFilter&) = default;
};

using FilterParams =
    std::variant<document::CurvesParams, HueSaturationFilter, LevelsSettings, document::ColorBalanceParams,
                 document::GradientMapStops, GaussianBlurFilter, SharpenFilter, InvertFilter, PosterizeFilter,
                 ThresholdFilter, BrightnessContrastFilter, HalftoneFilter, ColorToAlphaFilter, MedianFilter,
                 LensBlurFilter, MotionBlurFilter, EmbossFilter, EdgeDetectFilter>;

// A kind and the parameters of that kind (the two always agree when the
// request comes from the functions below).
struct FilterRequest {
  std::uint8_t kind = kNoFilter;
  FilterParams params;
};
bool operator==(const FilterRequest& a, const FilterRequest& b);

bool is_filter_kind(std::uint8_t kind);

// The request a menu entry opens its dialog with; none for an unknown kind.
std::optional<FilterRequest> default_filter_request(std::uint8_t kind);

// True when the parameters change nothing: the request is not applied, makes
// no undo entry and is not remembered as the last filter.
bool filter_request_is_identity(const FilterRequest& request);

// The dialog's flat form: every parameter in field order as a number.
// Curves: per curve (composite, red, green, blue) 16 (x, y) pairs then the
// point count. Levels: the presence flag, red, green and blue (five values
// each: input black, input white, gamma, output black, output white), then
// the master curve. Color Balance: shadows, midtones, highlights (three
// shifts each), then the preserve-luminosity flag. Gradient Map: 8 stops of
// (position, red, green, blue), the stop count, the reverse flag.
std::vector<double> filter_request_values(const FilterRequest& request);

// The request from the dialog's flat form. Missing values and values that are
// not finite keep the kind's defaults; integers are clamped to their field's
// range and curves and gradient stops are repaired (sorted, within 0..1).
// None for an unknown kind.
std::optional<FilterRequest> filter_request_from_values(std::uint8_t kind, std::span<const double> values);

}  // namespace tamsel::paint
