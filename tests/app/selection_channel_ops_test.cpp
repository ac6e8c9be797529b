// Saved selections on a CPU tile store: default names, save, rename and
// delete through their command codes, the limits, and undo and redo.

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/command_executor.h"
#include "app/selection_channel_ops.h"
#include "document/selection_mask.h"
#include "document/undo_steps.h"
#include "render/canvas_invalidation.h"

namespace tamsel::app {
namespace {

namespace dm = tamsel::document;

constexpr std::uint32_t kChanW = 40, kChanH = 30;

dm::SelectionChannel named_channel(std::string name, std::uint64_t id) {
  return {std::move(name), std::vector<std::uint8_t>(1, 255), id, 1, 1};
}

TEST(SelectionChannelNames, NextNumberFollowsTheLargestNumberedName) {
  const struct {
    std::vector<std::string> names;
    std::string want;
  } cases[] = {
      {{}, "Channel 1"},
      {{"Channel 2", "Channel 9 ", "Channel x"}, "Channel 10"},
      {{"Channel +4"}, "Channel 5"},
      {{"Channel -4", "Channel +", "Channel ", "Channel 4x", "channel 8", "Channel5"}, "Channel 1"},
      {{"Channel \t7\n", "Selection 30"}, "Channel 8"},
      {{"Channel 18446744073709551616"}, "Channel 1"},  // past 64 bits
      {{"Channel 18446744073709551615", "Channel 3"}, "Channel 18446744073709551615"},
  };
  for (const auto& c : cases) {
    std::vector<dm::SelectionChannel> channels;
    for (const std::string& n : c.names) channels.push_back(named_channel(n, channels.size() + 1));
    EXPECT_EQ(dm::next_selection_channel_name(channels), c.want) << (c.names.empty() ? "" : c.names.front());
  }
}

TEST(SelectionChannelPlane, ChannelsOfAnotherSizeAreLoadedTopLeftAligned) {
  dm::SelectionChannel c{"c", std::vector<std::uint8_t>(100 * 100), 1, 100, 100};
  for (std::size_t i = 0; i < c.mask.size(); ++i) c.mask[i] = static_cast<std::uint8_t>(1 + (i % 100) % 200);
  const std::vector<std::uint8_t> plane = dm::selection_channel_plane(c, 50, 200);
  ASSERT_EQ(plane.size(), 50u * 200u);
  for (std::uint32_t y = 0; y < 200; ++y) {
    for (std::uint32_t x = 0; x < 50; ++x) {
      ASSERT_EQ(plane[y * 50 + x], y < 100 ? c.mask[y * 100 + x] : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(dm::selection_channel_plane(c, 100, 100), c.mask);
}

TEST(SelectionChannelAdd, RefusesWhatTheLimitsRefuseAndMovesTheNextIdOn) {
  std::vector<dm::SelectionChannel> channels;
  std::uint64_t next = 0;  // 0 counts as 1
  auto id = dm::add_selection_channel(channels, next, 2, 2, "a", std::vector<std::uint8_t>(4, 9));
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, 1u);
  EXPECT_EQ(next, 2u);
  next = UINT64_MAX;
  id = dm::add_selection_channel(channels, next, 2, 2, "b", std::vector<std::uint8_t>(4, 9));
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, UINT64_MAX);
  EXPECT_EQ(next, 1u);  // 0 is skipped

  const struct {
    std::uint32_t w, h;
    std::size_t mask;
    const char* text;
  } refusals[] = {
      {16385, 16384, 0, "A selection channel has unsupported dimensions (maximum 256 MiB per channel)."},
      {0, 5, 0, "A selection channel has unsupported dimensions (maximum 256 MiB per channel)."},
      {2, 2, 3, "Selection channel mask dimensions do not match."},
  };
  for (const auto& r : refusals) {
    auto refused = dm::add_selection_channel(channels, next, r.w, r.h, "x", std::vector<std::uint8_t>(r.mask));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, r.text);
  }
  EXPECT_EQ(channels.size(), 2u);
  EXPECT_EQ(next, 1u);
}

class SelectionChannelOps : public ::testing::Test {
 protected:
  void SetUp() override {
    app.autosave.tiles = &tiles;
    auto doc = dm::create_document_with_paper(tiles, kChanW, kChanH, dm::LinearRgba{1, 1, 1, 1});
    ASSERT_TRUE(doc.ok());
    ASSERT_TRUE(install_document(app, std::move(doc).value(), {}, kChanW, kChanH, 96.0f).ok());
    render::reset_canvas_invalidation(app.canvas.invalidation, kChanW, kChanH);
  }
  dm::Document& doc() { return *app.documents.document; }
  // A selection whose bytes tell the pixels apart.
  std::vector<std::uint8_t> select_pattern(std::uint8_t salt) {
    std::vector<std::uint8_t> bytes(std::size_t{kChanW} * kChanH);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + salt) % 256);
    dm::replace_selection_mask(app.documents.selection, bytes);
    return bytes;
  }
  bool step(bool undo) {
    std::vector<dm::ComicPanel> panels;
    dm::StepServices s{app.documents.timeline, app.documents.selection, panels, tiles,
                       dm::CanvasRecord{kChanW, kChanH, 96}, nullptr};
    return undo ? dm::undo_step(app.documents.history, doc(), s, {}).has_value()
                : dm::redo_step(app.documents.history, doc(), s, {}).has_value();
  }
  void save() { execute_app_command(app, {82, commands::NoPayload{}}); }
  std::size_t undo_count() const { return app.documents.history.undo.size(); }

  dm::CpuTileDevice tiles;
  AppState app;
};

TEST_F(SelectionChannelOps, SaveAndDeleteAreUndoStepsThatKeepIdNameMaskAndPlace) {
  const auto first = select_pattern(1);
  save();
  const auto second = select_pattern(2);
  save();
  select_pattern(3);
  save();
  ASSERT_EQ(doc().selection_channels.size(), 3u);
  EXPECT_EQ(undo_count(), 3u);
  EXPECT_EQ(doc().selection_channels[0].name, "Channel 1");
  EXPECT_EQ(doc().selection_channels[1].name, "Channel 2");
  EXPECT_EQ(doc().selection_channels[0].mask, first);
  EXPECT_EQ(doc().selection_channels[1].id, 2u);
  EXPECT_EQ(doc().selection_channels[1].width, kChanW);
  EXPECT_EQ(doc().selection_channels[1].height, kChanH);

  execute_app_command(app, {85, commands::TargetPayload{2, std::nullopt, {}}});
  ASSERT_EQ(doc().selection_channels.size(), 2u);
  EXPECT_EQ(doc().selection_channels[1].name, "Channel 3");
  execute_app_command(app, {85, std::int64_t{99}});  // unknown: nothing
  EXPECT_EQ(undo_count(), 4u);

  ASSERT_TRUE(step(true));
  ASSERT_EQ(doc().selection_channels.size(), 3u);
  const dm::SelectionChannel& back = doc().selection_channels[1];
  EXPECT_EQ(back.id, 2u);
  EXPECT_EQ(back.name, "Channel 2");
  EXPECT_EQ(back.mask, second);
  ASSERT_TRUE(step(true));  // the third save
  EXPECT_EQ(doc().selection_channels.size(), 2u);
  ASSERT_TRUE(step(false));
  ASSERT_EQ(doc().selection_channels.size(), 3u);
  EXPECT_EQ(doc().selection_channels[2].name, "Channel 3");
}

TEST_F(SelectionChannelOps, RefusedSavesAddNothing) {
  save();  // nothing selected: silently nothing
  EXPECT_TRUE(doc().selection_channels.empty());
  EXPECT_FALSE(app.notice.has_value());

  select_pattern(1);
  app.shell.modal_dialog = 1u;  // a modal window is open: silently nothing
  save();
  app.shell.modal_dialog.reset();
  EXPECT_TRUE(doc().selection_channels.empty());

  for (std::uint64_t i = 0; i < dm::kMaxSelectionChannels; ++i) {
    doc().selection_channels.push_back(named_channel("c", i + 1));
  }
  doc().next_selection_channel_id = dm::kMaxSelectionChannels + 1;
  save();
  EXPECT_EQ(doc().selection_channels.size(), dm::kMaxSelectionChannels);
  EXPECT_EQ(undo_count(), 0u);
  ASSERT_TRUE(app.notice.has_value());
  EXPECT_EQ(app.notice->title, "Cannot save selection channel");
  EXPECT_EQ(app.notice->body, "Selection channels exceed the 1024 channel limit.");
}

TEST_F(SelectionChannelOps, RenameKeepsTheNameAsGivenAndRecordsNoStep) {
  select_pattern(1);
  save();
  const std::uint64_t id = doc().selection_channels[0].id;
  auto& h = app.documents.history;
  h.saved_change_count = dm::effective_change_count(h.undo);
  h.saved_state_unreachable = false;
  const std::uint64_t revision = h.revision;

  for (const char* blank : {"", "   ", " \t "}) {
    execute_app_command(app, {84, commands::TargetPayload{id, std::nullopt, blank}});
  }
  execute_app_command(app, {84, commands::TargetPayload{id + 5, std::nullopt, "Other"}});
  EXPECT_EQ(doc().selection_channels[0].name, "Channel 1");
  EXPECT_FALSE(dm::has_unsaved_changes(h));

  execute_app_command(app, {84, commands::TargetPayload{id, std::nullopt, " Sky "}});
  EXPECT_EQ(doc().selection_channels[0].name, " Sky ");
  EXPECT_EQ(undo_count(), 1u);
  EXPECT_EQ(h.revision, revision + 1);
  EXPECT_TRUE(dm::has_unsaved_changes(h));
}

TEST_F(SelectionChannelOps, LoadCombinesTheChannelByModeAsOneUndoStepWithoutFeather) {
  // A channel saved on a larger canvas: its left columns and top rows come back.
  dm::SelectionChannel wide{"wide", std::vector<std::uint8_t>(std::size_t{60} * 20, 0), 7, 60, 20};
  for (std::uint32_t y = 0; y < 20; ++y) wide.mask[y * 60 + 5] = 200;  // column 5 of the top 20 rows
  doc().selection_channels.push_back(wide);
  std::vector<std::uint8_t> current(std::size_t{kChanW} * kChanH, 0);
  current[25 * kChanW + 30] = 255;
  dm::replace_selection_mask(app.documents.selection, current);
  app.documents.selection.feather = 4;

  execute_app_command(app, {83, commands::TargetPayload{7, 1.0, {}}});  // Add
  const auto& mask = app.documents.selection.mask;
  EXPECT_EQ(mask[25 * kChanW + 30], 255);  // kept
  EXPECT_EQ(mask[0 * kChanW + 5], 200);    // unfeathered channel bytes
  EXPECT_EQ(mask[19 * kChanW + 5], 200);
  EXPECT_EQ(mask[20 * kChanW + 5], 0);     // past the channel's rows
  EXPECT_EQ(mask[10 * kChanW + 6], 0);
  EXPECT_EQ(app.documents.selection.feather, 4.0f);
  EXPECT_EQ(undo_count(), 1u);

  execute_app_command(app, {83, commands::TargetPayload{8, 0.0, {}}});  // unknown id: nothing
  EXPECT_EQ(undo_count(), 1u);
  ASSERT_TRUE(step(true));
  EXPECT_EQ(app.documents.selection.mask, current);

  execute_app_command(app, {83, commands::TargetPayload{7, 0.0, {}}});  // Replace
  EXPECT_EQ(app.documents.selection.mask[25 * kChanW + 30], 0);
  EXPECT_EQ(app.documents.selection.mask[3 * kChanW + 5], 200);
}

}  // namespace
}  // namespace tamsel::app
