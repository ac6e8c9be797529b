#include "commands/tool_names.h"

#include "i18n/language.h"

#include <gtest/gtest.h>

#include <string>

namespace tamsel::commands {
namespace {

// Stored names come back as the same tool; older or mistyped names fall back
// to the Brush, and the retired Blur name to Smudge.
TEST(ToolNames, StoredNamesParseBackToTheirTools) {
  for (ToolId id = 0; id < kToolCount; ++id) {
    if (id == kToolBlur) continue;
    EXPECT_EQ(parse_tool_name(tool_name(id)), id) << tool_name(id);
  }
  EXPECT_EQ(parse_tool_name("Blur"), kToolSmudge);
  EXPECT_EQ(parse_tool_name("brush"), kToolBrush);
  EXPECT_EQ(parse_tool_name(""), kToolBrush);
  EXPECT_EQ(parse_tool_name(std::string("Pen\0", 4)), kToolBrush);
  EXPECT_EQ(tool_name(kToolCount), "");
}

TEST(ToolNames, DefaultStripsHoldTheirToolsInOrder) {
  std::string order;
  for (ToolId id : default_raster_tool_order()) order += std::string(tool_name(id)) + " ";
  EXPECT_EQ(order,
            "Brush ink_pen raster_pencil airbrush Eraser Smudge Clone Heal SelectRect SelectEllipse Lasso "
            "SelectPolygon MagicWand Eyedropper Fill Colorize Gradient Rectangle Ellipse Line Curve Text LayerMove "
            "Mesh Liquefy Crop RulerLinear RulerParallel RulerRadial RulerConcentric Symmetry Perspective Operate "
            "LineEdit Pan ");
  EXPECT_EQ(default_raster_tool_layout().size(), 20u);

  const ToolLayout vector = default_vector_tool_layout();
  ASSERT_EQ(vector.size(), 15u);
  std::size_t tools = 0;
  for (const auto& slot : vector) {
    for (ToolId id : slot) {
      EXPECT_GE(id, kFirstVectorTool);
      EXPECT_LE(id, kLastVectorTool);
      EXPECT_NE(id, kToolPanel);
      ++tools;
    }
  }
  EXPECT_EQ(tools, 29u);
  EXPECT_EQ(vector.front().front(), kToolGraphicSelect);
}

// The shortcut keys of raster tools, the fallbacks of tooltips and captions,
// and the glyphs tools share.
TEST(ToolNames, KeysCaptionsAndGlyphsFollowTheTable) {
  i18n::set_ui_language(std::string("en-US"));
  const std::pair<ToolId, std::string_view> keys[] = {
      {0, "tool_brush"},   {1, "tool_ink_pen"}, {11, "tool_lasso"},    {12, "tool_select_polygon"},
      {15, "tool_magic_wand"}, {17, "tool_other"}, {24, "tool_layer_move"}, {27, "tool_text"},
      {28, "tool_other"},  {36, "tool_other"},  {65, "tool_other"}};
  for (const auto& [tool, key] : keys) EXPECT_EQ(raster_tool_key(tool), key) << int(tool);

  for (ToolId id = 0; id < kToolCount; ++id) {
    // Every label, tooltip and caption key the table promises is in the English catalogue.
    EXPECT_NE(tool_label(id), tool_label_key(id));
    if (tool_has_tooltip(id)) {
      EXPECT_NE(tool_tooltip(id), tool_tooltip_key(id)) << tool_name(id);
    }
    if (tool_has_shortcut_caption(id)) {
      EXPECT_NE(tool_shortcut_label(id), tool_shortcut_key(id)) << tool_name(id);
    }
    const std::string_view glyph = tool_icon_glyph(id);
    ASSERT_EQ(glyph.size(), 3u);
    EXPECT_EQ(static_cast<unsigned char>(glyph[0]) & 0xF0, 0xE0);
  }
  EXPECT_EQ(tool_icon_glyph(0), "\uE6F0");
  EXPECT_EQ(tool_icon_glyph(65), "\uE310");
  for (ToolId id : {ToolId{4}, ToolId{5}, ToolId{6}, ToolId{16}, ToolId{18}, ToolId{19}, ToolId{20}, ToolId{23},
                    ToolId{63}}) {
    EXPECT_EQ(tool_tooltip(id), tool_label(id)) << tool_name(id);
  }
  EXPECT_EQ(tool_shortcut_label(0), "Tool: Brush");
  for (ToolId id : {kToolColorize, ToolId{28}, ToolId{40}, ToolId{64}}) {
    EXPECT_EQ(tool_shortcut_label(id), i18n::translate("tool.tool"));
  }
  const std::pair<ToolId, ToolId> shared[] = {{36, 1},  {38, 28}, {4, 57},  {13, 59}, {34, 62}, {29, 58}, {27, 39},
                                              {18, 40}, {11, 41}, {0, 43},  {20, 45}, {21, 46}, {23, 52}};
  for (const auto& [a, b] : shared) EXPECT_EQ(tool_icon_glyph(a), tool_icon_glyph(b)) << tool_name(a);
  EXPECT_NE(tool_icon_glyph(0), tool_icon_glyph(1));
}

}  // namespace
}  // namespace tamsel::commands
