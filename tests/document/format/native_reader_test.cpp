// The native document reader over memory and over a file: every case runs
// through both, which must agree on the result and on the failure text, and
// the file reader must have closed its descriptor whatever happened.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "document/format/advanced_metadata.h"
#include "document/format/alloc_counter.h"
#include "document/format/native_container.h"
#include "document/format/native_reader.h"
#include "document/format/sample_records.h"
#include "document/format/test_support.h"

namespace tamsel::format {
namespace {

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// The rich sample made consistent for a full load: unique layer ids and an
// adjustment every version from 29 on may hold.
DocFileV70 sample_record() {
  DocFileV70 rec;
  rec.doc = test::rich_document();
  std::get<LayerRemoved>(rec.doc.history.redo_edits[0]).layer.id = 3;
  rec.doc.adjustments.resize(1);
  rec.doc.adjustments[0].params = AdjLevels{};
  rec.key_tracks.push_back({1, 2, {{4, 0.5f, 1}}});
  return rec;
}

// The raw stream of `rec` in the layout of `version`, its version field
// included.
Bytes raw_stream(DocFileV70 rec, uint32_t version) {
  rec.doc.format_version = version;
  return *encode_document_raw_stream(rec, version, uint64_t{1} << 30);
}

void put_u32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
void put_u64(Bytes& b, size_t at, uint64_t v) {
  for (int k = 0; k < 8; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

std::filesystem::path temp_file(const Bytes& bytes) {
  static int n = 0;
  auto p = std::filesystem::path(testing::TempDir()) /
           ("native_reader_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return p;
}

std::string describe(const Result<DecodedNativeDocument>& r) {
  return r ? std::string("ok") : r.error().message;
}

// Reads `bytes` from memory and from a file with the same limit, checks that
// both give the same outcome and that the file was closed, and returns the
// memory result.
Result<DecodedNativeDocument> read_both(const Bytes& bytes, uint64_t limit) {
  auto mem = read_native_document_from_memory(bytes, limit);
  const auto path = temp_file(bytes);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  auto file = read_native_document_from_file(fd, limit);
  errno = 0;
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the file reader left its descriptor open";
  EXPECT_EQ(errno, EBADF);
  std::filesystem::remove(path);
  EXPECT_EQ(describe(mem), describe(file));
  if (mem && file) {
    EXPECT_TRUE(wire_equal(mem->record, file->record));
    EXPECT_EQ(mem->stored_version, file->stored_version);
    EXPECT_EQ(mem->warnings, file->warnings);
  } else if (!mem && !file) {
    EXPECT_EQ(mem.error().code, file.error().code);
  }
  return mem;
}

// What a stored version reads back as: its own sections, later ones empty,
// the version field lifted and the vector handles dropped.
DocFileV70 expected_after_read(const DocFileV70& rec, uint32_t version) {
  DocFileV70 want;
  DocFileV70 stored = rec;
  stored.doc.format_version = version;
  const Bytes wire = encode_to_bytes(stored, WireContext{version});
  want = *decode_slice<DocFileV70>(wire, WireContext{version});
  want.doc.format_version = 70;
  want.doc.vector_handles.clear();
  return want;
}

TEST(NativeReader, EveryVersionFrom29To70ReadsBackThroughBothReaders) {
  const DocFileV70 rec = sample_record();
  for (uint32_t v = 29; v <= 70; ++v) {
    SCOPED_TRACE(v);
    const Bytes stream = raw_stream(rec, v);
    auto r = read_both(stream, stream.size());
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->stored_version, v);
    EXPECT_EQ(r->canvas.width, 300u);
    EXPECT_EQ(r->canvas.height, 200u);
    EXPECT_EQ(r->canvas.dpi, 144.0f);
    EXPECT_TRUE(wire_equal(r->record, expected_after_read(rec, v)));
    EXPECT_TRUE(r->warnings.empty());
  }
}

TEST(NativeReader, VersionsThatShareALayoutDecodeTheSameRecord) {
  const DocFileV70 rec = sample_record();
  const std::vector<std::vector<uint32_t>> groups = {
      {29, 30}, {31, 32, 33, 34, 35}, {38, 39}, {40, 41}, {44, 45}, {63, 64, 65}};
  for (const auto& g : groups) {
    const Bytes first = raw_stream(rec, g[0]);
    for (uint32_t v : g) {
      SCOPED_TRACE(v);
      Bytes s = first;
      put_u32(s, 8, v);  // only the version differs on the wire
      auto r = read_both(s, s.size());
      ASSERT_TRUE(r) << r.error().message;
      EXPECT_TRUE(wire_equal(r->record, expected_after_read(rec, g[0])));
    }
  }
}

TEST(NativeReader, ContainerAndRawStreamOpenToTheSameRecord) {
  DocFileV70 rec = sample_record();
  const Bytes raw = raw_stream(rec, 70);
  const Bytes zip = *write_native_container(rec, std::nullopt);
  auto from_raw = read_both(raw, raw.size());
  auto from_zip = read_both(zip, zip.size());
  ASSERT_TRUE(from_raw) << from_raw.error().message;
  ASSERT_TRUE(from_zip) << from_zip.error().message;
  EXPECT_TRUE(wire_equal(from_raw->record, from_zip->record));
  // Bytes after a raw record are never looked at.
  Bytes longer = raw;
  longer.insert(longer.end(), {1, 2, 3, 0xff});
  auto trailing = read_both(longer, longer.size());
  ASSERT_TRUE(trailing) << trailing.error().message;
  EXPECT_TRUE(wire_equal(trailing->record, from_raw->record));
}

Bytes zip_signed(size_t n) {
  Bytes b(n, 0);
  const uint8_t sig[] = {0x50, 0x4B, 0x03, 0x04};
  std::memcpy(b.data(), sig, 4);
  return b;
}

TEST(NativeReader, FramingFailuresGiveTheirTexts) {
  const Bytes v70 = raw_stream(sample_record(), 70);
  auto with_version = [&](uint32_t v) {
    Bytes b(v70.begin(), v70.begin() + 12);
    put_u32(b, 8, v);
    return b;
  };
  Bytes other = v70;
  other[0] = 'k';
  DocFileV70 zip_rec = sample_record();
  const Bytes zip = *write_native_container(zip_rec, std::nullopt);
  struct Case {
    const char* name;
    Bytes bytes;
    uint64_t limit;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"limit of 7", v70, 7, "not a Tamsel document"},
      {"empty file", {}, 0, "not a Tamsel document"},
      {"five bytes", Bytes(v70.begin(), v70.begin() + 5), 5, "not a Tamsel document"},
      {"marker only", Bytes(v70.begin(), v70.begin() + 8), 8, "not a Tamsel document"},
      {"marker and half a version", Bytes(v70.begin(), v70.begin() + 10), 10,
       "not a Tamsel document"},
      {"wrong marker", other, other.size(), "not a Tamsel document"},
      {"version 0", with_version(0), 12, "unsupported file version 0"},
      {"version 71", with_version(71), 12, "unsupported file version 71"},
      {"version 2^32-1", with_version(0xffffffff), 12, "unsupported file version 4294967295"},
      {"version 1", with_version(1), 12, "this build does not read documents of version 1"},
      {"version 28", with_version(28), 12, "this build does not read documents of version 28"},
      {"record missing", with_version(70), 12,
       "decode failed: io error: failed to fill whole buffer"},
      {"zip signature, any next bytes", zip_signed(8), 8,
       "not a readable Tamsel container: not a ZIP archive (too short)"},
      {"zip at the largest limit", zip, kNoLimit, "document byte limit exceeds addressable memory"},
      {"zip beyond any allocation", zip, uint64_t{std::numeric_limits<int64_t>::max()},
       "not enough memory to read the document"},
      {"zip longer than its limit", zip, zip.size() - 1,
       "native document exceeds its source byte limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read_both(c.bytes, c.limit);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.text);
    EXPECT_NE(r.error().code, ErrorCode::io);
  }
  // A ZIP of exactly its limit reaches the container reader.
  EXPECT_TRUE(read_both(zip, zip.size()));
}

TEST(NativeReader, RecordFailuresAreDecodeFailures) {
  DocFileV70 rec = sample_record();
  const Bytes v70 = raw_stream(rec, 70);
  const size_t layers_count_at = 12 + 4 * 4 + 8;  // marker and version, w, h, dpi, tile, active
  auto patched_count = [&](uint64_t n) {
    Bytes b = v70;
    put_u64(b, layers_count_at, n);
    return b;
  };
  auto canvas = [&](uint32_t tile, uint32_t w) {
    DocFileV70 r = rec;
    r.doc.tile_size = tile;
    r.doc.width = w;
    return raw_stream(r, 70);
  };
  DocFileV70 bad_dpi = rec;
  bad_dpi.doc.dpi = std::numeric_limits<float>::quiet_NaN();
  const Bytes nan_dpi = raw_stream(bad_dpi, 70);
  struct Case {
    const char* name;
    Bytes bytes;
    uint64_t limit;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"budget one byte short", v70, v70.size() - 9, "decode failed: the size limit has been reached"},
      {"layer count 2^64-1", patched_count(kNoLimit), v70.size(),
       "decode failed: the size limit has been reached"},
      {"layer count 2^64-2", patched_count(kNoLimit - 1), v70.size(),
       "decode failed: the size limit has been reached"},
      {"layer count 2^63", patched_count(uint64_t{1} << 63), v70.size(),
       "decode failed: the size limit has been reached"},
      {"tile size 512, width 0", canvas(512, 0), 0, "file tile size does not match this build"},
      {"width 16385", canvas(256, 16385), 0, "file has an invalid canvas size"},
      {"NaN DPI", nan_dpi, nan_dpi.size(), "file has an invalid DPI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::AllocScope scope;
    auto r = read_both(c.bytes, c.limit ? c.limit : c.bytes.size());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.text);
    // A forged count reserves at most 1 MiB of elements; the file reader's
    // buffer is 256 KiB.
    EXPECT_LE(scope.largest(), size_t{1} << 20);
  }
}

TEST(NativeReader, TruncationAtEveryOffsetFailsAlikeInBothReaders) {
  DocFileV70 rec;
  rec.doc.width = rec.doc.height = 1;
  rec.doc.layers.push_back({1, "L", 0, 1, true, {Bytes{1, 0, 0, 1, 0, 1, 2, 3, 4}}});
  const Bytes full = raw_stream(rec, 70);
  ASSERT_TRUE(read_both(full, full.size()));
  for (size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE(cut);
    const Bytes part(full.begin(), full.begin() + static_cast<ptrdiff_t>(cut));
    test::AllocScope scope;
    // The limit is the length the file has now, as an opener measures it.
    auto r = read_both(part, part.size());
    ASSERT_FALSE(r);
    if (cut < 12) {
      EXPECT_EQ(r.error().message, "not a Tamsel document");
    } else {
      EXPECT_EQ(r.error().message, "decode failed: io error: failed to fill whole buffer");
    }
    EXPECT_LE(scope.largest(), kFileReadBuffer);
  }

  // A cut container loses its end record (or its directory, or an entry):
  // every cut is refused the same way by both readers.
  const Bytes zip = *write_native_container(rec, std::nullopt);
  for (size_t cut = 8; cut < zip.size(); ++cut) {
    SCOPED_TRACE(cut);
    const Bytes part(zip.begin(), zip.begin() + static_cast<ptrdiff_t>(cut));
    auto r = read_both(part, part.size());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message.rfind("not a readable Tamsel container: ", 0), 0u)
        << r.error().message;
  }
}

// The central directory header of `name` in a container.
size_t central_header_of(const Bytes& zip, std::string_view name) {
  for (size_t i = 0; i + 46 <= zip.size(); ++i) {
    if (zip[i] != 0x50 || zip[i + 1] != 0x4B || zip[i + 2] != 1 || zip[i + 3] != 2) continue;
    const size_t len = zip[i + 28] | size_t{zip[i + 29]} << 8;
    if (std::string_view(reinterpret_cast<const char*>(&zip[i + 46]), len) == name) return i;
  }
  return zip.size();
}

TEST(NativeReader, AnEntryClaiming100MiBFromOneIsRefusedBeforeInflating) {
  DocFileV70 rec = sample_record();
  const Bytes thumb(1u << 20, 0x5a);
  Bytes zip = *write_native_container(rec, std::span<const uint8_t>(thumb));
  const size_t h = central_header_of(zip, "Thumbnails/thumbnail.png");
  ASSERT_LT(h, zip.size());
  zip[h + 10] = 8;  // deflate
  put_u32(zip, h + 24, 100u << 20);
  test::AllocScope scope;
  auto r = read_both(zip, zip.size());
  ASSERT_TRUE(r) << r.error().message;
  ASSERT_EQ(r->warnings.size(), 1u);
  EXPECT_EQ(r->warnings[0],
            "Thumbnails/thumbnail.png: declares 104857600 extracted bytes, per-entry extraction "
            "budget is 68157440");
  // Nothing near the claimed size was allocated: the container itself and
  // its rebuilt stream are the largest blocks.
  EXPECT_LT(scope.largest(), 2 * zip.size() + kFileReadBuffer);

  // The same claim on the manifest leaves no document to open.
  const size_t m = central_header_of(zip, "manifest.bin");
  zip[m + 10] = 8;
  put_u32(zip, m + 24, 100u << 20);
  auto no_manifest = read_both(zip, zip.size());
  ASSERT_FALSE(no_manifest);
  EXPECT_EQ(no_manifest.error().message,
            "the document's manifest is missing or damaged beyond reading");
}

TEST(NativeReader, StoredRecordChecksRunAfterTheCanvas) {
  DocFileV70 rec = sample_record();
  rec.doc.layers.clear();
  const Bytes no_layers = raw_stream(rec, 70);
  auto r = read_both(no_layers, no_layers.size());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "file has no layers");

  // A repeated layer id is repaired, not refused, and the history goes.
  DocFileV70 twice = sample_record();
  twice.doc.layers[1].id = 1;
  const Bytes s = raw_stream(twice, 70);
  auto repaired = read_both(s, s.size());
  ASSERT_TRUE(repaired) << repaired.error().message;
  EXPECT_EQ(repaired->record.doc.layers[0].id, 1u);
  EXPECT_EQ(repaired->record.doc.layers[1].id, 0u);
  EXPECT_TRUE(repaired->record.doc.history.undo_edits.empty());
  EXPECT_TRUE(repaired->record.doc.locked_layers.empty());  // it named id 1
}

TEST(NativeReader, AdvancedMetadataIsBoundedAndItsArtboardsFitTheCanvas) {
  DocFileV70 many = sample_record();
  many.advanced.objects.resize(4097, {1, FourCornerParams{}});
  const Bytes too_many = raw_stream(many, 70);
  auto r = read_both(too_many, too_many.size());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, kAdvancedMetadataTooLarge);

  // Valid on its own, but the artboard lies beyond this document's canvas.
  DocFileV70 outside = sample_record();
  outside.advanced.deliverables.next_id = 2;
  const float w = static_cast<float>(outside.doc.width);
  outside.advanced.deliverables.artboards.push_back({1, "Cover", {0, 0, w + 1, 10}});
  const Bytes beyond = raw_stream(outside, 70);
  auto refused = read_both(beyond, beyond.size());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message.substr(0, 37), "Artboards must have positive dimensio");
  outside.advanced.deliverables.artboards[0].rect[2] = w;
  const Bytes inside = raw_stream(outside, 70);
  auto read = read_both(inside, inside.size());
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->record.advanced.deliverables.artboards.size(), 1u);
}

TEST(NativeReader, AFileIsReadFromItsCurrentPositionAndThroughAPath) {
  const Bytes v70 = raw_stream(sample_record(), 70);
  Bytes prefixed = {'x', 'y', 'z'};
  prefixed.insert(prefixed.end(), v70.begin(), v70.end());
  const auto path = temp_file(prefixed);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
  auto r = read_native_document_from_file(fd, v70.size());
  ASSERT_TRUE(r) << r.error().message;
  auto missing = read_native_document_at_path(path.string() + ".none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ErrorCode::io);
  std::filesystem::remove(path);
  const auto plain = temp_file(v70);
  auto by_path = read_native_document_at_path(plain);
  ASSERT_TRUE(by_path) << by_path.error().message;
  EXPECT_TRUE(wire_equal(by_path->record, r->record));
  std::filesystem::remove(plain);
}

}  // namespace
}  // namespace tamsel::format
