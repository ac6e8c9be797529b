#pragma once
// Parameter ids: the word, abbreviation, hover help and unit that the shared
// parameter control shows for each numeric parameter. Texts come from
// `translate`, so a language change shows on the next call. Any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tamsel::i18n {

enum class ParamId : std::uint8_t {
  BrushSize = 0,
  BrushHardness = 1,
  BrushOpacity = 2,
  BrushFlow = 3,
  BrushSmoothing = 4,
  BrushRoundness = 5,
  BrushScatter = 6,
  LineWidth = 7,
  Tolerance = 8,
  Feather = 9,
  LiquefySize = 10,
  LiquefyStrength = 11,
  ShapeSides = 12,
  ShapePoints = 13,
  ShapeInnerRadius = 14,
  ShapeCorner = 15,
  SpiralTurns = 16,
  SymmetrySectors = 17,
  PerspectiveGridDensity = 18,
  RulerMagnetism = 19,
  VectorPinchRange = 20,
  VectorSimplifyTolerance = 21,
  VectorFidelity = 22,
  VectorHairline = 23,
  VectorizeColors = 24,
  VectorizeThreshold = 25,
  VectorizeDetail = 26,
  VectorizeSmoothing = 27,
  VectorizeSpeckle = 28,
  PatternOpacity = 29,
  LayerOpacity = 30,
  EffectOpacity = 31,
  EffectDistance = 32,
  EffectSpread = 33,
  EffectSize = 34,
  EffectAngle = 35,
  EffectChoke = 36,
  EffectDepth = 37,
  EffectSoften = 38,
  EffectAltitude = 39,
  EffectScale = 40,
  Hue = 41,
  Saturation = 42,
  Lightness = 43,
  Brightness = 44,
  Contrast = 45,
  Exposure = 46,
  Gamma = 47,
  LevelsInputBlack = 48,
  LevelsInputWhite = 49,
  LevelsOutputBlack = 50,
  LevelsOutputWhite = 51,
  BlurRadius = 52,
  SharpenAmount = 53,
  SharpenThreshold = 54,
  Threshold = 55,
  Vibrance = 56,
  Posterize = 57,
  CyanRed = 58,
  MagentaGreen = 59,
  YellowBlue = 60,
  Density = 61,
  Angle = 62,
  LightAngle = 63,
  Amount = 64,
  Zoom = 65,
  Rotation = 66,
  GridSize = 67,
  TimelapseSpeed = 68,
  TextSize = 69,
  TextTracking = 70,
  TextLineSpacing = 71,
  ChannelRed = 72,
  ChannelGreen = 73,
  ChannelBlue = 74,
  ChannelHue = 75,
  ChannelSaturation = 76,
  ChannelValue = 77,
  ChannelLightness = 78,
  ChannelCyan = 79,
  ChannelMagenta = 80,
  ChannelYellow = 81,
  ChannelBlack = 82,
  GradientStopOpacity = 83,
  GradientStopPosition = 84,
  GradientStopAlpha = 85,
  PatternScale = 86,
  VectorEraserSize = 87,
  SmudgeSampleRadius = 88,
  GroupOpacity = 89,
  BrushSizeMin = 90,
  BrushTooth = 91,
  BrushColorLife = 92,
  CaptureInterval = 93,
  WatermarkSize = 94,
  WatermarkOpacity = 95,
  SliceHeight = 96,
  PageBleed = 97,
  PageSafeArea = 98,
  HalftoneFrequency = 99,
  ColorToAlphaTransparency = 100,
  ColorToAlphaOpacity = 101,
  MedianRadius = 102,
  MedianPercentile = 103,
  LensBlurRadius = 104,
  MotionBlurDistance = 105,
  ModernBrightness = 106,
  ModernContrast = 107,
  ExposureOffset = 108,
  PhotoFilterDensity = 109,
  BlackWhiteReds = 110,
  BlackWhiteYellows = 111,
  BlackWhiteGreens = 112,
  BlackWhiteCyans = 113,
  BlackWhiteBlues = 114,
  BlackWhiteMagentas = 115,
  SelectiveCyan = 116,
  SelectiveMagenta = 117,
  SelectiveYellow = 118,
  SelectiveBlack = 119,
  ChannelMixerRed = 120,
  ChannelMixerGreen = 121,
  ChannelMixerBlue = 122,
  ChannelMixerConstant = 123,
  VibranceSaturation = 124,
};

inline constexpr std::size_t kParamIdCount = 125;

// How a value is written and stepped; decimal places only matter for
// `Decimal` and `PixelsDecimal`.
enum class ParamUnitKind : std::uint8_t {
  Fraction = 0,
  Pixels = 1,
  Degrees = 2,
  Integer = 3,
  Decimal = 4,
  Percent = 5,
  PixelsDecimal = 6,
  Millimetres = 7,
};

struct ParamUnit {
  ParamUnitKind kind = ParamUnitKind::Integer;
  std::uint8_t decimals = 0;
  friend bool operator==(const ParamUnit&, const ParamUnit&) = default;
};

struct ParamLabels {
  std::string_view word;
  std::string_view hover;
  std::optional<std::string_view> abbrev;  // only for ids with an abbreviation key
  ParamUnit unit;
};

// The id with this number, or none above 124 (for values read from outside).
std::optional<ParamId> param_id_from_u8(std::uint8_t value);

// The id's name, the middle part of its "param.<Name>.*" keys.
std::string_view param_name(ParamId id);

// The translated word, hover and abbreviation, and the unit. Cannot fail: a
// key missing from every catalogue shows as the key itself.
ParamLabels param_help_text(ParamId id);

// The largest width of the ids' words as `measure` gives it (the UI passes
// its body-font text measure); 0 for an empty list. A width that is not a
// number is passed over.
float max_param_word_width(std::span<const ParamId> ids,
                           const std::function<float(std::string_view)>& measure);

// ---- The text of parameter values (locale-independent; any thread).

// The display text of `value` in `unit`: `Fraction` as a rounded percentage
// ("26%" for 0.255), `Pixels` "12 px", `Degrees` "45°", `Integer` "7",
// `Decimal` with the unit's decimals, `Percent` "50%", `PixelsDecimal` "1.5 px",
// `Millimetres` one decimal and " mm". Rounded kinds round half away from zero
// and saturate to a 64-bit integer (not-a-number shows as 0); fixed-point kinds
// round correctly, never show "-0", show not-a-number as 0 and an infinity as "∞".
std::string format_param_value(ParamUnit unit, double value);

// The value the user typed into a parameter field of `kind`, or none when the
// text is not a number (the field then keeps its value). Accepted: blanks at
// either end, a sign, digits with one decimal point or decimal comma ("1,5" is
// 1.5 in every language), an exponent ("1e3", "1E3"), and after the number the
// field's own unit ("%", "px", "°", "mm"), blanks between allowed. Anything
// else refuses the whole entry. A `Fraction` is typed in percent: "35%" is 0.35.
// Never gives a value that is not finite.
std::optional<double> parse_param_value(ParamUnitKind kind, std::string_view text);

// `value` in fixed point with `decimals` places, correctly rounded (a tie in
// binary goes to the even digit); never "-0"; not-a-number as 0, an infinity
// as "∞" or "-∞".
std::string format_fixed_decimals(double value, int decimals);

// A whole text read as a decimal number: an optional sign, digits with at most
// one "." or "," as the decimal separator, an optional exponent; nothing
// before or after. None when malformed or not finite.
std::optional<double> read_decimal_number(std::string_view text);

}  // namespace tamsel::i18n
