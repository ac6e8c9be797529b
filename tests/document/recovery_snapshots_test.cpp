// Recovery snapshot names, their reservation markers, the sidecar and the
// autosave session lock, in a private temporary folder.
#include "document/recovery_snapshots.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "document/recovery_files.h"
#include "support/temp_dir.h"

namespace tamsel::document {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSnapshotTestNs = "123-ab-CD";

std::string gpu_failure_stem(std::string_view ns, std::uint64_t counter, std::string_view key) {
  return "gpu-failure-" + std::string(ns) + "--" + std::to_string(counter) + "-" + std::string(key);
}

// The counter value the next reservation will take (the counter is process-wide).
std::uint64_t next_snapshot_counter() {
  testing::TempDir scratch;
  auto r = reserve_recovery_snapshot(scratch.path(), kSnapshotTestNs, "probe", "kelvarin");
  if (!r) return 0;
  const std::string stem = r->snapshot_path().stem().string();
  return std::stoull(stem.substr(stem.rfind("--") + 2)) + 1;
}

std::size_t count_snapshot_files_with_extension(const fs::path& folder, std::string_view ext) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(folder)) n += e.path().extension() == ext;
  return n;
}

std::string read_snapshot_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void touch_snapshot_file(const fs::path& p) { std::ofstream(p, std::ios::binary) << ""; }

TEST(RecoveryNamespace, ValidationTable) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"123-ab-CD", true},      {"+123-ab-cd", true},       {"4294967295-0-0", true},
      {"123-ab", false},        {"123-ab-cd-ef", false},    {"-ab-cd", false},
      {"+-ab-cd", false},       {"4294967296-a-b", false},  {"12-xy-0", false},
      {"12--0", false},         {"12-0-", false},           {"", false},
      {"1 -a-b", false},        {"++1-a-b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_recovery_namespace(c.text), c.valid) << c.text;

  // The process's own namespace passes both its own check and the one the
  // start-up scan applies to names in the recovery folder.
  const std::string& ns = recovery_session_namespace();
  EXPECT_EQ(&ns, &recovery_session_namespace());
  EXPECT_TRUE(is_valid_recovery_namespace(ns)) << ns;
  EXPECT_TRUE(is_valid_session_id(ns)) << ns;
  EXPECT_EQ(ns.substr(ns.rfind('-')), "-0");
  EXPECT_EQ(recovery_session_id(fs::path(gpu_failure_stem(ns, 7, "tab3") + ".kelvarin")), ns);
  EXPECT_EQ(format_recovery_namespace(4242, 0x17979cfe362a0000ull, 10), "4242-17979cfe362a0000-a");
}

// What is already in the folder decides which counter value a reservation
// ends on; failures leave no marker behind.
TEST(RecoveryReservationTable, CollisionsCostAnAttemptAndNeverLeaveAMarker) {
  enum class Occupy { nothing, first_marker, first_snapshot, all_64_snapshots, no_folder, bad_namespace };
  const struct {
    const char* name;
    Occupy occupy;
    std::optional<std::uint64_t> lands_on;  // offset from the first value tried
    std::string_view error;
  } cases[] = {
      {"empty folder", Occupy::nothing, 0, {}},
      {"marker of the first name", Occupy::first_marker, 1, {}},
      {"snapshot of the first name", Occupy::first_snapshot, 1, {}},
      {"64 names taken", Occupy::all_64_snapshots, std::nullopt, kNoUniqueRecoveryName},
      {"missing folder", Occupy::no_folder, std::nullopt,
       "could not reserve recovery snapshot: No such file or directory"},
      {"bad namespace", Occupy::bad_namespace, std::nullopt, kInvalidRecoveryNamespace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::uint64_t first = next_snapshot_counter();
    const fs::path folder = c.occupy == Occupy::no_folder ? dir / "absent" : dir.path();
    switch (c.occupy) {
      case Occupy::first_marker: touch_snapshot_file(folder / (gpu_failure_stem(kSnapshotTestNs, first, "tab5") + ".reserve")); break;
      case Occupy::first_snapshot: touch_snapshot_file(folder / (gpu_failure_stem(kSnapshotTestNs, first, "tab5") + ".kelvarin")); break;
      case Occupy::all_64_snapshots:
        for (std::uint64_t i = 0; i < 64; ++i) touch_snapshot_file(folder / (gpu_failure_stem(kSnapshotTestNs, first + i, "tab5") + ".kelvarin"));
        break;
      default: break;
    }
    const std::size_t markers_before = c.occupy == Occupy::no_folder ? 0 : count_snapshot_files_with_extension(folder, ".reserve");
    auto r = reserve_recovery_snapshot(folder, c.occupy == Occupy::bad_namespace ? "12--0" : kSnapshotTestNs, "tab5", "kelvarin");
    if (!c.lands_on) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message, c.error);
      if (c.occupy != Occupy::no_folder) {
        EXPECT_EQ(count_snapshot_files_with_extension(folder, ".reserve"), markers_before);
      }
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error().message;
    const std::string stem = gpu_failure_stem(kSnapshotTestNs, first + *c.lands_on, "tab5");
    EXPECT_EQ(r->snapshot_path(), folder / (stem + ".kelvarin"));
    EXPECT_EQ(r->marker_path(), folder / (stem + ".reserve"));
    EXPECT_TRUE(fs::is_regular_file(r->snapshot_path()));
    EXPECT_EQ(fs::file_size(r->marker_path()), 0u);
    EXPECT_EQ(count_snapshot_files_with_extension(folder, ".reserve"), markers_before + 1);
  }
}

// Dropped unkept, both files go; kept, the snapshot stays and the marker goes
// at once. The counter is process-wide: the next name follows in any folder.
TEST(RecoveryReservationTable, DropAndKeep) {
  testing::TempDir a, b;
  fs::path dropped_snapshot, dropped_marker, kept_snapshot;
  std::uint64_t first = 0;
  {
    auto r = reserve_recovery_snapshot(a.path(), kSnapshotTestNs, "book", "tamselbook");
    ASSERT_TRUE(r.ok());
    dropped_snapshot = r->snapshot_path();
    dropped_marker = r->marker_path();
    const std::string stem = dropped_snapshot.stem().string();
    first = std::stoull(stem.substr(stem.rfind("--") + 2));
  }
  EXPECT_FALSE(fs::exists(dropped_snapshot));
  EXPECT_FALSE(fs::exists(dropped_marker));

  auto kept = reserve_recovery_snapshot(b.path(), kSnapshotTestNs, "book", "tamselbook");
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->snapshot_path().filename(), gpu_failure_stem(kSnapshotTestNs, first + 1, "book") + ".tamselbook");
  kept->keep();
  EXPECT_FALSE(fs::exists(kept->marker_path()));
  kept_snapshot = kept->snapshot_path();
  { auto gone = std::move(kept).value(); }
  EXPECT_TRUE(fs::exists(kept_snapshot));
}

// A written snapshot keeps its bytes and gets a sidecar naming its source;
// a source inside the recovery folder is not named; a failed write leaves
// nothing behind.
TEST(RecoverySnapshotWrite, SidecarAndFailedWrite) {
  testing::TempDir dir;
  touch_snapshot_file(dir / "inside.kelvarin");
  auto writer = [](std::string bytes) {
    return [bytes](const fs::path& p) -> Status {
      std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
      return ok_status();
    };
  };
  const struct {
    const char* name;
    std::optional<fs::path> own;
    std::string sidecar;
  } cases[] = {
      {"own path", fs::path("/home/artist/cat.tamsel"), "/home/artist/cat.tamsel"},
      {"no path", std::nullopt, ""},
      {"inside the recovery folder", dir / "inside.kelvarin", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto written = write_recovery_snapshot(dir.path(), kSnapshotTestNs, "tab9", "kelvarin", c.own, writer("pixels"));
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(read_snapshot_text(*written), "pixels");
    EXPECT_EQ(read_snapshot_text(recovery_sidecar_path(*written)), c.sidecar);
  }
  EXPECT_EQ(count_snapshot_files_with_extension(dir.path(), ".reserve"), 0u);

  const auto before = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
  auto failed = write_recovery_snapshot(dir.path(), kSnapshotTestNs, "tab9", "kelvarin", std::nullopt,
                                        [](const fs::path&) -> Status { return make_error(ErrorCode::io, "disk full"); });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "disk full");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), before);
}

// The session lock is exclusive and taken without waiting.
TEST(AutosaveSessionLock, ExclusiveWithoutWaiting) {
  testing::TempDir dir;
  auto held = try_lock_autosave_session(dir.path(), "77-a-0");
  ASSERT_TRUE(held);
  EXPECT_TRUE(fs::exists(dir / ".autosave-session-77-a-0.lock"));
  EXPECT_FALSE(try_lock_autosave_session(dir.path(), "77-a-0"));
  EXPECT_TRUE(try_lock_autosave_session(dir.path(), "78-a-0"));
  held->release();
  EXPECT_TRUE(try_lock_autosave_session(dir.path(), "77-a-0"));
}

TEST(ForgetRecentPaths, RemovesFromEveryListAndReturnsTheHomeEntry) {
  settings::Settings s;
  s.recent_files = {"/a/one.tamsel", "/a/two.tamsel", "/a//one.tamsel/"};
  s.recent_books = {"/a/one.tamsel", "/b/book.tamselbook"};
  settings::HomeRecentEntry entry;
  entry.path = "/a/one.tamsel";
  entry.width = 640;
  s.home_recent = {entry};
  auto removed = forget_recent_paths(s, "/a/one.tamsel");
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, entry);
  EXPECT_EQ(s.recent_files, std::vector<fs::path>{"/a/two.tamsel"});
  EXPECT_EQ(s.recent_books, std::vector<fs::path>{"/b/book.tamselbook"});
  EXPECT_TRUE(s.home_recent.empty());
  EXPECT_FALSE(forget_recent_paths(s, "/a/one.tamsel"));
}

}  // namespace
}  // namespace tamsel::document
