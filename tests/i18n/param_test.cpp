#include "i18n/param.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "i18n/language.h"

namespace tamsel::i18n {
namespace {

TEST(ParamHelpText, TableRows) {
  set_ui_language("en-US");
  const struct {
    std::uint8_t id;
    std::string_view name;
    std::string_view word;
    std::optional<std::string_view> abbrev;
    ParamUnit unit;
  } rows[] = {
      {0, "BrushSize", "Size", std::nullopt, {ParamUnitKind::Pixels, 0}},
      {4, "BrushSmoothing", "Stabilizer", std::nullopt, {ParamUnitKind::Fraction, 0}},
      {21, "VectorSimplifyTolerance", "Simplify", std::nullopt, {ParamUnitKind::PixelsDecimal, 1}},
      {23, "VectorHairline", "Width", std::nullopt, {ParamUnitKind::PixelsDecimal, 2}},
      {39, "EffectAltitude", "Altitude", "Alt", {ParamUnitKind::Degrees, 0}},
      {46, "Exposure", "Exposure", std::nullopt, {ParamUnitKind::Decimal, 2}},
      {58, "CyanRed", "Cyan / Red", std::nullopt, {ParamUnitKind::Fraction, 0}},
      {97, "PageBleed", "Bleed", std::nullopt, {ParamUnitKind::Millimetres, 0}},
      {98, "PageSafeArea", "Safe area", std::nullopt, {ParamUnitKind::Millimetres, 0}},
      {108, "ExposureOffset", "Offset", std::nullopt, {ParamUnitKind::Decimal, 4}},
      {124, "VibranceSaturation", "Saturation", "Sat", {ParamUnitKind::Percent, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto id = param_id_from_u8(row.id);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(param_name(*id), row.name);
    const ParamLabels labels = param_help_text(*id);
    EXPECT_EQ(labels.word, row.word);
    EXPECT_EQ(labels.abbrev, row.abbrev);
    EXPECT_EQ(labels.unit, row.unit);
    EXPECT_FALSE(labels.hover.empty());
    EXPECT_FALSE(labels.hover.starts_with("param.")) << "hover text missing";
  }
  EXPECT_EQ(param_help_text(ParamId::BrushSize).hover, "How wide the brush tip is, in canvas pixels");
  EXPECT_FALSE(param_id_from_u8(125).has_value());
  EXPECT_FALSE(param_id_from_u8(255).has_value());
}

TEST(ParamHelpText, EveryIdHasItsOwnTextsAndThirtyAbbreviations) {
  set_ui_language("en-US");
  int abbreviations = 0;
  std::vector<std::string> size_words;
  for (std::uint8_t v = 0; v < kParamIdCount; ++v) {
    const ParamId id = *param_id_from_u8(v);
    const ParamLabels labels = param_help_text(id);
    const std::string name(param_name(id));
    EXPECT_NE(labels.word, "param." + name + ".word");
    EXPECT_NE(labels.hover, "param." + name + ".hover");
    if (labels.abbrev) {
      ++abbreviations;
      EXPECT_NE(*labels.abbrev, "param." + name + ".abbrev");
    }
    if (labels.word == "Size") size_words.push_back(name);
  }
  EXPECT_EQ(abbreviations, 30);
  // Several ids share the English word but keep their own keys.
  EXPECT_EQ(size_words, (std::vector<std::string>{"BrushSize", "LiquefySize", "EffectSize", "TextSize",
                                                   "VectorEraserSize", "WatermarkSize"}));
}

TEST(ParamHelpText, FollowsTheLanguageSwitch) {
  set_ui_language("de");
  const ParamLabels german = param_help_text(ParamId::BrushSmoothing);
  EXPECT_EQ(german.word, "Stabilisierung");
  set_ui_language("en-US");
  EXPECT_EQ(param_help_text(ParamId::BrushSmoothing).word, "Stabilizer");
}

TEST(MaxParamWordWidth, WidestWordAndNotANumber) {
  set_ui_language("en-US");
  const auto by_length = [](std::string_view text) { return static_cast<float>(text.size()); };
  EXPECT_EQ(max_param_word_width({}, by_length), 0.0f);
  const ParamId one[] = {ParamId::LevelsInputBlack};
  EXPECT_EQ(max_param_word_width(one, by_length), 11.0f);  // "Input black"
  const ParamId group[] = {ParamId::BrushSize, ParamId::MagentaGreen, ParamId::BrushFlow};
  EXPECT_EQ(max_param_word_width(group, by_length), 15.0f);  // "Magenta / Green"

  const auto nan_for_flow = [](std::string_view text) {
    return text == "Flow" ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(text.size());
  };
  const ParamId flow_first[] = {ParamId::BrushFlow, ParamId::BrushSize};
  EXPECT_EQ(max_param_word_width(flow_first, nan_for_flow), 4.0f);
  const ParamId flow_only[] = {ParamId::BrushFlow};
  EXPECT_EQ(max_param_word_width(flow_only, nan_for_flow), 0.0f);
}

}  // namespace
}  // namespace tamsel::i18n
