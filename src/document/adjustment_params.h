#pragma once
// The settings of an adjustment layer: 21 kinds selected by a 16-bit tag, each
// with its payload, defaults and the sanitiser that brings a value read from a
// document or restored from history back into the ranges the pixel code needs.
// Kinds 0..16 mirror the Photoshop adjustment blocks; 17..20 are live filters.
//
// Pure values; any thread.

#include <array>
#include <cstdint>
#include <span>
#include <variant>

#include "document/color_lookup.h"
#include "document/gradient.h"

namespace tamsel::document {

enum class AdjustmentKind : std::uint16_t {
  Levels = 0,
  Curves = 1,
  BrightnessContrast = 2,
  ColorBalance = 3,
  Posterize = 4,
  GradientMap = 5,
  Invert = 6,
  Threshold = 7,
  HueSaturation = 8,
  Exposure = 9,
  BlackWhite = 10,
  Vibrance = 11,
  ColorLookup = 12,
  ModernBrightnessContrast = 13,
  PhotoFilter = 14,
  SelectiveColor = 15,
  ChannelMixer = 16,
  GaussianBlur = 17,
  MotionBlur = 18,
  Sharpen = 19,
  Median = 20,
};
inline constexpr std::uint16_t kAdjustmentKindCount = 21;

struct LevelsParams {
  float input_black = 0, input_white = 1, gamma = 1, output_black = 0, output_white = 1;
  friend bool operator==(const LevelsParams&, const LevelsParams&) = default;
};

struct CurvePoint {
  float x = 0, y = 0;
  friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};
inline constexpr std::size_t kCurvePointSlots = 16;

// The first `count` points are used, sorted by x; unused slots are zero.
struct CurveChannel {
  std::array<CurvePoint, kCurvePointSlots> points{CurvePoint{0, 0}, CurvePoint{1, 1}};
  std::uint8_t count = 2;
  friend bool operator==(const CurveChannel&, const CurveChannel&) = default;
};

struct CurvesParams {
  std::array<CurveChannel, 4> channels{};  // master, red, green, blue
  friend bool operator==(const CurvesParams&, const CurvesParams&) = default;
};

struct BrightnessContrastParams {
  float brightness = 0, contrast = 0;  // effective -1..1
  friend bool operator==(const BrightnessContrastParams&, const BrightnessContrastParams&) = default;
};

// Each triple: cyan-red, magenta-green, yellow-blue. With preserve_luminosity
// the result keeps each pixel's HSL lightness (compiled as a colour lattice).
struct ColorBalanceParams {
  std::array<float, 3> shadows{}, midtones{}, highlights{};
  std::uint8_t preserve_luminosity = 0;
  friend bool operator==(const ColorBalanceParams&, const ColorBalanceParams&) = default;
};

struct PosterizeParams {
  std::uint32_t levels = 6;  // effective 2..256
  friend bool operator==(const PosterizeParams&, const PosterizeParams&) = default;
};

struct InvertParams {
  friend bool operator==(const InvertParams&, const InvertParams&) = default;
};

struct ThresholdParams {
  float level = 0.5f;
  friend bool operator==(const ThresholdParams&, const ThresholdParams&) = default;
};

struct HueSaturationParams {
  float hue = 0, saturation = 0, lightness = 0;
  friend bool operator==(const HueSaturationParams&, const HueSaturationParams&) = default;
};

struct ExposureParams {
  float exposure = 0, offset = 0, gamma = 1;
  friend bool operator==(const ExposureParams&, const ExposureParams&) = default;
};

struct BlackWhiteParams {
  std::array<double, 3> tint{225.00045776367188, 211.00067138671875, 179.00115966796875};
  std::int32_t reds = 40, yellows = 60, greens = 40, cyans = 60, blues = 20, magentas = 80;
  std::uint8_t use_tint = 0;
  friend bool operator==(const BlackWhiteParams&, const BlackWhiteParams&) = default;
};

struct VibranceParams {
  std::int32_t vibrance = 0, saturation = 0;
  friend bool operator==(const VibranceParams&, const VibranceParams&) = default;
};

struct ModernBrightnessContrastParams {
  std::int32_t brightness = 0;  // effective -150..150
  std::int32_t contrast = 0;    // effective -50..100
  friend bool operator==(const ModernBrightnessContrastParams&,
                         const ModernBrightnessContrastParams&) = default;
};

struct PhotoFilterParams {
  std::uint32_t density = 25;  // percent
  std::int16_t lab_l = 6706, lab_a = 3200, lab_b = 12000;  // hundredths
  std::uint8_t preserve_luminosity = 1;
  friend bool operator==(const PhotoFilterParams&, const PhotoFilterParams&) = default;
};

struct SelectiveColorRange {
  std::int16_t cyan = 0, magenta = 0, yellow = 0, black = 0;
  friend bool operator==(const SelectiveColorRange&, const SelectiveColorRange&) = default;
};
// Ranges: reds, yellows, greens, cyans, blues, magentas, whites, neutrals, blacks.
struct SelectiveColorParams {
  std::array<SelectiveColorRange, 9> ranges{};
  std::uint8_t method = 0;  // 0 relative, 1 absolute
  friend bool operator==(const SelectiveColorParams&, const SelectiveColorParams&) = default;
};

struct ChannelMixerRow {
  std::int16_t red = 0, green = 0, blue = 0, black = 0, constant = 0;
  friend bool operator==(const ChannelMixerRow&, const ChannelMixerRow&) = default;
};
struct ChannelMixerParams {
  std::array<ChannelMixerRow, 4> rows{ChannelMixerRow{100, 0, 0, 0, 0},
                                      ChannelMixerRow{0, 100, 0, 0, 0},
                                      ChannelMixerRow{0, 0, 100, 0, 0},
                                      ChannelMixerRow{0, 0, 0, 100, 0}};
  std::uint8_t monochrome = 0;
  friend bool operator==(const ChannelMixerParams&, const ChannelMixerParams&) = default;
};

struct GaussianBlurParams {
  float radius = 8;  // standard deviation in pixels, effective 0..85
  friend bool operator==(const GaussianBlurParams&, const GaussianBlurParams&) = default;
};

struct MotionBlurParams {
  float angle = 0;              // degrees
  std::uint32_t distance = 24;  // pixels, at most 128
  friend bool operator==(const MotionBlurParams&, const MotionBlurParams&) = default;
};

struct SharpenParams {
  float amount = 1;  // effective 0..4
  float radius = 2;  // effective 0.5..32
  std::uint8_t threshold = 0;
  std::uint8_t luminance_only = 0;
  friend bool operator==(const SharpenParams&, const SharpenParams&) = default;
};

struct MedianParams {
  std::uint32_t radius = 1;  // 1 or 2
  friend bool operator==(const MedianParams&, const MedianParams&) = default;
};

// The alternatives are in tag order: the variant index is the kind's tag.
using AdjustmentPayload =
    std::variant<LevelsParams, CurvesParams, BrightnessContrastParams, ColorBalanceParams,
                 PosterizeParams, GradientMapStops, InvertParams, ThresholdParams,
                 HueSaturationParams, ExposureParams, BlackWhiteParams, VibranceParams,
                 ColorLookupParams, ModernBrightnessContrastParams, PhotoFilterParams,
                 SelectiveColorParams, ChannelMixerParams, GaussianBlurParams, MotionBlurParams,
                 SharpenParams, MedianParams>;
static_assert(std::variant_size_v<AdjustmentPayload> == kAdjustmentKindCount);

struct AdjustmentParams {
  AdjustmentPayload payload;

  AdjustmentKind kind() const { return static_cast<AdjustmentKind>(payload.index()); }
  friend bool operator==(const AdjustmentParams&, const AdjustmentParams&) = default;
};

// The value the New Adjustment Layer menu gives a fresh layer of that kind.
AdjustmentParams default_adjustment_params(AdjustmentKind kind);

// Repairs a value in place (non-finite fields, curve and gradient-map order and
// counts, live-filter ranges); never fails and never changes the kind.
void sanitize_adjustment_params(AdjustmentParams& params);

// How many pixels around a pixel the adjustment reads (0 for per-pixel
// kinds): a Gaussian blur ceil(3 sigma) from sigma 0.5, a motion blur half
// its distance plus one from distance 2, a sharpen ceil(3 max(radius, 0.5))
// while its amount is positive, a median its radius. Saturates to 32 bits.
std::uint32_t adjustment_sample_margin(const AdjustmentParams& params);

// Repairs a stored curve channel in place: a count outside 2..16 becomes the
// identity curve; points in use get finite values within 0..1 and are sorted
// by x; unused slots with a non-finite value become (0, 0). True when
// anything changed.
bool sanitize_curves_points(CurveChannel& channel);

// A valid curve channel from arbitrary points (as imported curves give them):
// non-finite points dropped, the rest clamped to 0..1 and stably sorted by x; a
// point closer than 1/255 in x to the last one kept is dropped; at most 16
// kept. Fewer than two points give the identity curve.
CurveChannel build_curves_points(std::span<const CurvePoint> points);

// Deep copy (Color Lookup buffers included).
AdjustmentParams clone_adjustment_params(const AdjustmentParams& params);

// Same kind and equal fields; floats compare by value, so NaN is never equal.
bool adjustment_params_eq(const AdjustmentParams& a, const AdjustmentParams& b);

}  // namespace tamsel::document
