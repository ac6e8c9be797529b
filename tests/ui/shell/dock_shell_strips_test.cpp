#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/headless.h"
#include "ui/shell/dock_commands.h"
#include "ui/shell/dock_shell_strips.h"
#include "ui/shell/status_timeline_host.h"

namespace tamsel::ui {
namespace {

TEST(LeftPanels, TheModeAndTheWindowWidthDecideWhatIsShown) {
  struct Case {
    bool has_tabs;
    LeftPanelsMode mode;
    float width;
    bool shown, rail;
  };
  const Case cases[] = {
      {true, LeftPanelsMode::responsive, 1180.0f, false, true},
      {true, LeftPanelsMode::responsive, 1181.0f, true, false},
      {true, LeftPanelsMode::shown, 900.0f, true, true},
      {true, LeftPanelsMode::hidden, 1600.0f, false, true},
      {false, LeftPanelsMode::shown, 1600.0f, false, false},
  };
  for (const Case& c : cases) {
    const bool shown = left_panels_shown(c.has_tabs, c.mode, c.width);
    EXPECT_EQ(shown, c.shown) << c.width;
    EXPECT_EQ(left_panels_rail_shown(c.has_tabs, shown, c.width), c.rail) << c.width;
  }
}

TEST(LeftPanels, TheToggleAsksForTheInverseMode) {
  Context ctx;
  std::vector<commands::AppCommand> commands;
  bool shown = false;
  HeadlessDriver drive(ctx, [&](Context& c) {
    c.background([&](Ui& ui) { show_left_panels_toggle(ui, shown, commands); });
  });
  drive.step();
  const Id toggle = Id::from_name("background").with(kLeftPanelsToggleId);
  ASSERT_NE(drive.find(toggle), nullptr);
  EXPECT_EQ(drive.find(toggle)->label, "\uE13A");
  ASSERT_TRUE(drive.click(toggle));
  shown = true;
  drive.step();
  EXPECT_EQ(drive.find(toggle)->label, "\uE138");
  ASSERT_TRUE(drive.click(toggle));
  EXPECT_EQ(commands, (std::vector<commands::AppCommand>{make_set_left_panels_mode_command(LeftPanelsMode::shown),
                                                         make_set_left_panels_mode_command(LeftPanelsMode::hidden)}));
}

TEST(ExportNotice, ShowOutputRevealsThePathAndBothButtonsCloseTheNotice) {
  Context ctx;
  std::vector<commands::AppCommand> commands;
  const ExportNotice notice{"/tmp/out/page.png", 1, 5.0};
  bool close = false;
  HeadlessDriver drive(ctx, [&](Context& c) {
    c.background([&](Ui& ui) { show_export_notice_actions(ui, commands, notice, close); });
  });
  drive.step();
  ASSERT_TRUE(drive.click(drive.log().find_by_label("button", "Dismiss")->id));
  EXPECT_TRUE(close);
  EXPECT_TRUE(commands.empty());
  close = false;
  ASSERT_TRUE(drive.click(drive.log().find_by_label("button", "Show output")->id));
  EXPECT_TRUE(close);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0],
            (commands::AppCommand{kCodeRevealExportedFile, std::optional<std::string>("/tmp/out/page.png")}));
  EXPECT_FALSE(export_notice_expired(notice, 16.99));
  EXPECT_TRUE(export_notice_expired(notice, 17.0));
}

TEST(ToolStripGrid, ColumnsFitTheWidthAndRowsTakeHeadersOnlyWhereGiven) {
  EXPECT_EQ(tool_strip_columns(30.0f, 7), 1u);
  EXPECT_EQ(tool_strip_columns(128.0f, 7), 3u);
  EXPECT_EQ(tool_strip_columns(10000.0f, 7), 7u);
  EXPECT_EQ(tool_strip_columns(100.0f, 0), 1u);
  EXPECT_EQ(tool_strip_columns(std::nanf(""), 7), 1u);
  EXPECT_EQ(tool_strip_columns(std::numeric_limits<float>::infinity(), 7), 7u);

  Context ctx;
  std::vector<std::vector<std::size_t>> rows;
  ToolStripGrid grid{{0, 1, 2, 4, 5, 6, 7}, 3, {}, [&](Ui&, std::span<const std::size_t> slots) {
                       rows.emplace_back(slots.begin(), slots.end());
                     }, std::nullopt, 0.0f};
  grid.headers.resize(8);
  grid.headers[0] = "Select";
  grid.headers[4] = "Draw";  // starts the second row
  grid.headers[2] = "Shapes";  // inside a row: not shown
  ctx.run(RawInput{}, [&](Context& c) { c.background([&](Ui& ui) { show_tool_strip_grid(ui, grid); }); });
  EXPECT_EQ(rows, (std::vector<std::vector<std::size_t>>{{0, 1, 2}, {4, 5, 6}, {7}}));
  const WidgetRecord* select = ctx.widget_log().find_by_label("label", "Select");
  const WidgetRecord* draw = ctx.widget_log().find_by_label("label", "Draw");
  ASSERT_NE(select, nullptr);
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(ctx.widget_log().find_by_label("label", "Shapes"), nullptr);
  EXPECT_FLOAT_EQ(select->rect.min.y, 4.0f) << "the first header has no gap above it";
}

TEST(TimelineHost, ZoomStaysInItsRangeAndOnlyChangesUnderThePointer) {
  EXPECT_EQ(timeline_cell_size(0, 1.0f), (TimelineCellSize{38, 28}));
  EXPECT_EQ(timeline_cell_size(1, 0.5f), (TimelineCellSize{27, 40}));
  EXPECT_EQ(timeline_cell_size(2, 1.0f), (TimelineCellSize{86, 64}));

  Context ctx;
  TimelineHostInputs in;
  in.zoom_factor = 1.5f;
  TimelineCellSize cell;
  std::uint32_t frames = 0;
  in.body = [&](Ui&, TimelineBodyArgs& args) {
    cell = args.cell;
    frames = args.frame_count;
    return 42.0f;
  };
  Id zoom_id;
  float overflow = 0.0f;
  HeadlessDriver drive(ctx, [&](Context& c) {
    c.background([&](Ui& ui) {
      Ui host = ui.child_ui(Rect{{0, 300}, {800, 600}}, Layout::top_down());
      zoom_id = timeline_zoom_id(host);
      overflow = show_timeline_host(host, default_theme_palette(), in);
    });
  });
  drive.move_to({400, 100});
  drive.step();
  EXPECT_FLOAT_EQ(*ctx.memory().get<float>(zoom_id), 1.0f) << "outside the timeline";
  EXPECT_FLOAT_EQ(overflow, 42.0f);
  EXPECT_EQ(frames, 1u) << "no frames are laid out as one";
  drive.move_to({400, 450});
  drive.steps(5);
  EXPECT_FLOAT_EQ(*ctx.memory().get<float>(zoom_id), 3.0f);
  EXPECT_EQ(cell.width, 114.0f);
  in.zoom_factor = 0.1f;
  drive.steps(2);
  EXPECT_FLOAT_EQ(*ctx.memory().get<float>(zoom_id), 0.4f);
}

}  // namespace
}  // namespace tamsel::ui
