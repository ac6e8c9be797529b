#include "document/format/save_worker.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>

namespace tamsel::format {
namespace {

namespace fs = std::filesystem;

uint32_t be32(const Bytes& b, size_t at) { return *read_u32_be_at(b, at); }

class BackgroundSave : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("worker_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  BackgroundSaveJob job(fs::path destination, std::optional<SaveThumbnail> thumb) {
    DocFileV70 r;
    r.doc.width = r.doc.height = 2;
    r.doc.layers.push_back({1, "a", 0, 1, true, {Bytes{1, 2}}});
    return {std::move(destination), *build_native_save_bytes(std::move(r), std::nullopt, false),
            std::move(thumb)};
  }
  SaveThumbnail thumb(fs::path path, size_t len = 2 * 1 * 4) {
    Bytes px(len);
    for (size_t i = 0; i < len; ++i) px[i] = static_cast<uint8_t>(i * 30);
    return {std::move(px), std::move(path), 2, 1};
  }
  fs::path dir_;
};

TEST_F(BackgroundSave, TheThumbnailFollowsASuccessfulWriteOnly) {
  struct Case {
    const char* what;
    fs::path destination;
    std::optional<SaveThumbnail> thumbnail;
    bool saved;
    bool thumbnail_written;
  };
  const Case cases[] = {
      {"saved with a thumbnail", dir_ / "a.tamsel", thumb(dir_ / "a.png"), true, true},
      {"saved without a thumbnail", dir_ / "b.tamsel", std::nullopt, true, false},
      {"thumbnail in a missing folder", dir_ / "c.tamsel", thumb(dir_ / "none" / "c.png"), true, false},
      {"thumbnail pixels of the wrong length", dir_ / "d.tamsel", thumb(dir_ / "d.png", 7), true, false},
      {"destination is a folder", dir_, thumb(dir_ / "e.png"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<fs::path> png =
        c.thumbnail ? std::optional(c.thumbnail->png_path) : std::nullopt;
    const BackgroundSaveResult r = run_background_save(job(c.destination, c.thumbnail));
    EXPECT_EQ(std::holds_alternative<BackgroundSaveSaved>(r), c.saved);
    if (c.saved) {
      EXPECT_FALSE(std::get<BackgroundSaveSaved>(r).durability_warning);
    } else {
      EXPECT_FALSE(std::get<BackgroundSaveFailed>(r).text.empty());
    }
    EXPECT_EQ(png && fs::exists(*png), c.thumbnail_written);
  }
}

// The thumbnail is a PNG whose rows inflate back to the pixels.
TEST_F(BackgroundSave, ThumbnailIsAnRgbaPng) {
  const SaveThumbnail t = thumb(dir_ / "t.png");
  auto png = encode_rgba_png(t.rgba, 2, 1);
  ASSERT_TRUE(png);
  const Bytes& b = *png;
  ASSERT_GT(b.size(), 57u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  EXPECT_EQ(be32(b, 8), 13u);
  EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "IHDR");
  EXPECT_EQ(be32(b, 16), 2u);
  EXPECT_EQ(be32(b, 20), 1u);
  EXPECT_EQ(b[24], 8);
  EXPECT_EQ(b[25], 6);
  EXPECT_EQ(be32(b, 29), static_cast<uint32_t>(crc32(0, b.data() + 12, 17)));
  const uint32_t idat_len = be32(b, 33);
  EXPECT_EQ(std::string(b.begin() + 37, b.begin() + 41), "IDAT");
  Bytes rows(1 + 8);
  uLongf n = rows.size();
  ASSERT_EQ(uncompress(rows.data(), &n, b.data() + 41, idat_len), Z_OK);
  Bytes expect = {0};
  expect.insert(expect.end(), t.rgba.begin(), t.rgba.end());
  EXPECT_EQ(rows, expect);
  EXPECT_EQ(std::string(b.end() - 8, b.end() - 4), "IEND");
  EXPECT_FALSE(encode_rgba_png(t.rgba, 0, 1));
  EXPECT_FALSE(encode_rgba_png(t.rgba, 1, 1));
}

TEST(ExportReadback, MessagesSitInTheirFrame) {
  const std::string pre = "it did not read back correctly (";
  const std::string post = "). It may be damaged, so export it again.";
  const std::pair<std::string, std::string> cases[] = {
      {export_readback_message("odd"), "odd"},
      {export_format_unreadable("e1"), "its format could not be read (e1)"},
      {export_header_undecodable("e2"), "its header did not decode (e2)"},
      {export_reopen_failed("e3"), "it could not be reopened (e3)"},
      {export_read_failed("e4"), "e4"},
      {export_pdf_trailer_missing(), "its completed PDF trailer is missing"},
      {export_archive_unparsable("e5"), "its archive did not parse (e5)"},
      {export_openraster_stack_missing(), "it has no stack.xml"},
      {export_openraster_stack_unparsable("e6"), "its stack.xml did not parse (e6)"},
  };
  for (const auto& [message, detail] : cases) EXPECT_EQ(message, pre + detail + post);
  const Bytes b = {1, 2, 3, 4, 5};
  EXPECT_EQ(read_u32_be_at(b, 1), 0x02030405u);
  EXPECT_FALSE(read_u32_be_at(b, 2));
  EXPECT_FALSE(read_u32_be_at(b, SIZE_MAX));
}

}  // namespace
}  // namespace tamsel::format
