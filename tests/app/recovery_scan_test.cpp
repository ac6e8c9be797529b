// The start-up scan of the autosave folder, on real folders, with another
// process holding a session lock where a live instance matters.
#include "app/recovery_scan.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "app/process_values.h"
#include "document/recovery_files.h"
#include "platform/file_lock.h"
#include "settings/config_lock.h"
#include "support/temp_dir.h"

namespace tamsel::app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOwnId = "100-a1-0";
constexpr const char* kLiveId = "200-b2-0";   // held by a child process
constexpr const char* kDeadId = "300-c3-0";   // nobody holds it

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

fs::path lock_path(const fs::path& folder, const std::string& id) {
  return folder / document::session_lock_file_name(id);
}

bool lock_is_held_elsewhere(const fs::path& path) {
  auto probe = platform::LockFile::open(path);
  return probe.ok() && probe->try_lock() == platform::LockAttempt::held_elsewhere;
}

// A process that holds a session lock until the test ends, as a running
// instance does.
class LockHolder {
 public:
  LockHolder(const fs::path& folder, const std::string& id) {
    int pipefd[2];
    if (::pipe(pipefd) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(pipefd[0]);
      auto lock = settings::lock_config_folder(folder, document::session_lock_file_name(id), 0);
      const char c = lock.ok() ? 'y' : 'n';
      (void)!::write(pipefd[1], &c, 1);
      for (;;) ::pause();
    }
    ::close(pipefd[1]);
    char c = 0;
    (void)!::read(pipefd[0], &c, 1);
    ::close(pipefd[0]);
    holding_ = c == 'y';
  }
  ~LockHolder() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};

class RecoveryScan : public ::testing::Test {
 protected:
  RecoveryScanState scan() {
    RecoveryScanState state;
    scan_recovery_folder({folder_, kOwnId, &claimed_}, state);
    return state;
  }
  std::vector<std::string> candidate_names(const RecoveryScanState& s) {
    std::vector<std::string> names;
    for (const auto& c : s.candidates) names.push_back(c.file.filename().string());
    return names;
  }

  tamsel::testing::TempDir dir_;
  fs::path folder_ = dir_.path();
  HeldLockFiles claimed_;
};

TEST_F(RecoveryScan, EndedSessionsLoseTheirLocksOrTheirFilesAndLiveOnesKeepBoth) {
  LockHolder live(folder_, kLiveId);
  ASSERT_TRUE(live.holding());
  auto own = settings::lock_config_folder(folder_, document::session_lock_file_name(kOwnId), 0);
  ASSERT_TRUE(own.ok());
  const std::string dead_with_files = "400-d4-0";
  for (const std::string& id : {std::string(kDeadId), dead_with_files}) write_file(lock_path(folder_, id), "");
  write_file(folder_ / ".autosave-session-not-an-id.lock", "");
  write_file(folder_ / ("tab1-" + std::string(kLiveId) + ".kelvarin"), "live");
  write_file(folder_ / ("tab2-" + dead_with_files + ".kelvarin"), "dead");
  write_file(folder_ / ("book-" + dead_with_files + ".tamselbook"), "book");

  const RecoveryScanState s = scan();
  EXPECT_FALSE(s.scan_failed);
  // The live instance's snapshot is not offered; the ended one's files are.
  EXPECT_EQ(candidate_names(s), (std::vector<std::string>{"tab2-" + dead_with_files + ".kelvarin",
                                                          "book-" + dead_with_files + ".tamselbook"}));
  EXPECT_TRUE(s.offer_pending);
  EXPECT_EQ(s.file_paths.size(), 2u);
  EXPECT_FALSE(fs::exists(lock_path(folder_, kDeadId)));       // ended, nothing left: removed
  EXPECT_TRUE(fs::exists(lock_path(folder_, kLiveId)));        // running: kept
  EXPECT_TRUE(fs::exists(lock_path(folder_, kOwnId)));         // this process: kept
  EXPECT_TRUE(fs::exists(folder_ / ".autosave-session-not-an-id.lock"));
  // The ended session with files is now claimed: held by this process, so no
  // other instance can take the same files.
  EXPECT_TRUE(fs::exists(lock_path(folder_, dead_with_files)));
  EXPECT_TRUE(lock_is_held_elsewhere(lock_path(folder_, dead_with_files)));
  EXPECT_EQ(claimed_.locks.size(), 1u);
  EXPECT_TRUE(lock_is_held_elsewhere(lock_path(folder_, kLiveId)));

  // A second scan in the same process keeps its claim and offers the same files.
  EXPECT_EQ(candidate_names(scan()), candidate_names(s));
}

// A killed writer leaves a staging file, or a reservation marker beside its
// still-empty snapshot: those of ended sessions go, a running instance's stay.
TEST_F(RecoveryScan, LeftoversOfEndedWritersAreSweptAndARunningInstancesStay) {
  LockHolder live(folder_, kLiveId);
  ASSERT_TRUE(live.holding());
  const std::string dead_with_files = "400-d4-0";
  write_file(folder_ / ".tamsel-tmp-0123456789abcdef0123456789abcdef", "torn");
  write_file(folder_ / ("tab2-" + dead_with_files + ".kelvarin"), "dead");
  for (const std::string& id : {std::string(kLiveId), std::string(kDeadId), dead_with_files}) {
    write_file(folder_ / ("gpu-failure-" + id + "--0-tab0.reserve"), "");
    write_file(folder_ / ("gpu-failure-" + id + "--0-tab0.kelvarin"), "");
  }
  write_file(folder_ / "notes.reserve", "");  // not a name the recovery code makes

  const RecoveryScanState s = scan();
  EXPECT_EQ(candidate_names(s), (std::vector<std::string>{"tab2-" + dead_with_files + ".kelvarin"}));
  EXPECT_FALSE(fs::exists(folder_ / ".tamsel-tmp-0123456789abcdef0123456789abcdef"));
  for (const std::string& id : {std::string(kDeadId), dead_with_files}) {
    EXPECT_FALSE(fs::exists(folder_ / ("gpu-failure-" + id + "--0-tab0.reserve"))) << id;
    EXPECT_FALSE(fs::exists(folder_ / ("gpu-failure-" + id + "--0-tab0.kelvarin"))) << id;
  }
  EXPECT_FALSE(fs::exists(lock_path(folder_, kDeadId))) << "a session of leftovers only leaves no lock";
  EXPECT_TRUE(fs::exists(folder_ / ("gpu-failure-" + std::string(kLiveId) + "--0-tab0.reserve")));
  EXPECT_TRUE(fs::exists(folder_ / ("gpu-failure-" + std::string(kLiveId) + "--0-tab0.kelvarin")));
  EXPECT_TRUE(fs::exists(folder_ / "notes.reserve"));
}

TEST_F(RecoveryScan, OnlyNonEmptyRegularRecoveryFilesAreListedAndLinksAreNotFollowed) {
  write_file(folder_ / "tab1.kelvarin", "x");  // no session: a candidate
  write_file(folder_ / "empty.kelvarin", "");
  write_file(folder_ / "notes.txt", "x");
  write_file(folder_ / "tab1.kelvarin.bak", "x");
  write_file(folder_ / ".kelvarin", "x");
  fs::create_directory(folder_ / "folder.kelvarin");
  tamsel::testing::TempDir outside;
  write_file(outside / "real.kelvarin", "x");
  fs::create_symlink(outside / "real.kelvarin", folder_ / "link.kelvarin");
  // A lock file that is a link is not a lock file to remove.
  write_file(outside / "target", "keep");
  fs::create_symlink(outside / "target", lock_path(folder_, kDeadId));

  const RecoveryScanState s = scan();
  EXPECT_EQ(candidate_names(s), (std::vector<std::string>{"tab1.kelvarin"}));
  EXPECT_TRUE(fs::is_symlink(lock_path(folder_, kDeadId)));
  EXPECT_TRUE(fs::exists(outside / "target"));
}

TEST_F(RecoveryScan, CandidatesAreOrderedAndTheNextTabIndexPassesThemAll) {
  write_file(folder_ / "tab10-x.kelvarin", "x");
  write_file(folder_ / "tab3-x.kelvarin", "x");
  write_file(folder_ / "b-old.tamselbook", "x");
  write_file(folder_ / "a-new.tamselbook", "x");
  write_file(folder_ / "tab+4-y.kelvarin", "x");
  const auto set_time = [&](const char* name, std::time_t secs) {
    const auto when = std::chrono::system_clock::from_time_t(secs);
    fs::last_write_time(folder_ / name, fs::file_time_type::clock::from_sys(when));
  };
  set_time("b-old.tamselbook", 1'000'000);
  set_time("a-new.tamselbook", 2'000'000);

  RecoveryScanState s = scan();
  EXPECT_EQ(candidate_names(s), (std::vector<std::string>{"tab+4-y.kelvarin", "tab10-x.kelvarin", "tab3-x.kelvarin",
                                                          "a-new.tamselbook", "b-old.tamselbook"}));
  EXPECT_EQ(s.next_tab_index, 11u);

  // A higher index already handed out stays; the largest index does not wrap.
  s.next_tab_index = 50;
  scan_recovery_folder({folder_, kOwnId, &claimed_}, s);
  EXPECT_EQ(s.next_tab_index, 50u);
  write_file(folder_ / "tab18446744073709551615-z.kelvarin", "x");
  scan_recovery_folder({folder_, kOwnId, &claimed_}, s);
  EXPECT_EQ(s.next_tab_index, UINT64_MAX);

  // Undated Book copies come after the dated ones.
  std::vector<RecoveryCandidate> books = {{"/f/z.tamselbook", {}, std::nullopt},
                                          {"/f/y.tamselbook", {}, std::timespec{5, 0}},
                                          {"/f/a.tamselbook", {}, std::nullopt},
                                          {"/f/t.kelvarin", {}, std::nullopt}};
  sort_recovery_candidates(books);
  std::vector<std::string> order;
  for (const auto& b : books) order.push_back(b.file.string());
  EXPECT_EQ(order,
            (std::vector<std::string>{"/f/t.kelvarin", "/f/y.tamselbook", "/f/a.tamselbook", "/f/z.tamselbook"}));
}

TEST_F(RecoveryScan, SidecarNamesTheSourceDocumentWithinItsLimits) {
  const fs::path snapshot = folder_ / "tab1.kelvarin";
  write_file(snapshot, "x");
  const fs::path meta = folder_ / "tab1.meta";
  const std::string at_cap_path = "/home/me/" + std::string(kMaxRecoverySidecarBytes - 9, 'a');
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<fs::path> want;
  };
  const Case cases[] = {
      {"a path", "/home/me/cover.tamsel", fs::path("/home/me/cover.tamsel")},
      {"trimmed", " \t/home/me/é.tamsel\r\n\u3000", fs::path("/home/me/é.tamsel")},
      {"exactly the cap", at_cap_path, fs::path(at_cap_path)},
      {"one byte over the cap", at_cap_path + "a", std::nullopt},
      {"only white space", " \n\t ", std::nullopt},
      // A non-UTF-8 path is restored as itself, not dropped or rewritten.
      {"not UTF-8", "/home/\xff.tamsel", fs::path("/home/\xff.tamsel")},
      {"a NUL byte", std::string("/home/a\0b.tamsel", 16), std::nullopt},
      {"inside the autosave folder", (folder_ / "tab1.kelvarin").string(), std::nullopt},
  };
  for (const Case& c : cases) {
    write_file(meta, c.bytes);
    EXPECT_EQ(read_recovery_sidecar(snapshot, folder_), c.want) << c.what;
    const RecoveryScanState s = scan();
    ASSERT_EQ(s.candidates.size(), 1u);
    EXPECT_EQ(s.candidates[0].source_document, c.want) << c.what;
  }
  fs::remove(meta);
  EXPECT_EQ(read_recovery_sidecar(snapshot, folder_), std::nullopt);
  ::mkfifo(meta.c_str(), 0600);  // opening it must not wait for a writer
  EXPECT_EQ(read_recovery_sidecar(snapshot, folder_), std::nullopt);
  fs::remove(meta);
  tamsel::testing::TempDir outside;
  write_file(outside / "meta", "/home/me/linked.tamsel");
  fs::create_symlink(outside / "meta", meta);
  EXPECT_EQ(read_recovery_sidecar(snapshot, folder_), std::nullopt);
}

TEST_F(RecoveryScan, AFolderThatCannotBeListedIsReportedWithoutCandidates) {
  RecoveryScanState s;
  s.candidates.push_back({"/kept", {}, std::nullopt});
  scan_recovery_folder({folder_ / "missing", kOwnId, &claimed_}, s);
  EXPECT_TRUE(s.scan_failed);
  EXPECT_FALSE(s.offer_pending);
  write_file(folder_ / "tab1.kelvarin", "x");
  scan_recovery_folder({folder_, kOwnId, &claimed_}, s);
  EXPECT_FALSE(s.scan_failed);
  EXPECT_EQ(s.file_paths, std::vector<fs::path>{folder_ / "tab1.kelvarin"});
}

}  // namespace
}  // namespace tamsel::app
