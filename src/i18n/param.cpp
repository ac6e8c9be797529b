#include "i18n/param.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>

#include "common/panic.h"
#include "common/saturating_cast.h"
#include "i18n/catalogue.h"
#include "i18n/keys.h"
#include "i18n/language.h"

namespace tamsel::i18n {
namespace {

struct ParamRow {
  std::string_view name;
  ParamUnit unit;
  std::string_view word_key;
  std::string_view abbrev_key;  // empty: no abbreviation
  std::string_view hover_key;
};

// Indexed by ParamId; the keys are the generated constants, so a parameter
// whose key the English catalogue lacks does not compile.
constexpr std::array<ParamRow, kParamIdCount> kParams = {{
    {"BrushSize", {ParamUnitKind::Pixels, 0}, key::param_BrushSize_word, std::string_view{}, key::param_BrushSize_hover},
    {"BrushHardness", {ParamUnitKind::Fraction, 0}, key::param_BrushHardness_word, key::param_BrushHardness_abbrev, key::param_BrushHardness_hover},
    {"BrushOpacity", {ParamUnitKind::Fraction, 0}, key::param_BrushOpacity_word, key::param_BrushOpacity_abbrev, key::param_BrushOpacity_hover},
    {"BrushFlow", {ParamUnitKind::Fraction, 0}, key::param_BrushFlow_word, std::string_view{}, key::param_BrushFlow_hover},
    {"BrushSmoothing", {ParamUnitKind::Fraction, 0}, key::param_BrushSmoothing_word, std::string_view{}, key::param_BrushSmoothing_hover},
    {"BrushRoundness", {ParamUnitKind::Fraction, 0}, key::param_BrushRoundness_word, std::string_view{}, key::param_BrushRoundness_hover},
    {"BrushScatter", {ParamUnitKind::Fraction, 0}, key::param_BrushScatter_word, std::string_view{}, key::param_BrushScatter_hover},
    {"LineWidth", {ParamUnitKind::Pixels, 0}, key::param_LineWidth_word, key::param_LineWidth_abbrev, key::param_LineWidth_hover},
    {"Tolerance", {ParamUnitKind::Integer, 0}, key::param_Tolerance_word, key::param_Tolerance_abbrev, key::param_Tolerance_hover},
    {"Feather", {ParamUnitKind::Pixels, 0}, key::param_Feather_word, std::string_view{}, key::param_Feather_hover},
    {"LiquefySize", {ParamUnitKind::Pixels, 0}, key::param_LiquefySize_word, std::string_view{}, key::param_LiquefySize_hover},
    {"LiquefyStrength", {ParamUnitKind::Fraction, 0}, key::param_LiquefyStrength_word, std::string_view{}, key::param_LiquefyStrength_hover},
    {"ShapeSides", {ParamUnitKind::Integer, 0}, key::param_ShapeSides_word, std::string_view{}, key::param_ShapeSides_hover},
    {"ShapePoints", {ParamUnitKind::Integer, 0}, key::param_ShapePoints_word, std::string_view{}, key::param_ShapePoints_hover},
    {"ShapeInnerRadius", {ParamUnitKind::Fraction, 0}, key::param_ShapeInnerRadius_word, std::string_view{}, key::param_ShapeInnerRadius_hover},
    {"ShapeCorner", {ParamUnitKind::Pixels, 0}, key::param_ShapeCorner_word, std::string_view{}, key::param_ShapeCorner_hover},
    {"SpiralTurns", {ParamUnitKind::Decimal, 1}, key::param_SpiralTurns_word, std::string_view{}, key::param_SpiralTurns_hover},
    {"SymmetrySectors", {ParamUnitKind::Integer, 0}, key::param_SymmetrySectors_word, std::string_view{}, key::param_SymmetrySectors_hover},
    {"PerspectiveGridDensity", {ParamUnitKind::Integer, 0}, key::param_PerspectiveGridDensity_word, std::string_view{}, key::param_PerspectiveGridDensity_hover},
    {"RulerMagnetism", {ParamUnitKind::Fraction, 0}, key::param_RulerMagnetism_word, std::string_view{}, key::param_RulerMagnetism_hover},
    {"VectorPinchRange", {ParamUnitKind::Pixels, 0}, key::param_VectorPinchRange_word, std::string_view{}, key::param_VectorPinchRange_hover},
    {"VectorSimplifyTolerance", {ParamUnitKind::PixelsDecimal, 1}, key::param_VectorSimplifyTolerance_word, std::string_view{}, key::param_VectorSimplifyTolerance_hover},
    {"VectorFidelity", {ParamUnitKind::PixelsDecimal, 1}, key::param_VectorFidelity_word, std::string_view{}, key::param_VectorFidelity_hover},
    {"VectorHairline", {ParamUnitKind::PixelsDecimal, 2}, key::param_VectorHairline_word, std::string_view{}, key::param_VectorHairline_hover},
    {"VectorizeColors", {ParamUnitKind::Integer, 0}, key::param_VectorizeColors_word, std::string_view{}, key::param_VectorizeColors_hover},
    {"VectorizeThreshold", {ParamUnitKind::Integer, 0}, key::param_VectorizeThreshold_word, std::string_view{}, key::param_VectorizeThreshold_hover},
    {"VectorizeDetail", {ParamUnitKind::Fraction, 0}, key::param_VectorizeDetail_word, std::string_view{}, key::param_VectorizeDetail_hover},
    {"VectorizeSmoothing", {ParamUnitKind::Fraction, 0}, key::param_VectorizeSmoothing_word, std::string_view{}, key::param_VectorizeSmoothing_hover},
    {"VectorizeSpeckle", {ParamUnitKind::Pixels, 0}, key::param_VectorizeSpeckle_word, std::string_view{}, key::param_VectorizeSpeckle_hover},
    {"PatternOpacity", {ParamUnitKind::Fraction, 0}, key::param_PatternOpacity_word, std::string_view{}, key::param_PatternOpacity_hover},
    {"LayerOpacity", {ParamUnitKind::Fraction, 0}, key::param_LayerOpacity_word, key::param_LayerOpacity_abbrev, key::param_LayerOpacity_hover},
    {"EffectOpacity", {ParamUnitKind::Fraction, 0}, key::param_EffectOpacity_word, key::param_EffectOpacity_abbrev, key::param_EffectOpacity_hover},
    {"EffectDistance", {ParamUnitKind::Pixels, 0}, key::param_EffectDistance_word, std::string_view{}, key::param_EffectDistance_hover},
    {"EffectSpread", {ParamUnitKind::Fraction, 0}, key::param_EffectSpread_word, std::string_view{}, key::param_EffectSpread_hover},
    {"EffectSize", {ParamUnitKind::Pixels, 0}, key::param_EffectSize_word, std::string_view{}, key::param_EffectSize_hover},
    {"EffectAngle", {ParamUnitKind::Degrees, 0}, key::param_EffectAngle_word, std::string_view{}, key::param_EffectAngle_hover},
    {"EffectChoke", {ParamUnitKind::Fraction, 0}, key::param_EffectChoke_word, std::string_view{}, key::param_EffectChoke_hover},
    {"EffectDepth", {ParamUnitKind::Fraction, 0}, key::param_EffectDepth_word, std::string_view{}, key::param_EffectDepth_hover},
    {"EffectSoften", {ParamUnitKind::Pixels, 0}, key::param_EffectSoften_word, std::string_view{}, key::param_EffectSoften_hover},
    {"EffectAltitude", {ParamUnitKind::Degrees, 0}, key::param_EffectAltitude_word, key::param_EffectAltitude_abbrev, key::param_EffectAltitude_hover},
    {"EffectScale", {ParamUnitKind::Fraction, 0}, key::param_EffectScale_word, std::string_view{}, key::param_EffectScale_hover},
    {"Hue", {ParamUnitKind::Degrees, 0}, key::param_Hue_word, std::string_view{}, key::param_Hue_hover},
    {"Saturation", {ParamUnitKind::Fraction, 0}, key::param_Saturation_word, key::param_Saturation_abbrev, key::param_Saturation_hover},
    {"Lightness", {ParamUnitKind::Fraction, 0}, key::param_Lightness_word, std::string_view{}, key::param_Lightness_hover},
    {"Brightness", {ParamUnitKind::Fraction, 0}, key::param_Brightness_word, std::string_view{}, key::param_Brightness_hover},
    {"Contrast", {ParamUnitKind::Fraction, 0}, key::param_Contrast_word, std::string_view{}, key::param_Contrast_hover},
    {"Exposure", {ParamUnitKind::Decimal, 2}, key::param_Exposure_word, std::string_view{}, key::param_Exposure_hover},
    {"Gamma", {ParamUnitKind::Decimal, 2}, key::param_Gamma_word, std::string_view{}, key::param_Gamma_hover},
    {"LevelsInputBlack", {ParamUnitKind::Fraction, 0}, key::param_LevelsInputBlack_word, std::string_view{}, key::param_LevelsInputBlack_hover},
    {"LevelsInputWhite", {ParamUnitKind::Fraction, 0}, key::param_LevelsInputWhite_word, std::string_view{}, key::param_LevelsInputWhite_hover},
    {"LevelsOutputBlack", {ParamUnitKind::Fraction, 0}, key::param_LevelsOutputBlack_word, std::string_view{}, key::param_LevelsOutputBlack_hover},
    {"LevelsOutputWhite", {ParamUnitKind::Fraction, 0}, key::param_LevelsOutputWhite_word, std::string_view{}, key::param_LevelsOutputWhite_hover},
    {"BlurRadius", {ParamUnitKind::PixelsDecimal, 1}, key::param_BlurRadius_word, key::param_BlurRadius_abbrev, key::param_BlurRadius_hover},
    {"SharpenAmount", {ParamUnitKind::Fraction, 0}, key::param_SharpenAmount_word, std::string_view{}, key::param_SharpenAmount_hover},
    {"SharpenThreshold", {ParamUnitKind::Integer, 0}, key::param_SharpenThreshold_word, std::string_view{}, key::param_SharpenThreshold_hover},
    {"Threshold", {ParamUnitKind::Fraction, 0}, key::param_Threshold_word, std::string_view{}, key::param_Threshold_hover},
    {"Vibrance", {ParamUnitKind::Percent, 0}, key::param_Vibrance_word, std::string_view{}, key::param_Vibrance_hover},
    {"Posterize", {ParamUnitKind::Integer, 0}, key::param_Posterize_word, std::string_view{}, key::param_Posterize_hover},
    {"CyanRed", {ParamUnitKind::Fraction, 0}, key::param_CyanRed_word, std::string_view{}, key::param_CyanRed_hover},
    {"MagentaGreen", {ParamUnitKind::Fraction, 0}, key::param_MagentaGreen_word, std::string_view{}, key::param_MagentaGreen_hover},
    {"YellowBlue", {ParamUnitKind::Fraction, 0}, key::param_YellowBlue_word, std::string_view{}, key::param_YellowBlue_hover},
    {"Density", {ParamUnitKind::Fraction, 0}, key::param_Density_word, std::string_view{}, key::param_Density_hover},
    {"Angle", {ParamUnitKind::Degrees, 0}, key::param_Angle_word, std::string_view{}, key::param_Angle_hover},
    {"LightAngle", {ParamUnitKind::Degrees, 0}, key::param_LightAngle_word, key::param_LightAngle_abbrev, key::param_LightAngle_hover},
    {"Amount", {ParamUnitKind::Fraction, 0}, key::param_Amount_word, std::string_view{}, key::param_Amount_hover},
    {"Zoom", {ParamUnitKind::Percent, 0}, key::param_Zoom_word, std::string_view{}, key::param_Zoom_hover},
    {"Rotation", {ParamUnitKind::Degrees, 0}, key::param_Rotation_word, std::string_view{}, key::param_Rotation_hover},
    {"GridSize", {ParamUnitKind::Pixels, 0}, key::param_GridSize_word, std::string_view{}, key::param_GridSize_hover},
    {"TimelapseSpeed", {ParamUnitKind::Decimal, 1}, key::param_TimelapseSpeed_word, std::string_view{}, key::param_TimelapseSpeed_hover},
    {"TextSize", {ParamUnitKind::Pixels, 0}, key::param_TextSize_word, std::string_view{}, key::param_TextSize_hover},
    {"TextTracking", {ParamUnitKind::Pixels, 0}, key::param_TextTracking_word, key::param_TextTracking_abbrev, key::param_TextTracking_hover},
    {"TextLineSpacing", {ParamUnitKind::Decimal, 2}, key::param_TextLineSpacing_word, std::string_view{}, key::param_TextLineSpacing_hover},
    {"ChannelRed", {ParamUnitKind::Integer, 0}, key::param_ChannelRed_word, key::param_ChannelRed_abbrev, key::param_ChannelRed_hover},
    {"ChannelGreen", {ParamUnitKind::Integer, 0}, key::param_ChannelGreen_word, key::param_ChannelGreen_abbrev, key::param_ChannelGreen_hover},
    {"ChannelBlue", {ParamUnitKind::Integer, 0}, key::param_ChannelBlue_word, key::param_ChannelBlue_abbrev, key::param_ChannelBlue_hover},
    {"ChannelHue", {ParamUnitKind::Degrees, 0}, key::param_ChannelHue_word, key::param_ChannelHue_abbrev, key::param_ChannelHue_hover},
    {"ChannelSaturation", {ParamUnitKind::Percent, 0}, key::param_ChannelSaturation_word, key::param_ChannelSaturation_abbrev, key::param_ChannelSaturation_hover},
    {"ChannelValue", {ParamUnitKind::Percent, 0}, key::param_ChannelValue_word, key::param_ChannelValue_abbrev, key::param_ChannelValue_hover},
    {"ChannelLightness", {ParamUnitKind::Percent, 0}, key::param_ChannelLightness_word, key::param_ChannelLightness_abbrev, key::param_ChannelLightness_hover},
    {"ChannelCyan", {ParamUnitKind::Percent, 0}, key::param_ChannelCyan_word, key::param_ChannelCyan_abbrev, key::param_ChannelCyan_hover},
    {"ChannelMagenta", {ParamUnitKind::Percent, 0}, key::param_ChannelMagenta_word, key::param_ChannelMagenta_abbrev, key::param_ChannelMagenta_hover},
    {"ChannelYellow", {ParamUnitKind::Percent, 0}, key::param_ChannelYellow_word, key::param_ChannelYellow_abbrev, key::param_ChannelYellow_hover},
    {"ChannelBlack", {ParamUnitKind::Percent, 0}, key::param_ChannelBlack_word, key::param_ChannelBlack_abbrev, key::param_ChannelBlack_hover},
    {"GradientStopOpacity", {ParamUnitKind::Percent, 0}, key::param_GradientStopOpacity_word, key::param_GradientStopOpacity_abbrev, key::param_GradientStopOpacity_hover},
    {"GradientStopPosition", {ParamUnitKind::Percent, 0}, key::param_GradientStopPosition_word, std::string_view{}, key::param_GradientStopPosition_hover},
    {"GradientStopAlpha", {ParamUnitKind::Percent, 0}, key::param_GradientStopAlpha_word, std::string_view{}, key::param_GradientStopAlpha_hover},
    {"PatternScale", {ParamUnitKind::Percent, 0}, key::param_PatternScale_word, std::string_view{}, key::param_PatternScale_hover},
    {"VectorEraserSize", {ParamUnitKind::Pixels, 0}, key::param_VectorEraserSize_word, std::string_view{}, key::param_VectorEraserSize_hover},
    {"SmudgeSampleRadius", {ParamUnitKind::Percent, 0}, key::param_SmudgeSampleRadius_word, key::param_SmudgeSampleRadius_abbrev, key::param_SmudgeSampleRadius_hover},
    {"GroupOpacity", {ParamUnitKind::Fraction, 0}, key::param_GroupOpacity_word, std::string_view{}, key::param_GroupOpacity_hover},
    {"BrushSizeMin", {ParamUnitKind::Fraction, 0}, key::param_BrushSizeMin_word, key::param_BrushSizeMin_abbrev, key::param_BrushSizeMin_hover},
    {"BrushTooth", {ParamUnitKind::Fraction, 0}, key::param_BrushTooth_word, std::string_view{}, key::param_BrushTooth_hover},
    {"BrushColorLife", {ParamUnitKind::Fraction, 0}, key::param_BrushColorLife_word, std::string_view{}, key::param_BrushColorLife_hover},
    {"CaptureInterval", {ParamUnitKind::Decimal, 1}, key::param_CaptureInterval_word, std::string_view{}, key::param_CaptureInterval_hover},
    {"WatermarkSize", {ParamUnitKind::Percent, 0}, key::param_WatermarkSize_word, std::string_view{}, key::param_WatermarkSize_hover},
    {"WatermarkOpacity", {ParamUnitKind::Percent, 0}, key::param_WatermarkOpacity_word, key::param_WatermarkOpacity_abbrev, key::param_WatermarkOpacity_hover},
    {"SliceHeight", {ParamUnitKind::Pixels, 0}, key::param_SliceHeight_word, std::string_view{}, key::param_SliceHeight_hover},
    {"PageBleed", {ParamUnitKind::Millimetres, 0}, key::param_PageBleed_word, std::string_view{}, key::param_PageBleed_hover},
    {"PageSafeArea", {ParamUnitKind::Millimetres, 0}, key::param_PageSafeArea_word, std::string_view{}, key::param_PageSafeArea_hover},
    {"HalftoneFrequency", {ParamUnitKind::Integer, 0}, key::param_HalftoneFrequency_word, std::string_view{}, key::param_HalftoneFrequency_hover},
    {"ColorToAlphaTransparency", {ParamUnitKind::Fraction, 0}, key::param_ColorToAlphaTransparency_word, std::string_view{}, key::param_ColorToAlphaTransparency_hover},
    {"ColorToAlphaOpacity", {ParamUnitKind::Fraction, 0}, key::param_ColorToAlphaOpacity_word, key::param_ColorToAlphaOpacity_abbrev, key::param_ColorToAlphaOpacity_hover},
    {"MedianRadius", {ParamUnitKind::Pixels, 0}, key::param_MedianRadius_word, key::param_MedianRadius_abbrev, key::param_MedianRadius_hover},
    {"MedianPercentile", {ParamUnitKind::Percent, 0}, key::param_MedianPercentile_word, std::string_view{}, key::param_MedianPercentile_hover},
    {"LensBlurRadius", {ParamUnitKind::Pixels, 0}, key::param_LensBlurRadius_word, key::param_LensBlurRadius_abbrev, key::param_LensBlurRadius_hover},
    {"MotionBlurDistance", {ParamUnitKind::Pixels, 0}, key::param_MotionBlurDistance_word, std::string_view{}, key::param_MotionBlurDistance_hover},
    {"ModernBrightness", {ParamUnitKind::Percent, 0}, key::param_ModernBrightness_word, std::string_view{}, key::param_ModernBrightness_hover},
    {"ModernContrast", {ParamUnitKind::Percent, 0}, key::param_ModernContrast_word, std::string_view{}, key::param_ModernContrast_hover},
    {"ExposureOffset", {ParamUnitKind::Decimal, 4}, key::param_ExposureOffset_word, std::string_view{}, key::param_ExposureOffset_hover},
    {"PhotoFilterDensity", {ParamUnitKind::Percent, 0}, key::param_PhotoFilterDensity_word, std::string_view{}, key::param_PhotoFilterDensity_hover},
    {"BlackWhiteReds", {ParamUnitKind::Percent, 0}, key::param_BlackWhiteReds_word, std::string_view{}, key::param_BlackWhiteReds_hover},
    {"BlackWhiteYellows", {ParamUnitKind::Percent, 0}, key::param_BlackWhiteYellows_word, std::string_view{}, key::param_BlackWhiteYellows_hover},
    {"BlackWhiteGreens", {ParamUnitKind::Percent, 0}, key::param_BlackWhiteGreens_word, std::string_view{}, key::param_BlackWhiteGreens_hover},
    {"BlackWhiteCyans", {ParamUnitKind::Percent, 0}, key::param_BlackWhiteCyans_word, std::string_view{}, key::param_BlackWhiteCyans_hover},
    {"BlackWhiteBlues", {ParamUnitKind::Percent, 0}, key::param_BlackWhiteBlues_word, std::string_view{}, key::param_BlackWhiteBlues_hover},
    {"BlackWhiteMagentas", {ParamUnitKind::Percent, 0}, key::param_BlackWhiteMagentas_word, std::string_view{}, key::param_BlackWhiteMagentas_hover},
    {"SelectiveCyan", {ParamUnitKind::Percent, 0}, key::param_SelectiveCyan_word, std::string_view{}, key::param_SelectiveCyan_hover},
    {"SelectiveMagenta", {ParamUnitKind::Percent, 0}, key::param_SelectiveMagenta_word, std::string_view{}, key::param_SelectiveMagenta_hover},
    {"SelectiveYellow", {ParamUnitKind::Percent, 0}, key::param_SelectiveYellow_word, std::string_view{}, key::param_SelectiveYellow_hover},
    {"SelectiveBlack", {ParamUnitKind::Percent, 0}, key::param_SelectiveBlack_word, std::string_view{}, key::param_SelectiveBlack_hover},
    {"ChannelMixerRed", {ParamUnitKind::Percent, 0}, key::param_ChannelMixerRed_word, std::string_view{}, key::param_ChannelMixerRed_hover},
    {"ChannelMixerGreen", {ParamUnitKind::Percent, 0}, key::param_ChannelMixerGreen_word, std::string_view{}, key::param_ChannelMixerGreen_hover},
    {"ChannelMixerBlue", {ParamUnitKind::Percent, 0}, key::param_ChannelMixerBlue_word, std::string_view{}, key::param_ChannelMixerBlue_hover},
    {"ChannelMixerConstant", {ParamUnitKind::Percent, 0}, key::param_ChannelMixerConstant_word, std::string_view{}, key::param_ChannelMixerConstant_hover},
    {"VibranceSaturation", {ParamUnitKind::Percent, 0}, key::param_VibranceSaturation_word, key::param_VibranceSaturation_abbrev, key::param_VibranceSaturation_hover},
}};

const ParamRow& row(ParamId id) {
  const auto index = static_cast<std::size_t>(id);
  if (index >= kParams.size()) panic("ParamId out of range");
  return kParams[index];
}

}  // namespace

std::optional<ParamId> param_id_from_u8(std::uint8_t value) {
  if (value >= kParamIdCount) return std::nullopt;
  return static_cast<ParamId>(value);
}

std::string_view param_name(ParamId id) { return row(id).name; }

ParamLabels param_help_text(ParamId id) {
  const ParamRow& r = row(id);
  ParamLabels labels;
  labels.word = translate(r.word_key);
  if (!r.abbrev_key.empty()) labels.abbrev = translate(r.abbrev_key);
  labels.hover = translate(r.hover_key);
  labels.unit = r.unit;
  return labels;
}

float max_param_word_width(std::span<const ParamId> ids,
                           const std::function<float(std::string_view)>& measure) {
  float widest = 0.0f;
  for (ParamId id : ids) {
    const float width = measure(translate(row(id).word_key));
    if (!std::isnan(width) && width > widest) widest = width;
  }
  return widest;
}

namespace {

bool is_param_text_digit(char c) { return c >= '0' && c <= '9'; }

char param_text_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The unit text a field of this kind shows after its number (typed back
// unchanged when the user edits only the number).
std::string_view param_unit_suffix(ParamUnitKind kind) {
  switch (kind) {
    case ParamUnitKind::Fraction:
    case ParamUnitKind::Percent:
      return "%";
    case ParamUnitKind::Pixels:
    case ParamUnitKind::PixelsDecimal:
      return "px";
    case ParamUnitKind::Degrees:
      return "\u00B0";
    case ParamUnitKind::Millimetres:
      return "mm";
    case ParamUnitKind::Integer:
    case ParamUnitKind::Decimal:
      break;
  }
  return {};
}

bool param_unit_text_matches(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (param_text_lower(a[i]) != param_text_lower(b[i])) return false;
  }
  return true;
}

// Length of the leading number of `text` by the grammar of read_decimal_number.
std::size_t decimal_number_length(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  bool separator = false;
  while (i < text.size()) {
    const char c = text[i];
    if (is_param_text_digit(c)) {
      ++digits;
    } else if ((c == '.' || c == ',') && !separator) {
      separator = true;
    } else {
      break;
    }
    ++i;
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exponent_start = j;
    while (j < text.size() && is_param_text_digit(text[j])) ++j;
    if (j > exponent_start) i = j;  // a bare "e" is not part of the number
  }
  return i;
}

void append_param_rounded(std::string& out, double value) {
  out += std::to_string(saturating_cast<std::int64_t>(std::round(value)));
}

}  // namespace

std::string format_param_value(ParamUnit unit, double value) {
  std::string text;
  switch (unit.kind) {
    case ParamUnitKind::Fraction:
      append_param_rounded(text, value * 100.0);
      text += "%";
      break;
    case ParamUnitKind::Pixels:
      append_param_rounded(text, value);
      text += " px";
      break;
    case ParamUnitKind::Degrees:
      append_param_rounded(text, value);
      text += "\u00B0";
      break;
    case ParamUnitKind::Integer:
      append_param_rounded(text, value);
      break;
    case ParamUnitKind::Decimal:
      text += format_fixed_decimals(value, unit.decimals);
      break;
    case ParamUnitKind::Percent:
      append_param_rounded(text, value);
      text += "%";
      break;
    case ParamUnitKind::PixelsDecimal:
      text += format_fixed_decimals(value, unit.decimals);
      text += " px";
      break;
    case ParamUnitKind::Millimetres:
      text += format_fixed_decimals(value, 1);
      text += " mm";
      break;
    default:  // a kind byte from outside the table: plain rounded number
      append_param_rounded(text, value);
      break;
  }
  return text;
}

std::string format_fixed_decimals(double value, int decimals) {
  if (std::isnan(value)) value = 0.0;
  if (std::isinf(value)) return value < 0 ? "-\u221E" : "\u221E";
  decimals = std::max(decimals, 0);
  // Room for 309 integer digits, a sign, a point and the decimals.
  std::string text(static_cast<std::size_t>(decimals) + 320, '\0');
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
  text.resize(static_cast<std::size_t>(result.ptr - text.data()));
  if (text.starts_with('-') && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
  return text;
}

std::optional<double> read_decimal_number(std::string_view text) {
  if (text.empty() || decimal_number_length(text) != text.size()) return std::nullopt;
  // from_chars takes neither a leading "+" nor a decimal comma.
  std::string normalised(text.starts_with('+') ? text.substr(1) : text);
  for (char& c : normalised) {
    if (c == ',') c = '.';
  }
  double value = 0.0;
  const auto result = std::from_chars(normalised.data(), normalised.data() + normalised.size(), value);
  if (result.ec != std::errc{} || result.ptr != normalised.data() + normalised.size()) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> parse_param_value(ParamUnitKind kind, std::string_view text) {
  text = trim_unicode_white_space(text);
  const std::size_t number_length = decimal_number_length(text);
  if (number_length == 0) return std::nullopt;
  const std::string_view rest = trim_unicode_white_space(text.substr(number_length));
  if (!rest.empty() && !param_unit_text_matches(rest, param_unit_suffix(kind))) return std::nullopt;
  std::optional<double> value = read_decimal_number(text.substr(0, number_length));
  if (value && kind == ParamUnitKind::Fraction) *value /= 100.0;
  return value;
}

}  // namespace tamsel::i18n
