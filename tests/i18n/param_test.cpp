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

TEST(FormatParamValue, EveryKind) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    ParamUnit unit;
    double value;
    std::string_view text;
  } rows[] = {
      {{ParamUnitKind::Fraction, 0}, 0.255, "26%"},
      {{ParamUnitKind::Fraction, 0}, 0.5, "50%"},
      {{ParamUnitKind::Fraction, 0}, -0.005, "-1%"},  // half away from zero
      {{ParamUnitKind::Pixels, 0}, 12.5, "13 px"},
      {{ParamUnitKind::Pixels, 0}, -0.4, "0 px"},
      {{ParamUnitKind::Degrees, 0}, -44.5, "-45\u00B0"},
      {{ParamUnitKind::Integer, 0}, 7.49, "7"},
      {{ParamUnitKind::Decimal, 2}, 1.0, "1.00"},
      {{ParamUnitKind::Decimal, 4}, 0.12345678, "0.1235"},
      {{ParamUnitKind::Decimal, 0}, 2.6, "3"},
      {{ParamUnitKind::Percent, 0}, 99.5, "100%"},
      {{ParamUnitKind::PixelsDecimal, 1}, 1.25, "1.2 px"},  // correctly rounded: 1.25 is a tie in binary
      {{ParamUnitKind::PixelsDecimal, 2}, 0.015, "0.01 px"},  // 0.015 lies just below the tie
      {{ParamUnitKind::Millimetres, 3}, 2.25, "2.2 mm"},  // always one decimal
      {{ParamUnitKind::Millimetres, 0}, 3.0, "3.0 mm"},
      // Nothing shows a sign on zero.
      {{ParamUnitKind::Decimal, 1}, -0.04, "0.0"},
      {{ParamUnitKind::Decimal, 1}, -0.0, "0.0"},
      // Not-a-number shows as 0; the rounded kinds saturate.
      {{ParamUnitKind::Fraction, 0}, kNaN, "0%"},
      {{ParamUnitKind::Decimal, 2}, kNaN, "0.00"},
      {{ParamUnitKind::Integer, 0}, kInf, "9223372036854775807"},
      {{ParamUnitKind::Pixels, 0}, -1e300, "-9223372036854775808 px"},
      {{ParamUnitKind::Fraction, 0}, 1e300, "9223372036854775807%"},
      {{ParamUnitKind::PixelsDecimal, 1}, -kInf, "-\u221E px"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(row.unit.kind) << " " << row.value);
    EXPECT_EQ(format_param_value(row.unit, row.value), row.text);
  }
}

TEST(ParseParamValue, NumbersUnitsAndRefusals) {
  const struct {
    ParamUnitKind kind;
    std::string_view text;
    std::optional<double> value;
  } rows[] = {
      {ParamUnitKind::Fraction, "35%", 0.35},
      {ParamUnitKind::Fraction, "75", 0.75},
      {ParamUnitKind::Fraction, " 50 % ", 0.5},
      {ParamUnitKind::Fraction, "50\u00A0%", 0.5},  // the blank French puts before %
      {ParamUnitKind::Percent, "35%", 35.0},
      {ParamUnitKind::Pixels, "12 px", 12.0},
      {ParamUnitKind::Pixels, "12PX", 12.0},
      {ParamUnitKind::PixelsDecimal, "-1.5px", -1.5},
      {ParamUnitKind::Degrees, "+45\u00B0", 45.0},
      {ParamUnitKind::Millimetres, "2,5 mm", 2.5},
      {ParamUnitKind::Integer, ".5", 0.5},
      {ParamUnitKind::Integer, "5.", 5.0},
      // A decimal comma is a decimal point in every language.
      {ParamUnitKind::Decimal, "1,5", 1.5},
      {ParamUnitKind::Fraction, "0,5", 0.005},
      // Exponents in either case.
      {ParamUnitKind::Decimal, "1E3", 1000.0},
      {ParamUnitKind::Decimal, "2.5e-1", 0.25},
      // No digits.
      {ParamUnitKind::Decimal, "", std::nullopt},
      {ParamUnitKind::Decimal, "   ", std::nullopt},
      {ParamUnitKind::Fraction, "%", std::nullopt},
      {ParamUnitKind::Decimal, "-", std::nullopt},
      {ParamUnitKind::Decimal, ",", std::nullopt},
      {ParamUnitKind::Decimal, "Mixed", std::nullopt},
      // Stray characters refuse the whole entry instead of being dropped.
      {ParamUnitKind::Decimal, "1,000.5", std::nullopt},
      {ParamUnitKind::Decimal, "1.2.3", std::nullopt},
      {ParamUnitKind::Decimal, "12abc", std::nullopt},
      {ParamUnitKind::Decimal, "1 2", std::nullopt},
      {ParamUnitKind::Decimal, "--1", std::nullopt},
      {ParamUnitKind::Decimal, "1e", std::nullopt},
      {ParamUnitKind::Pixels, "12%", std::nullopt},  // another kind's unit
      {ParamUnitKind::Integer, "12%", std::nullopt},
      {ParamUnitKind::Fraction, "50%%", std::nullopt},
      // Never a value that is not finite.
      {ParamUnitKind::Decimal, "nan", std::nullopt},
      {ParamUnitKind::Decimal, "inf", std::nullopt},
      {ParamUnitKind::Decimal, "1e999", std::nullopt},
      {ParamUnitKind::Decimal, "-1e999", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const std::optional<double> value = parse_param_value(row.kind, row.text);
    ASSERT_EQ(value.has_value(), row.value.has_value());
    if (value) {
      EXPECT_DOUBLE_EQ(*value, *row.value);
    }
  }
}

TEST(ParseParamValue, ReadsBackWhatTheFieldShows) {
  const ParamUnit units[] = {{ParamUnitKind::Fraction, 0},  {ParamUnitKind::Pixels, 0},
                             {ParamUnitKind::Degrees, 0},   {ParamUnitKind::Integer, 0},
                             {ParamUnitKind::Decimal, 2},   {ParamUnitKind::Percent, 0},
                             {ParamUnitKind::PixelsDecimal, 1}, {ParamUnitKind::Millimetres, 0}};
  for (const ParamUnit unit : units) {
    for (const double value : {0.0, 0.25, -3.0, 120.0}) {
      const std::string shown = format_param_value(unit, value);
      SCOPED_TRACE(shown);
      const std::optional<double> back = parse_param_value(unit.kind, shown);
      ASSERT_TRUE(back.has_value());
      EXPECT_EQ(format_param_value(unit, *back), shown);
    }
  }
}

}  // namespace
}  // namespace tamsel::i18n
