#include "commands/tool_names.h"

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

}  // namespace
}  // namespace tamsel::commands
