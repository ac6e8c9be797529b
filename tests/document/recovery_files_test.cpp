// Names in the autosave folder and the inside-the-folder test.
#include "document/recovery_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace tamsel::document {
namespace {

TEST(RecoveryFiles, SessionIdsHaveTheFormAProcessGivesThem) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"4242-17979cfe362a0000-0", true}, {"1-0-0", true},     {"18446744073709551615-ffffffffffffffff-1a", true},
      {"18446744073709551616-1-0", false},  // the process id beyond 64 bits
      {"1-10000000000000000-0", false},     // the time beyond 64 bits
      {"1-ABC-0", false},   {"1-abc", false},  {"1--0", false},   {"-1-0", false}, {"1-2-3-4", false},
      {"1-2-g", false},     {"a-2-3", false},  {"+1-2-3", false}, {"", false},     {" 1-2-3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_session_id(c.text), c.valid) << c.text;
}

TEST(RecoveryFiles, RecoveryFileNamesGiveTheirSessionAndTabIndex) {
  const struct {
    const char* name;
    std::optional<std::string> session;
    std::optional<uint64_t> tab;
  } cases[] = {
      {"tab3-1-2-0.kelvarin", "1-2-0", 3},
      {"tab+12-1-2-0.kelvarin", "1-2-0", 12},
      {"book-1-2-0.tamselbook", "1-2-0", std::nullopt},
      {"gpu-failure-1-2-0--tab0.kelvarin", "1-2-0", std::nullopt},
      {"gpu-failure-1-2-0--book.tamselbook", "1-2-0", std::nullopt},
      {"gpu-failure-1-2-0.kelvarin", std::nullopt, std::nullopt},  // no "--"
      {"book-1-2-0.kelvarin", std::nullopt, std::nullopt},         // a Book name needs the Book extension
      {"tab3-1-2-0.tamselbook", std::nullopt, 3},
      {"tab3-1-2-0.meta", std::nullopt, 3},
      {"tab3-not-an-id.kelvarin", std::nullopt, 3},
      {"tab18446744073709551616-1-2-0.kelvarin", "1-2-0", std::nullopt},
      {"tabx-1-2-0.kelvarin", "1-2-0", std::nullopt},
      {"tab-1-2-0.kelvarin", "1-2-0", std::nullopt},
      {"notes.kelvarin", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(recovery_session_id(c.name), c.session) << c.name;
    EXPECT_EQ(recovery_tab_index(c.name), c.tab) << c.name;
  }
  EXPECT_EQ(session_lock_file_name("1-2-0"), ".autosave-session-1-2-0.lock");
}

TEST(RecoveryFiles, InsideAFolderMeansItsCanonicalPathLiesUnderIt) {
  testing::TempDir dir;
  const auto folder = dir / "autosave";
  std::filesystem::create_directories(folder / "sub");
  std::filesystem::create_directories(dir / "autosave2");
  std::ofstream(folder / "sub" / "a.tamsel") << "x";
  std::ofstream(dir / "autosave2" / "b.tamsel") << "x";
  std::filesystem::create_symlink(folder / "sub" / "a.tamsel", dir / "link.tamsel");
  EXPECT_TRUE(is_inside_folder(folder / "sub" / "a.tamsel", folder));
  EXPECT_TRUE(is_inside_folder(folder / "sub" / ".." / "sub", folder));
  EXPECT_TRUE(is_inside_folder(dir / "link.tamsel", folder));  // where it really is
  EXPECT_FALSE(is_inside_folder(dir / "autosave2" / "b.tamsel", folder));
  EXPECT_FALSE(is_inside_folder(folder / "missing.tamsel", folder));  // cannot be canonicalised
  EXPECT_FALSE(is_inside_folder(folder / "sub", dir / "missing"));
}

TEST(RecoveryFiles, TabRecoveryCopyIsNamedForItsTabAndGivesTheWritersResult) {
  const std::vector<std::uint8_t> data{1, 2, 3};
  std::string seen_name;
  std::optional<std::filesystem::path> seen_path;
  std::size_t seen_bytes = 0;
  const SaveRecoverySnapshotNow writer = [&](std::span<const std::uint8_t> bytes, std::string_view name,
                                             const std::optional<std::filesystem::path>& path) -> Status {
    seen_bytes = bytes.size();
    seen_name = name;
    seen_path = path;
    if (!path) return make_error(ErrorCode::io, "the recovery directory is unavailable");
    return ok_status();
  };
  EXPECT_TRUE(save_tab_recovery_copy(writer, 12, std::filesystem::path("/art/cat.tamsel"), data).ok());
  EXPECT_EQ(seen_name, "tab12");
  EXPECT_EQ(seen_path, std::filesystem::path("/art/cat.tamsel"));
  EXPECT_EQ(seen_bytes, 3u);
  // The name reads back as that tab once the writer has added the session.
  EXPECT_EQ(recovery_tab_index(seen_name + "-1-2-3.kelvarin"), 12u);

  const Status failed = save_tab_recovery_copy(writer, 0, std::nullopt, data);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "the recovery directory is unavailable");
  EXPECT_EQ(seen_name, "tab0");
}


TEST(RecoveryFiles, SnapshotPathsCarryTheTabIndexAndTheRecoveryId) {
  const std::filesystem::path folder("/cfg/autosave");
  const RecoveryPaths tab0 = tab_recovery_paths(folder, 0, "x");
  EXPECT_EQ(tab0.document, folder / "tab0-x.kelvarin");
  EXPECT_EQ(tab0.meta, folder / "tab0-x.meta");
  const RecoveryPaths book = book_recovery_paths(folder, "x");
  EXPECT_EQ(book.document, folder / "book-x.tamselbook");
  EXPECT_EQ(book.meta, folder / "book-x.meta");
  // Two tabs of one instance differ in the index, two instances in the id.
  EXPECT_NE(tab_recovery_paths(folder, 1, "x").document, tab0.document);
  EXPECT_NE(tab_recovery_paths(folder, 0, "y").document, tab0.document);
}

// Names read back from the settings or found in the folder are opened, moved
// or deleted only in the exact form the recovery code makes.
TEST(RecoveryFiles, OnlyGeneratedNamesCountAsRecoveryFiles) {
  const struct {
    const char* name;
    bool plain;
    bool with_meta;
  } cases[] = {
      {"tab0-1-2-0.kelvarin", true, true},
      {"tab12-1-2-0.meta", false, true},
      {"book-1-2-0.tamselbook", true, true},
      {"book-1-2-0.meta", false, true},
      {"gpu-failure-1-2-0--3-tab0.kelvarin", true, true},
      {"gpu-failure-1-2-0--3-book.tamselbook", true, true},
      {"gpu-failure-1-2-0--3-tab0.reserve", false, false},
      {"tab+1-1-2-0.kelvarin", false, false},  // readable, but never generated
      {"tab-1-2-0.kelvarin", false, false},
      {"tab0-1-2-0.tamselbook", false, false},
      {"book-1-2-0.kelvarin", false, false},
      {"tab0-1-2.kelvarin", false, false},
      {"gpu-failure-1-2-0--a.b.kelvarin", false, false},
      {"gpu-failure-1-2-0--.kelvarin", false, false},
      {"cover.kelvarin", false, false},
      {"../settings.toml", false, false},
      {"tab0-1-2-0.kelvarin.meta", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_generated_recovery_name(c.name), c.plain) << c.name;
    EXPECT_EQ(is_generated_recovery_name(c.name, true), c.with_meta) << c.name;
  }
  const std::filesystem::path folder("/cfg/autosave");
  EXPECT_TRUE(is_generated_recovery_path(folder / "tab0-1-2-0.kelvarin", folder));
  EXPECT_TRUE(is_generated_recovery_path(folder / "tab0-1-2-0.kelvarin", "/cfg/autosave/"));
  EXPECT_FALSE(is_generated_recovery_path(folder / "sub" / "tab0-1-2-0.kelvarin", folder));
  EXPECT_FALSE(is_generated_recovery_path("/elsewhere/tab0-1-2-0.kelvarin", folder));
  EXPECT_FALSE(is_generated_recovery_path(folder / ".." / "tab0-1-2-0.kelvarin", folder));
}

}  // namespace
}  // namespace tamsel::document
