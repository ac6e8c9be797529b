#include "platform/staging_file.h"

#include <gtest/gtest.h>
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace tamsel::platform {
namespace {

namespace fs = std::filesystem;

class StagingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tamsel-staging-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    dest_ = dir_ / "doc.bin";
  }
  void TearDown() override {
    set_staging_fault_hook(nullptr);
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  static void write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  int staging_files() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_)) n += is_staging_file_name(e.path().filename().string());
    return n;
  }
  static mode_t mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
  }

  fs::path dir_;
  fs::path dest_;
};

TEST_F(StagingFileTest, NewDestinationIsWrittenPrivately) {
  ASSERT_TRUE(save_bytes_via_staging_file(dest_, "hello").ok());
  EXPECT_EQ(read(dest_), "hello");
  EXPECT_EQ(mode_of(dest_), 0600u);
  EXPECT_EQ(staging_files(), 0);
}

TEST_F(StagingFileTest, FolderFlushReportsAFolderThatCannotBeOpened) {
  EXPECT_TRUE(flush_folder_of(dest_).ok());
  const Status missing = flush_folder_of(dir_ / "gone" / "doc.bin");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, ErrorCode::io);
}

TEST_F(StagingFileTest, ExistingDestinationIsReplacedKeepingItsMode) {
  write(dest_, "old");
  ::chmod(dest_.c_str(), 0640);
  struct stat before {};
  ::stat(dest_.c_str(), &before);
  ASSERT_TRUE(save_bytes_via_staging_file(dest_, "new bytes").ok());
  struct stat after {};
  ::stat(dest_.c_str(), &after);
  EXPECT_EQ(read(dest_), "new bytes");
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_NE(before.st_ino, after.st_ino);  // replaced whole, never written in place
  EXPECT_EQ(staging_files(), 0);
}

TEST_F(StagingFileTest, RefusedDestinations) {
  write(dir_ / "target", "t");
  fs::create_symlink(dir_ / "target", dest_);
  Status r = save_bytes_via_staging_file(dest_, "x");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "destination is a symbolic link and was not replaced: " + dest_.string() +
                                   ". Save to the resolved file path instead");
  EXPECT_EQ(read(dir_ / "target"), "t");

  fs::create_directory(dir_ / "folder");
  r = save_bytes_via_staging_file(dir_ / "folder", "x");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "destination is not a regular file: " + (dir_ / "folder").string());

  write(dir_ / "ro", "ro");
  ::chmod((dir_ / "ro").c_str(), 0444);
  r = save_bytes_via_staging_file(dir_ / "ro", "x");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "destination is read-only: " + (dir_ / "ro").string());

  for (const char* bad : {"", "/", "a/.."}) {
    r = save_bytes_via_staging_file(bad, "x");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "invalid destination path");
  }
  EXPECT_EQ(staging_files(), 0);
}

TEST_F(StagingFileTest, CommitRefusesADestinationChangedSinceInspection) {
  // Device and inode alone miss the last three: the file keeps its inode when
  // rewritten in place, and once the held handle is let go (as the ACL copy
  // does) a file made after a delete usually gets the freed inode number.
  const auto rewrite_same_size_later = [](const fs::path& p) {
    write(p, "ORIGINAL");
    const struct timespec later[2] = {{0, UTIME_OMIT}, {4'000'000'000, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), later, 0);
  };
  struct Change {
    const char* what;
    bool existed;
    bool let_go_of_destination;
    std::function<void(const fs::path&)> change;
    bool refused;
  } changes[] = {
      {"replaced by another file", true, false, [](const fs::path& p) { fs::remove(p); write(p, "other"); }, true},
      {"deleted", true, false, [](const fs::path& p) { fs::remove(p); }, true},
      {"a file appeared", false, false, [](const fs::path& p) { write(p, "appeared"); }, true},
      {"a link appeared", false, false, [](const fs::path& p) { fs::create_symlink("/nonexistent", p); }, false},
      {"unchanged", true, false, [](const fs::path&) {}, false},
      {"unchanged after the ACL copy", true, true, [](const fs::path&) {}, false},
      {"replaced after the ACL copy", true, true, [](const fs::path& p) { fs::remove(p); write(p, "other"); }, true},
      {"rewritten in place", true, true, [](const fs::path& p) { write(p, "changed!!"); }, true},
      {"rewritten in place, same size", true, true, rewrite_same_size_later, true},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove(dest_, ec);
    if (c.existed) write(dest_, "original");
    Result<SaveDestination> d = inspect_save_destination(dest_);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d->identity.has_value(), c.existed);
    Result<StagingFile> s = create_staging_file(*d);
    ASSERT_TRUE(s.ok());
    if (c.let_go_of_destination) {
      ASSERT_TRUE(preserve_destination_acl(*d, s->file.get()).ok());
    }
    ASSERT_TRUE(write_all(s->file.get(), "staged").ok());
    c.change(dest_);
    Status r = commit_staged_file(*d, s->path, dest_, true);
    if (c.refused) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message, "destination changed while the save was being prepared: " + dest_.string());
      EXPECT_TRUE(fs::exists(s->path));
      fs::remove(s->path);
    } else {
      ASSERT_TRUE(r.ok()) << r.error().message;
      EXPECT_EQ(read(dest_), "staged");
    }
  }
}

TEST_F(StagingFileTest, FailureAfterTheStagingWriteLeavesTheOldFile) {
  write(dest_, "old");
  for (StagingStep step : {StagingStep::after_write, StagingStep::before_commit}) {
    set_staging_fault_hook([step](StagingStep at, const fs::path&) -> Status {
      return at == step ? Status(make_error(ErrorCode::io, "simulated crash")) : ok_status();
    });
    Status r = save_bytes_via_staging_file(dest_, "new");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "write failed: simulated crash");
    EXPECT_EQ(read(dest_), "old");
    EXPECT_EQ(staging_files(), 0);
  }
}

TEST_F(StagingFileTest, StagingFileIsKeptWhenItsIdentityCannotBeConfirmed) {
  Result<SaveDestination> d = inspect_save_destination(dest_);
  Result<StagingFile> s = create_staging_file(*d);
  ASSERT_TRUE(s.ok());
  const fs::path staging = s->path;
  s->file.reset();
  fs::remove(staging);
  write(staging, "someone else's");  // a new file under the same name
  const std::string text = fail_staged_write(staging, "boom", FileIdentity{1, 2, 0, 0, 0});
  EXPECT_EQ(text, "write failed: boom; Tamsel retained the staging file at " + staging.string() +
                      " because it could not confirm the file at that path is the one this save created");
  EXPECT_TRUE(fs::exists(staging));
  EXPECT_EQ(fail_staged_write(staging, "boom", std::nullopt).rfind("write failed: boom; Tamsel retained", 0), 0u);
}

TEST_F(StagingFileTest, PersistNeverReplaces) {
  Result<StagedSave> save = prepare_staged_save(dest_);
  ASSERT_TRUE(save.ok());
  ASSERT_TRUE(write_all(save->staging.file.get(), "first").ok());
  write(dest_, "squatter");
  Status r = persist_staging_file(*save);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.rfind("write failed: ", 0), 0u);
  EXPECT_EQ(read(dest_), "squatter");
  EXPECT_EQ(staging_files(), 0);

  fs::remove(dest_);
  save = prepare_staged_save(dest_);
  ASSERT_TRUE(write_all(save->staging.file.get(), "first").ok());
  ASSERT_TRUE(persist_staging_file(*save).ok());
  EXPECT_EQ(read(dest_), "first");
}

TEST_F(StagingFileTest, StagingNamesAreExclusiveAndWellFormed) {
  Result<SaveDestination> d = inspect_save_destination(dest_);
  Result<StagingFile> a = create_staging_file(*d);
  Result<StagingFile> b = create_staging_file(*d);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(a->path, b->path);
  EXPECT_TRUE(is_staging_file_name(a->path.filename().string()));
  EXPECT_EQ(a->path.parent_path(), dir_);
  EXPECT_EQ(mode_of(a->path), 0600u);
  EXPECT_FALSE(is_staging_file_name(".tamsel-tmp-0123456789ABCDEF0123456789abcdef"));

}

TEST_F(StagingFileTest, AccessControlListIsCopied) {
  write(dest_, "old");
  acl_t acl = acl_from_text("u::rw-,u:65534:r--,g::---,m::r--,o::---");
  ASSERT_NE(acl, nullptr);
  if (acl_set_file(dest_.c_str(), ACL_TYPE_ACCESS, acl) != 0) {
    acl_free(acl);
    GTEST_SKIP() << "no POSIX ACLs on this file system";
  }
  acl_free(acl);
  ASSERT_TRUE(save_bytes_via_staging_file(dest_, "new").ok());
  acl_t got = acl_get_file(dest_.c_str(), ACL_TYPE_ACCESS);
  ASSERT_NE(got, nullptr);
  char* text = acl_to_any_text(got, nullptr, ',', 0);
  EXPECT_STREQ(text, "user::rw-,user:nobody:r--,group::---,mask::r--,other::---");
  acl_free(text);
  acl_free(got);
}

TEST_F(StagingFileTest, SweepRemovesOnlyDeadWritersLeftovers) {
  const fs::path dead = dir_ / ".tamsel-tmp-00000000000000000000000000000001";
  const fs::path other = dir_ / ".tamsel-tmp-notours";
  write(dead, "x");
  write(other, "y");
  Result<SaveDestination> d = inspect_save_destination(dest_);
  Result<StagingFile> live = create_staging_file(*d);  // holds its lock while open
  ASSERT_TRUE(live.ok());
  remove_stale_staging_files(dir_);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(live->path));
}

}  // namespace
}  // namespace tamsel::platform
