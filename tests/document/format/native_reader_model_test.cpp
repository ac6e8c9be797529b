// Opening all the way to the document model, from memory and from a file:
// both give the same document and notices, container warnings come first,
// and a failure of the model step keeps its text and still closes the file.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "document/format/native_container.h"
#include "document/format/native_reader_model.h"

namespace tamsel::format {
namespace {

namespace dm = tamsel::document;

Bytes packed_solid(uint8_t v) {
  std::vector<uint8_t> rgba(dm::kTileBytes, v);
  return dm::pack_tile_rle(rgba);
}

DocFileV70 two_layers() {
  DocFileV70 r;
  r.doc.format_version = kCurrentFormatVersion;
  r.doc.width = 300;
  r.doc.height = 100;
  r.doc.dpi = 72;
  r.doc.active_layer = 1;
  LayerData a;
  a.id = 4;
  a.name = "Sketch";
  a.tiles = {packed_solid(9), std::nullopt};
  LayerData b = a;
  b.id = 7;
  b.name = "Ink";
  b.tiles = {std::nullopt, packed_solid(200)};
  r.doc.layers = {a, b};
  r.doc.groups.push_back({20, "Folder", 0, 1, true, {7}});
  return r;
}

struct Opened {
  Result<LoadedDocumentModel> mem;
  Result<LoadedDocumentModel> file;
};

Opened open_both(const Bytes& bytes) {
  dm::CpuTileDevice tiles;
  Opened o{load_native_document_from_memory(tiles, bytes, bytes.size()),
           make_error(ErrorCode::unknown, "")};
  const auto path = std::filesystem::path(testing::TempDir()) /
                    ("native_reader_model_" + std::to_string(::getpid()));
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  o.file = load_native_document_from_file(tiles, fd, bytes.size());
  errno = 0;
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
  std::filesystem::remove(path);
  return o;
}

std::vector<std::pair<uint64_t, std::string>> layer_ids(const dm::Document& d) {
  std::vector<std::pair<uint64_t, std::string>> out;
  for (const dm::Layer& l : d.layers) out.emplace_back(l.id, l.name);
  return out;
}

TEST(NativeReaderModel, RawStreamAndContainerOpenToTheSameDocument) {
  DocFileV70 rec = two_layers();
  const Bytes raw = *encode_document_raw_stream(rec, kCurrentFormatVersion);
  const Bytes thumb(1u << 20, 1);
  Bytes zip = *write_native_container(rec, std::span<const uint8_t>(thumb));
  // A thumbnail that claims 100 MiB is dropped with a warning.
  for (size_t i = 0; i + 46 <= zip.size(); ++i) {
    if (zip[i] == 0x50 && zip[i + 1] == 0x4B && zip[i + 2] == 1 && zip[i + 3] == 2 &&
        zip[i + 46] == 'T') {
      zip[i + 10] = 8;
      const uint32_t claim = 100u << 20;
      for (int k = 0; k < 4; ++k) zip[i + 24 + k] = static_cast<uint8_t>(claim >> (8 * k));
    }
  }
  const std::vector<std::pair<uint64_t, std::string>> want = {{4, "Sketch"}, {7, "Ink"}};
  for (const Bytes* input : {&raw, static_cast<const Bytes*>(&zip)}) {
    Opened o = open_both(*input);
    ASSERT_TRUE(o.mem) << o.mem.error().message;
    ASSERT_TRUE(o.file) << o.file.error().message;
    EXPECT_EQ(layer_ids(o.mem->document), want);
    EXPECT_EQ(layer_ids(o.file->document), want);
    EXPECT_EQ(o.mem->notices, o.file->notices);
    if (input == &zip) {
      ASSERT_FALSE(o.mem->notices.empty());
      EXPECT_EQ(o.mem->notices[0].rfind("Thumbnails/thumbnail.png: declares 104857600", 0), 0u);
    } else {
      EXPECT_TRUE(o.mem->notices.empty());
    }
  }
}

TEST(NativeReaderModel, ModelFailuresKeepTheirTextOnBothPaths) {
  DocFileV70 rec = two_layers();
  rec.doc.layers[1].tiles.pop_back();
  const Bytes raw = *encode_document_raw_stream(rec, kCurrentFormatVersion);
  Opened o = open_both(raw);
  ASSERT_FALSE(o.mem);
  ASSERT_FALSE(o.file);
  EXPECT_EQ(o.mem.error().message, "file has a corrupt layer (wrong tile count)");
  EXPECT_EQ(o.file.error().message, o.mem.error().message);
}

}  // namespace
}  // namespace tamsel::format
