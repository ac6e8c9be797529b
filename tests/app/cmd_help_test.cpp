// The help and application commands: timelapse option clamps, the update
// window and skipped version, the download and install guards.

#include <gtest/gtest.h>

#include "app/cmd_families.h"
#include "app/cmd_routes.h"
#include "app/command_executor.h"
#include "app/update_status.h"
#include "cmd_test_support.h"

namespace tamsel::app {
namespace {

using testing::CommandTestApp;

TEST(HelpCommands, TimelapseOptionsAreClampedAsStored) {
  struct Case {
    std::uint16_t code;
    double value;
    float expected;
  };
  const Case cases[] = {{631, 1000.0, 200.0f}, {631, 0.0, 0.05f}, {632, 0.0, 1.0f},  {632, 900.0, 600.0f},
                        {629, 0.0, 0.2f},      {629, 3.5, 3.5f},  {634, 20.0, 10.0f}, {634, -1.0, 0.0f}};
  for (const Case& c : cases) {
    CommandTestApp t;
    ASSERT_TRUE(execute_app_command(t.app, {c.code, c.value}));
    const TimelapseOptions& o = t.app.cmd.timelapse;
    const float stored = c.code == 631 ? o.speed : c.code == 632 ? o.target_length : c.code == 629 ? o.capture_value
                                                                                                   : o.end_card_seconds;
    EXPECT_FLOAT_EQ(stored, c.expected) << c.code << " " << c.value;
  }
  CommandTestApp t;
  execute_app_command(t.app, {626, std::int64_t{2}});
  execute_app_command(t.app, {627, std::int64_t{23}});
  EXPECT_EQ(t.app.cmd.timelapse.resolution, 2);
  EXPECT_EQ(t.app.cmd.timelapse.recorder_setting, 23u);
}

TEST(HelpCommands, WindowsPromptsAndSkippedVersion) {
  CommandTestApp t;
  t.app.update = make_update_handle(nullptr);
  set_update_status(t.app.update, update_state::Failed{"offline"});
  execute_app_command(t.app, {433, commands::NoPayload{}});
  EXPECT_TRUE(t.app.shell.dialogs.updates_open);
  execute_app_command(t.app, {435, std::optional<std::string>("1.2.0")});
  EXPECT_EQ(t.app.settings.settings.update_skip_version, "1.2.0");
  EXPECT_FALSE(t.app.shell.dialogs.updates_open);
  EXPECT_EQ(update_status_snapshot(*t.app.update.slot).index(), 0u) << "the status is cleared to idle";
  execute_app_command(t.app, {441, commands::NoPayload{}});
  EXPECT_TRUE(t.app.shell.dialogs.about_open);

  execute_app_command(t.app, {636, commands::NoPayload{}});
  EXPECT_FALSE(t.app.cmd.timelapse.discard_prompt) << "no recording: no prompt";
  t.services->recording_exists = true;
  execute_app_command(t.app, {636, commands::NoPayload{}});
  EXPECT_TRUE(t.app.cmd.timelapse.discard_prompt);
}

TEST(HelpCommands, DownloadAndInstallActOnlyOnTheirStatus) {
  CommandTestApp t;
  t.app.update = make_update_handle(nullptr);
  for (const UpdateStatus& s : {UpdateStatus{update_state::Idle{}}, UpdateStatus{update_state::Checking{}},
                                UpdateStatus{update_state::Downloading{}}, UpdateStatus{update_state::Failed{"x"}}}) {
    set_update_status(t.app.update, s);
    execute_app_command(t.app, {434, commands::NoPayload{}});
    EXPECT_EQ(update_status_snapshot(*t.app.update.slot).index(), s.index()) << "nothing starts";
    EXPECT_FALSE(t.app.update.slot->worker_busy);
  }
  // Install: not ready does nothing; ready during a stroke closes the window
  // without arming the install.
  t.app.shell.dialogs.updates_open = true;
  execute_app_command(t.app, {437, commands::NoPayload{}});
  EXPECT_TRUE(t.app.shell.dialogs.updates_open);
  set_update_status(t.app.update, update_state::Ready{{}, "/tmp/Tamsel-Update.exe"});
  t.app.hub.live_stroke.stroke_in_progress = true;
  execute_app_command(t.app, {437, commands::NoPayload{}});
  EXPECT_FALSE(t.app.shell.dialogs.updates_open);
  EXPECT_FALSE(t.app.quit.install_update_on_quit);
  t.app.hub.live_stroke.stroke_in_progress = false;
  execute_app_command(t.app, {437, commands::NoPayload{}});
  EXPECT_TRUE(t.app.quit.install_update_on_quit);
  EXPECT_TRUE(t.app.cmd.quit_requested);
}

TEST(HelpCommands, TheFamilyConsumesEveryCodeItOwns) {
  for (std::uint16_t code = 0; code <= kLastCommandCode; ++code) {
    if (command_owner(code) != CommandFamily::help) continue;
    CommandTestApp t;
    EXPECT_TRUE(run_help_command(t.app, {code, commands::NoPayload{}})) << code;
  }
}

}  // namespace
}  // namespace tamsel::app
