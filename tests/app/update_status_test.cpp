#include "app/update_status.h"

#include <gtest/gtest.h>

#include "app/update_download.h"
#include "app/update_rules.h"
#include "app/update_services.h"
#include "test_update_support.h"

namespace tamsel::app {
namespace {

TEST(UpdateStatusSlot, ReplacesWholeStatesAndAsksForRedraws) {
  auto window = std::make_shared<tamsel::testing::CountingRedrawTarget>();
  UpdateHandle handle = make_update_handle(window);
  EXPECT_EQ(update_status_snapshot(*handle.slot).index(), 0u);
  EXPECT_FALSE(handle.slot->worker_busy);

  Manifest release;
  release.version = "2.0";
  set_update_status(handle, update_state::Available{release});
  EXPECT_EQ(window->count(), 1);
  UpdateStatus copy = update_status_snapshot(*handle.slot);
  std::get<update_state::Available>(copy).release.version = "changed";  // an independent copy
  EXPECT_EQ(std::get<update_state::Available>(update_status_snapshot(*handle.slot)).release.version, "2.0");

  // Failed drops the release, so the download command finds nothing to fetch.
  set_update_status(handle, update_state::Failed{"the update server returned HTTP 500"});
  start_update_download(handle, UpdateServices{});
  EXPECT_EQ(update_status_snapshot(*handle.slot).index(), 7u);
  EXPECT_FALSE(handle.slot->worker_busy);

  clear_update_status(*handle.slot);
  EXPECT_EQ(update_status_snapshot(*handle.slot).index(), 0u);
  EXPECT_EQ(window->count(), 2);  // clearing asks for no redraw

  // A handle without a window only updates the slot.
  UpdateHandle headless = make_update_handle(nullptr);
  set_update_status(headless, update_state::Checking{});
  EXPECT_EQ(update_status_snapshot(*headless.slot).index(), 1u);
}

TEST(UpdateStatusSlot, ExitGuardReleasesTheWorkerFlagEvenOnAnException) {
  auto window = std::make_shared<tamsel::testing::CountingRedrawTarget>();
  UpdateHandle handle = make_update_handle(window);
  handle.slot->worker_busy = true;
  try {
    UpdateWorkerExitGuard guard(handle);
    throw std::runtime_error("broken invariant");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(handle.slot->worker_busy);
  EXPECT_EQ(window->count(), 1);
}

TEST(UpdateStatusSlot, TheUiSeesEachStateWithItsReleaseOrFailure) {
  Manifest release;
  release.version = "2.0";
  struct Case {
    UpdateStatus status;
    ui::UpdateState state;
    std::string release_version;
    std::string failure;
  };
  const Case cases[] = {
      {update_state::Idle{}, ui::UpdateState::idle, "", ""},
      {update_state::Checking{}, ui::UpdateState::checking, "", ""},
      {update_state::UpToDate{}, ui::UpdateState::up_to_date, "", ""},
      {update_state::Available{release}, ui::UpdateState::available, "2.0", ""},
      {update_state::Downloading{}, ui::UpdateState::downloading, "", ""},
      {update_state::Verifying{}, ui::UpdateState::verifying, "", ""},
      {update_state::Ready{release, "/tmp/installer"}, ui::UpdateState::ready, "2.0", ""},
      {update_state::Failed{"no network"}, ui::UpdateState::failed, "", "no network"},
  };
  for (const Case& c : cases) {
    const ui::UpdateStatusView view = update_status_view_of(c.status);
    EXPECT_EQ(view.state, c.state) << c.status.index();
    EXPECT_EQ(view.release_version, c.release_version) << c.status.index();
    EXPECT_EQ(view.failure, c.failure) << c.status.index();
    EXPECT_EQ(view.version, kRunningVersion);
  }
}

}  // namespace
}  // namespace tamsel::app
