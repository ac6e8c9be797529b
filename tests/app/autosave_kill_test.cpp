// A process that paints while autosave writes snapshots is killed with
// SIGKILL during a snapshot write, right after one, and while idle; the next
// start offers what it left, the restored document equals the last complete
// snapshot pixel for pixel, a torn snapshot is never offered, and the
// recovery folder is swept of what the killed writer left behind.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/autosave_test_paint.h"
#include "app/process_values.h"
#include "app/recovery_restore.h"
#include "app/recovery_scan.h"
#include "autosave_kill_child_path.h"
#include "document/recovery_files.h"
#include "platform/staging_file.h"
#include "support/temp_dir.h"

extern char** environ;

namespace tamsel::app {
namespace {

namespace fs = std::filesystem;

// The child's output lines, read until one equals `until` or the child ends.
class KilledPainter {
 public:
  KilledPainter(const fs::path& folder, const std::string& mode, std::uint32_t n) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const std::string exe = TAMSEL_AUTOSAVE_KILL_CHILD;
    const std::string folder_text = folder.string();
    const std::string n_text = std::to_string(n);
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(folder_text.c_str()),
                    const_cast<char*>(mode.c_str()), const_cast<char*>(n_text.c_str()), nullptr};
    if (::posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    read_fd_ = fds[0];
  }
  ~KilledPainter() {
    kill_now();
    if (read_fd_ >= 0) ::close(read_fd_);
  }

  bool started() const { return pid_ > 0; }

  // True when `line` came within the time limit.
  bool wait_for(const std::string& line) {
    const auto deadline = MonotonicClock::now() + std::chrono::seconds(120);
    while (MonotonicClock::now() < deadline) {
      for (; consumed_ < lines_.size(); ++consumed_) {
        if (lines_[consumed_] == line) {
          ++consumed_;
          return true;
        }
      }
      if (!read_some(200)) return false;
    }
    return false;
  }

  void kill_now() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    while (read_some(0)) {
    }
  }

  // The last "snapshot <n>" the child reported.
  std::uint32_t last_reported_snapshot() const {
    std::uint32_t last = 0;
    for (const std::string& l : lines_) {
      if (l.rfind("snapshot ", 0) == 0) last = static_cast<std::uint32_t>(std::stoul(l.substr(9)));
    }
    return last;
  }

 private:
  // Reads what is there (waiting up to `ms`); false at the end of the output.
  bool read_some(int ms) {
    pollfd p{read_fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return ms > 0 && pid_ > 0;
    char buf[4096];
    const ssize_t n = ::read(read_fd_, buf, sizeof buf);
    if (n <= 0) return false;
    partial_.append(buf, static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
      lines_.push_back(partial_.substr(0, nl));
      partial_.erase(0, nl + 1);
    }
    return true;
  }

  pid_t pid_ = -1;
  int read_fd_ = -1;
  std::string partial_;
  std::vector<std::string> lines_;
  std::size_t consumed_ = 0;
};

// The pixels a document painted through `steps` steps shows.
std::vector<std::vector<std::uint8_t>> kill_expected_pixels(std::uint32_t steps) {
  document::CpuTileDevice tiles;
  auto doc = document::create_document_with_paper(tiles, testing::kAutosavePaintSide, testing::kAutosavePaintSide,
                                                   document::LinearRgba{1, 1, 1, 1});
  EXPECT_TRUE(doc.ok());
  for (std::uint32_t s = 1; s <= steps; ++s) testing::paint_autosave_step(*doc, tiles, s);
  return testing::autosave_layer_pixels(*doc);
}

TEST(AutosaveKill, TheNextStartOffersAndRestoresTheLastCompleteSnapshot) {
  const struct {
    const char* what;
    const char* mode;
    std::uint32_t n;
    const char* kill_after;  // the line after which the child is killed
    std::optional<std::uint32_t> restored;  // the step the restore shows; none: nothing offered
  } cases[] = {
      {"during the first snapshot write", "during", 1, "writing 1", std::nullopt},
      {"during a later snapshot write", "during", 3, "writing 3", 2},
      {"right after a snapshot", "after", 2, "snapshot 2", 2},  // or a later complete one
      {"while idle", "idle", 2, "idle", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tamsel::testing::TempDir dir;
    const fs::path folder = dir / "autosave";
    fs::create_directories(folder);
    std::uint32_t last_reported = 0;
    {
      KilledPainter child(folder, c.mode, c.n);
      ASSERT_TRUE(child.started());
      ASSERT_TRUE(child.wait_for(c.kill_after));
      child.kill_now();
      last_reported = child.last_reported_snapshot();
    }

    // The next start: the scan claims the killed session's files.
    document::CpuTileDevice tiles;
    AppState app;
    app.autosave.folder = folder;
    app.autosave.tiles = &tiles;
    HeldLockFiles claimed;
    scan_recovery_folder({folder, session_id(), &claimed}, app.recovery);
    ASSERT_FALSE(app.recovery.scan_failed);
    if (!c.restored) {
      EXPECT_TRUE(app.recovery.candidates.empty()) << "a torn snapshot is never offered";
      offer_recovered_work(app);
      EXPECT_FALSE(app.shell.dialogs.recovery_prompt);
    } else {
      ASSERT_EQ(app.recovery.candidates.size(), 1u);
      EXPECT_TRUE(app.recovery.offer_pending);
      offer_recovered_work(app);
      ASSERT_TRUE(app.shell.dialogs.recovery_prompt);
      const auto entries = recovery_entries_from_offer(*app.shell.dialogs.recovery_prompt);
      EXPECT_TRUE(restore_recovered_work(app, entries).empty());
      ASSERT_TRUE(app.documents.document);
      // Killed right after snapshot n, the child may have finished the next
      // one before the signal landed: the restore shows a complete one.
      const std::uint32_t from = *c.restored;
      const std::uint32_t to = std::string_view(c.mode) == "after" ? last_reported + 1 : from;
      const auto restored = testing::autosave_layer_pixels(*app.documents.document);
      bool matched = false;
      for (std::uint32_t step = from; step <= to && !matched; ++step) matched = restored == kill_expected_pixels(step);
      EXPECT_TRUE(matched) << "the restored document is not a complete snapshot";
      EXPECT_TRUE(app.documents.modified);
    }

    // Swept: no staging file, marker or empty snapshot is left behind.
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(platform::is_staging_file_name(name)) << name;
      const bool lock = name.starts_with(document::kSessionLockPrefix);
      const bool ours = name.find(session_id()) != std::string::npos;
      EXPECT_TRUE(lock || ours) << "left in the recovery folder: " << name;
      if (!lock && !name.ends_with(".meta")) {
        EXPECT_GT(fs::file_size(entry.path()), 0u) << "an empty snapshot is left: " << name;
      }
    }
  }
}

}  // namespace
}  // namespace tamsel::app
