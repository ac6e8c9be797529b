#include "commands/tool_strips.h"

#include <gtest/gtest.h>

#include <string>

namespace tamsel::commands {
namespace {

// A layout as text: slots separated by " | ", tools by ",".
std::string strips_text(const ToolLayout& layout) {
  std::string out;
  for (const auto& slot : layout) {
    if (!out.empty()) out += " | ";
    for (std::size_t i = 0; i < slot.size(); ++i) out += (i ? "," : "") + std::string(tool_name(slot[i]));
  }
  return out;
}

ToolId strip_tool(std::string_view name) { return *find_tool_name(name); }

std::size_t strip_slot_of(const ToolLayout& layout, ToolId t) {
  for (std::size_t i = 0; i < layout.size(); ++i)
    for (ToolId x : layout[i])
      if (x == t) return i;
  return layout.size();
}

TEST(ToolStrips, ExactNamesOnlyAndLayoutsTurnBackIntoNames) {
  EXPECT_EQ(find_tool_name("RulerLinear"), ToolId{30});
  EXPECT_FALSE(find_tool_name("brush").has_value());
  EXPECT_FALSE(find_tool_name("").has_value());
  const ToolLayout layout{{0, 1}, {64}};
  EXPECT_EQ(tool_layout_to_names(layout), (settings::ToolLayout{{"Brush", "ink_pen"}, {"Pan"}}));
}

// Saved raster layouts that are damaged, stale or hand-edited come back as a
// clean strip holding every default tool exactly once.
TEST(ToolStrips, RestoringTheRasterStripCleansWhatWasSaved) {
  ToolStrips strips;
  restore_raster_tool_layout(strips, {});
  EXPECT_EQ(strips.raster, default_raster_tool_layout());

  restore_raster_tool_layout(strips, {{"Eraser", "Brush", "Brush"}, {"brush", "Foo", "Pen", "Blur"}, {}, {"Brush"}});
  const ToolLayout& r = strips.raster;
  EXPECT_EQ(r.front(), (std::vector<ToolId>{strip_tool("Eraser"), strip_tool("Brush")}));
  // Pen (a vector tool), Blur (not on the raster strip) and the misspelt names are gone.
  EXPECT_EQ(strip_slot_of(r, strip_tool("Pen")), r.size());
  EXPECT_EQ(strip_slot_of(r, strip_tool("Blur")), r.size());
  std::size_t count = 0;
  for (const auto& slot : r) count += slot.size();
  EXPECT_EQ(count, default_raster_tool_order().size());
  // The missing tools follow in their default groups.
  EXPECT_EQ(r[1], (std::vector<ToolId>{strip_tool("ink_pen")}));
  EXPECT_EQ(r[strip_slot_of(r, strip_tool("Clone"))], (std::vector<ToolId>{strip_tool("Clone"), strip_tool("Heal")}));
}

TEST(ToolStrips, RulerToolsEndInOneSlotUnlessTheyAlreadyAre) {
  ToolStrips strips;
  restore_raster_tool_layout(strips, {{"Eraser"}, {"RulerLinear"}, {"Symmetry", "Brush"}});
  EXPECT_EQ(strips_text(strips.raster).substr(0, 86),
            "Eraser | RulerLinear,RulerParallel,RulerRadial,RulerConcentric,Symmetry,Perspective | ");
  EXPECT_EQ(strips.raster[2], (std::vector<ToolId>{strip_tool("Brush")}));

  const settings::ToolLayout own_order{
      {"Perspective", "Symmetry", "RulerLinear", "RulerParallel", "RulerRadial", "RulerConcentric"}};
  restore_raster_tool_layout(strips, own_order);
  EXPECT_EQ(strips.raster.front(), (std::vector<ToolId>{35, 34, 30, 31, 32, 33}));
  EXPECT_EQ(strip_slot_of(strips.raster, 30), 0u);
}

TEST(ToolStrips, VectorStripKeepsOnlyVectorToolsAndResetTouchesOneStrip) {
  ToolStrips strips;
  restore_vector_tool_layout(strips, {{"Zoom", "Pan"}, {"Brush", "Panel"}});
  EXPECT_EQ(strips.vector.front(), (std::vector<ToolId>{65, 64}));
  EXPECT_EQ(strip_slot_of(strips.vector, strip_tool("Brush")), strips.vector.size());
  EXPECT_EQ(strip_slot_of(strips.vector, kToolPanel), strips.vector.size());
  EXPECT_EQ(strips.vector.size(), 14u);  // the default's 15 slots less the emptied Pan and Zoom slots, plus one

  strips.raster = {{0}};
  reset_tool_strip_layout(strips, /*vector_mode=*/true);
  EXPECT_EQ(strips.vector, default_vector_tool_layout());
  EXPECT_EQ(strips.raster, (ToolLayout{{0}}));
  strips.vector = {{38}};
  reset_tool_strip_layout(strips, false);
  EXPECT_EQ(strips.raster, default_raster_tool_layout());
  EXPECT_EQ(strips.vector, (ToolLayout{{38}}));
}

TEST(ToolStrips, GivingAToolItsOwnSlot) {
  ToolStrips strips;
  // Eraser is alone in slot 4: targets 4 and 5 leave it where it is.
  EXPECT_FALSE(move_raster_tool_to_own_slot(strips, strip_tool("Eraser"), 4));
  EXPECT_FALSE(move_raster_tool_to_own_slot(strips, strip_tool("Eraser"), 5));
  EXPECT_EQ(strips.raster, default_raster_tool_layout());
  EXPECT_TRUE(move_raster_tool_to_own_slot(strips, strip_tool("Eraser"), 0));
  EXPECT_EQ(strips.raster[0], (std::vector<ToolId>{strip_tool("Eraser")}));
  EXPECT_EQ(strips.raster[5], (std::vector<ToolId>{strip_tool("Smudge")}));
  // Moving down past its own slot lands before the target slot.
  EXPECT_TRUE(move_raster_tool_to_own_slot(strips, strip_tool("Eraser"), 3));
  EXPECT_EQ(strips_text(strips.raster).substr(0, 43), "Brush | ink_pen | Eraser | raster_pencil | ");

  strips = {};
  EXPECT_TRUE(move_raster_tool_to_own_slot(strips, strip_tool("Heal"), 1000));
  EXPECT_EQ(strips.raster.back(), (std::vector<ToolId>{strip_tool("Heal")}));
  EXPECT_EQ(strips.raster[6], (std::vector<ToolId>{strip_tool("Clone")}));
  EXPECT_EQ(strips.raster.size(), 21u);

  EXPECT_FALSE(move_raster_tool_to_own_slot(strips, strip_tool("Pen"), 0));
  strips.raster.clear();
  EXPECT_FALSE(move_raster_tool_to_own_slot(strips, strip_tool("Brush"), 0));
}

TEST(ToolStrips, PuttingALoneToolBackIntoItsGroup) {
  ToolStrips strips;
  ASSERT_TRUE(move_raster_tool_to_own_slot(strips, strip_tool("Heal"), 0));
  EXPECT_TRUE(regroup_raster_tool(strips, strip_tool("Heal")));
  EXPECT_EQ(strips.raster, default_raster_tool_layout());

  // Clone goes back in front of Heal, which follows it in the default group.
  ASSERT_TRUE(move_raster_tool_to_own_slot(strips, strip_tool("Clone"), 1000));
  EXPECT_EQ(strips.raster[6], (std::vector<ToolId>{strip_tool("Heal")}));
  EXPECT_TRUE(regroup_raster_tool(strips, strip_tool("Clone")));
  EXPECT_EQ(strips.raster, default_raster_tool_layout());

  // A lone default slot (Eraser) has no other member to join; a grouped tool is not lone.
  EXPECT_FALSE(regroup_raster_tool(strips, strip_tool("Eraser")));
  EXPECT_FALSE(regroup_raster_tool(strips, strip_tool("Lasso")));

  // Into a slot whose leading tools come after it in the group: inserted first.
  strips.raster = {{strip_tool("SelectPolygon"), strip_tool("SelectRect")}, {strip_tool("Lasso")}};
  EXPECT_TRUE(regroup_raster_tool(strips, strip_tool("Lasso")));
  EXPECT_EQ(strips.raster, (ToolLayout{{strip_tool("Lasso"), strip_tool("SelectPolygon"), strip_tool("SelectRect")}}));
}

}  // namespace
}  // namespace tamsel::commands
