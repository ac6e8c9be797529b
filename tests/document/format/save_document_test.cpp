#include "document/format/document_save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/format/native_container.h"
#include "document/format/native_reader.h"
#include "document/format/raw_stream_writer.h"
#include "document/format/readback_check.h"
#include "document/format/sample_records.h"
#include "platform/staging_file.h"

namespace tamsel::format {
namespace {

namespace fs = std::filesystem;

Bytes read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A fresh folder per test, holding an existing document.
class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("save_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    dest_ = dir_ / "picture.tamsel";
    old_ = Bytes{'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
    write_file(dest_, old_);
  }
  void TearDown() override {
    set_native_save_fault_hook({});
    platform::set_staging_fault_hook({});
    fs::remove_all(dir_);
  }
  std::vector<fs::path> staging_leftovers() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (platform::is_staging_file_name(e.path().filename().string())) out.push_back(e.path());
    }
    return out;
  }
  fs::path dir_, dest_;
  Bytes old_;
};

// Folders, masks, a folder mask, packed and raw-sized tiles and a history.
DocFileV70 sample_document() {
  DocFileV70 r;
  r.doc = test::rich_document();
  r.folder_masks.push_back({10, true, {Bytes{3, 3}, std::nullopt}});
  r.doc.layers[1].tiles[1] = Bytes(256 * 256 * 4, 0x5a);
  r.key_tracks.push_back({1, 12, {}});
  return r;
}

// A document of a few MiB whose tile bodies do not repeat.
DocFileV70 large_document() {
  DocFileV70 r;
  r.doc.width = r.doc.height = 1024;
  uint32_t seed = 12345;
  for (uint64_t id = 1; id <= 2; ++id) {
    LayerData l;
    l.id = id;
    l.tiles.resize(16);
    for (size_t s = 0; s < 16; s += 2) {
      Bytes body(200'000);
      for (auto& b : body) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
      l.tiles[s] = std::move(body);
    }
    r.doc.layers.push_back(std::move(l));
  }
  return r;
}

Bytes container_of(DocFileV70 r, std::optional<std::span<const uint8_t>> thumb = std::nullopt) {
  auto out = build_native_save_bytes(std::move(r), thumb, false);
  EXPECT_TRUE(out);
  return std::get<NativeContainer>(*out).bytes;
}

std::vector<std::string> entry_names(const Bytes& zip) {
  auto c = extract_container_entries(zip);
  EXPECT_TRUE(c);
  std::vector<std::string> names;
  for (const auto& e : c->entries) names.push_back(e.name);
  return names;
}

TEST(SaveBytes, TheContainerHoldsEveryTileInItsOwnEntry) {
  const Bytes thumb = {0x89, 'P', 'N', 'G'};
  const Bytes zip = container_of(sample_document(), std::span<const uint8_t>(thumb));
  EXPECT_EQ(entry_names(zip),
            (std::vector<std::string>{"mimetype", "manifest.bin", "layers/1.tiles", "layers/2.tiles",
                                      "masks/2.tiles", "gmasks/10.tiles",
                                      "Thumbnails/thumbnail.png"}));
  auto c = extract_container_entries(zip);
  auto view = locate_manifest(*c);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->version, 70u);
  auto manifest = decode_manifest_entry(view->version, view->record);
  ASSERT_TRUE(manifest);
  const auto absent = [](const TileList& t) {
    return std::none_of(t.begin(), t.end(), [](const auto& s) { return s.has_value(); });
  };
  for (const auto& l : manifest->doc.layers) EXPECT_TRUE(absent(l.tiles));
  for (const auto& m : manifest->doc.masks) EXPECT_TRUE(absent(m.tiles));
  for (const auto& m : manifest->folder_masks) EXPECT_TRUE(absent(m.tiles));

  // Without tiles: the two required entries and the thumbnail only.
  DocFileV70 bare;
  bare.doc.layers.push_back({1, "", 0, 1, true, {std::nullopt}});
  EXPECT_EQ(entry_names(container_of(bare)), (std::vector<std::string>{"mimetype", "manifest.bin"}));
  EXPECT_EQ(entry_names(container_of(bare, std::span<const uint8_t>(thumb))),
            (std::vector<std::string>{"mimetype", "manifest.bin", "Thumbnails/thumbnail.png"}));
}

TEST(SaveBytes, TheClassicSwitchGivesARawStreamInTheChosenVersion) {
  const DocFileV70 r = sample_document();
  auto out = build_native_save_bytes(r, std::nullopt, true);
  ASSERT_TRUE(out);
  const auto& classic = std::get<NativeClassic>(*out);
  EXPECT_EQ(classic.document.version, 45u);  // key track kind 12
  DocFileV70 expect = r;
  expect.doc.format_version = 45;
  EXPECT_TRUE(wire_equal(classic.document.record, expect));  // every tile still in its slot
}

// 65,536 entries (two, a stream per layer and the thumbnail) do not fit a ZIP32 archive: the same document is saved as a
// raw stream, with every tile back in its slot, and no error.
TEST(SaveBytes, AContainerPastTheEntryCeilingFallsBackToARawStream) {
  DocFileV70 r;
  r.doc.width = r.doc.height = 256;
  r.doc.layers.resize(65'533);
  for (size_t i = 0; i < r.doc.layers.size(); ++i) {
    r.doc.layers[i].id = i + 1;
    r.doc.layers[i].tiles = {Bytes{static_cast<uint8_t>(i)}};
  }
  DocFileV70 expect = r;
  expect.doc.format_version = kOldestWrittenVersion;
  // 65,535 entries still fit.
  EXPECT_TRUE(std::holds_alternative<NativeContainer>(*build_native_save_bytes(r, std::nullopt, false)));
  const Bytes thumb = {1};
  auto out = build_native_save_bytes(std::move(r), std::span<const uint8_t>(thumb), false);
  ASSERT_TRUE(out);
  ASSERT_TRUE(std::holds_alternative<NativeClassic>(*out));
  const auto& classic = std::get<NativeClassic>(*out);
  EXPECT_EQ(classic.document.version, kOldestWrittenVersion);
  EXPECT_TRUE(wire_equal(classic.document.record, expect));
}

TEST(SaveBytes, AManifestRecordCheckFailsTheSave) {
  DocFileV70 r;
  r.doc.reference_boards.items.resize(2);
  auto out = build_native_save_bytes(std::move(r), std::nullopt, false);
  ASSERT_FALSE(out);
  EXPECT_TRUE(out.error().message.starts_with("native manifest encode failed: "));
  EXPECT_NE(out.error().message.find("document has multiple reference boards"), std::string::npos);
}

// Both forms: save, open the file again, save what was opened: the same bytes.
TEST_F(SaveTest, SaveOpenSaveGivesIdenticalBytes) {
  for (bool classic : {false, true}) {
    SCOPED_TRACE(classic ? "raw stream" : "container");
    auto first = build_native_save_bytes(sample_document(), std::nullopt, classic);
    ASSERT_TRUE(first);
    auto saved = write_native_document_file(dest_, *first);
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_FALSE(saved->has_value());
    const Bytes file = read_file(dest_);

    Result<DocFileV70> opened = make_error(ErrorCode::unknown, "");
    if (classic) {
      const uint32_t version = file[8] | file[9] << 8 | file[10] << 16 | uint32_t{file[11]} << 24;
      opened = decode_slice<DocFileV70>(std::span(file).subspan(8), WireContext{version});
    } else {
      auto stream = read_native_container_stream(file);
      ASSERT_TRUE(stream) << stream.error().message;
      EXPECT_TRUE(stream->warnings.empty());
      opened = decode_slice<DocFileV70>(std::span(stream->raw_stream).subspan(8));
    }
    ASSERT_TRUE(opened) << opened.error().message;
    auto second = build_native_save_bytes(std::move(*opened), std::nullopt, classic);
    ASSERT_TRUE(second);
    ASSERT_TRUE(write_native_document_file(dest_, *second));
    EXPECT_EQ(read_file(dest_), file);
    if (classic) {
      auto direct = raw_stream_bytes(std::get<NativeClassic>(*second).document);
      EXPECT_EQ(*direct, file);
    } else {
      EXPECT_EQ(std::get<NativeContainer>(*second).bytes, file);
    }
  }
  EXPECT_TRUE(staging_leftovers().empty());
}

// What either form writes, the reader opens to the same record: the raw
// stream in every version the content chooses, down to the oldest.
TEST_F(SaveTest, TheReaderOpensWhatEitherFormWrites) {
  DocFileV70 plain;
  plain.doc.width = 600;
  plain.doc.height = 300;
  plain.doc.layers.push_back({1, "Paper", 0, 1, true, {Bytes{1, 0, 0, 1, 0, 9, 9, 9, 255}, std::nullopt,
                                                        std::nullopt, std::nullopt, std::nullopt,
                                                        std::nullopt}});
  DocFileV70 folders = plain;
  folders.doc.groups.push_back({10, "Folder", 0, 1, true, {}});
  DocFileV70 raster = plain;
  raster.doc.layers.push_back({2, "Ink", 3, 0.5f, true, {std::nullopt, Bytes(256 * 256 * 4 + 1, 7),
                                                          std::nullopt, std::nullopt, std::nullopt,
                                                          std::nullopt}});
  raster.doc.layers[1].tiles[1]->front() = 0;
  raster.doc.masks.push_back({2, true, {Bytes{1, 0, 0, 1, 0, 0, 0, 0, 255}, std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt}});
  raster.doc.groups.push_back({10, "Folder", 0, 1, true, {1, 2}});
  raster.folder_masks.push_back({10, true, {std::nullopt, std::nullopt, Bytes{1, 0, 0, 1, 0, 1, 1, 1, 1},
                                            std::nullopt, std::nullopt, std::nullopt}});
  raster.doc.history.undo_edits.push_back(TilesChanged{1, {{0, std::nullopt}}});
  raster.doc.history.redo_edits.push_back(LayerAdded{1});
  const std::pair<const char*, DocFileV70> docs[] = {
      {"plain raster", plain}, {"empty folder", folders}, {"folders, masks and history", raster}};
  for (const auto& [what, doc] : docs) {
    for (bool classic : {false, true}) {
      SCOPED_TRACE(std::string(what) + (classic ? ", raw stream" : ", container"));
      ASSERT_TRUE(write_native_document_file(dest_, *build_native_save_bytes(doc, std::nullopt, classic)));
      auto opened = read_native_document_at_path(dest_);
      ASSERT_TRUE(opened) << opened.error().message;
      DocFileV70 expect = doc;
      expect.doc.format_version = 70;
      expect.doc.vector_handles = {};
      EXPECT_EQ(opened->stored_version,
                classic ? std::max(select_raw_stream_version(doc), kOldestWrittenVersion) : 70u);
      EXPECT_TRUE(wire_equal(opened->record, expect));
    }
  }
}

TEST_F(SaveTest, AReadBackFaultSavesNothing) {
  const NativeSaveBytes payload = *build_native_save_bytes(sample_document(), std::nullopt, false);
  const uint64_t size = std::get<NativeContainer>(payload).bytes.size();
  // The disk holds one byte more than was written.
  set_native_save_fault_hook([](NativeSaveStep step, uint64_t bytes, int fd) -> Status {
    if (step == NativeSaveStep::written) {
      const uint8_t z = 0;
      if (::pwrite(fd, &z, 1, static_cast<off_t>(bytes)) != 1) return make_error(ErrorCode::io, "pwrite");
    }
    return ok_status();
  });
  auto saved = write_native_document_file(dest_, payload);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message,
            "write failed: the file did not read back correctly (it is " + std::to_string(size + 1) +
                " bytes on disk but " + std::to_string(size) +
                " were written). Nothing was saved, so the previous version is intact. Please save "
                "again, ideally somewhere else.");
  EXPECT_EQ(read_file(dest_), old_);
  EXPECT_TRUE(staging_leftovers().empty());
}

TEST_F(SaveTest, FailuresLeaveTheDestinationAsItWas) {
  struct Case {
    const char* what;
    bool classic;
    DocFileV70 doc;
    std::optional<NativeSaveStep> fail_at;
    std::string text_start;
  };
  DocFileV70 two_boards;
  two_boards.doc.reference_boards.items.resize(2);
  const Case cases[] = {
      {"raw stream encoder refusal", true, two_boards, std::nullopt,
       "write failed: encode failed: "},
      {"write fails mid-way", false, large_document(), NativeSaveStep::writing, "write failed: boom"},
      {"raw write fails mid-way", true, large_document(), NativeSaveStep::writing, "write failed: boom"},
      {"after the read-back", false, sample_document(), NativeSaveStep::checked, "write failed: boom"},
      {"after the sync", true, sample_document(), NativeSaveStep::synced, "write failed: boom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NativeSaveBytes payload = c.classic ? NativeSaveBytes{build_classic_payload(c.doc)}
                                        : *build_native_save_bytes(c.doc, std::nullopt, false);
    set_native_save_fault_hook([&](NativeSaveStep step, uint64_t, int) -> Status {
      if (c.fail_at && step == *c.fail_at) return make_error(ErrorCode::io, "boom");
      return ok_status();
    });
    auto saved = write_native_document_file(dest_, payload);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().message.starts_with(c.text_start)) << saved.error().message;
    EXPECT_EQ(read_file(dest_), old_);
    EXPECT_TRUE(staging_leftovers().empty());
  }
}

TEST_F(SaveTest, ASymbolicLinkAtTheDestinationIsRefused) {
  const fs::path link = dir_ / "link.tamsel";
  fs::create_symlink(dest_, link);
  auto saved =
      write_native_document_file(link, *build_native_save_bytes(sample_document(), std::nullopt, false));
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().message.starts_with("destination is a symbolic link and was not replaced"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(dest_), old_);
  EXPECT_TRUE(staging_leftovers().empty());
}

TEST_F(SaveTest, TheDestinationsAclSurvivesASave) {
  acl_t acl = acl_from_text("u::rw-,u:65534:r--,g::r--,m::r--,o::---");
  ASSERT_NE(acl, nullptr);
  const int rc = acl_set_file(dest_.c_str(), ACL_TYPE_ACCESS, acl);
  acl_free(acl);
  if (rc != 0) GTEST_SKIP() << "the file system refuses ACLs: " << std::strerror(errno);
  const auto acl_text = [&] {
    acl_t a = acl_get_file(dest_.c_str(), ACL_TYPE_ACCESS);
    char* t = acl_to_any_text(a, nullptr, ',', TEXT_NUMERIC_IDS);
    std::string s = t;
    acl_free(t);
    acl_free(a);
    return s;
  };
  const std::string before = acl_text();
  ASSERT_NE(before.find("user:65534:r--"), std::string::npos) << before;
  for (bool classic : {false, true}) {
    ASSERT_TRUE(write_native_document_file(
        dest_, *build_native_save_bytes(sample_document(), std::nullopt, classic)));
    EXPECT_EQ(acl_text(), before);
  }
}

// A real process is killed with SIGKILL while it saves: the previous file
// stays whole, and the leftover staging file is swept once its writer is gone.
TEST_F(SaveTest, ASaveKilledAtAnyPointLeavesThePreviousFile) {
  struct Point {
    const char* what;
    bool classic;
    std::optional<NativeSaveStep> step;  // none: just before the rename
    uint64_t min_bytes;
  };
  const Point points[] = {
      {"container after its first MiB", false, NativeSaveStep::writing, 1},
      {"container after its third MiB", false, NativeSaveStep::writing, 3 << 20},
      {"raw stream after its first buffer", true, NativeSaveStep::writing, 1},
      {"raw stream after 2 MiB", true, NativeSaveStep::writing, 2 << 20},
      {"written, before the read-back", false, NativeSaveStep::written, 0},
      {"read back, before the sync", true, NativeSaveStep::checked, 0},
      {"synced, before the commit", false, NativeSaveStep::synced, 0},
      {"at the rename", false, std::nullopt, 0},
  };
  const DocFileV70 doc = large_document();
  const NativeSaveBytes container = *build_native_save_bytes(doc, std::nullopt, false);
  const NativeSaveBytes raw = build_classic_payload(doc);
  const uint64_t container_size = std::get<NativeContainer>(container).bytes.size();
  for (const Point& p : points) {
    SCOPED_TRACE(p.what);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(pipe_fds[0]);
      const int signal_fd = pipe_fds[1];
      const auto stop_here = [signal_fd] {
        const char c = 'k';
        (void)!::write(signal_fd, &c, 1);
        for (;;) ::pause();
      };
      if (p.step) {
        set_native_save_fault_hook([&](NativeSaveStep step, uint64_t bytes, int) -> Status {
          if (step == *p.step && bytes >= p.min_bytes) stop_here();
          return ok_status();
        });
      } else {
        platform::set_staging_fault_hook([&](platform::StagingStep step, const fs::path&) -> Status {
          if (step == platform::StagingStep::before_commit) stop_here();
          return ok_status();
        });
      }
      (void)write_native_document_file(dest_, p.classic ? raw : container);
      ::_exit(3);  // never reached: the save stops at its point
    }
    ::close(pipe_fds[1]);
    pollfd pfd{pipe_fds[0], POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 60'000), 1);
    char c = 0;
    ASSERT_EQ(::read(pipe_fds[0], &c, 1), 1) << "the save ended before its point";
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(pipe_fds[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    EXPECT_EQ(read_file(dest_), old_);
    const auto left = staging_leftovers();
    ASSERT_EQ(left.size(), 1u);
    if (!p.classic && p.step == NativeSaveStep::writing) {
      EXPECT_LT(fs::file_size(left[0]), container_size);  // it really died mid-write
    }
    platform::remove_stale_staging_files(dir_);
    EXPECT_TRUE(staging_leftovers().empty());
  }
  // And a save that is left alone replaces the file.
  ASSERT_TRUE(write_native_document_file(dest_, container));
  EXPECT_EQ(read_file(dest_), std::get<NativeContainer>(container).bytes);
}

}  // namespace
}  // namespace tamsel::format
