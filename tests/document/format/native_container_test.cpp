#include "document/format/native_container.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "document/format/alloc_counter.h"
#include "document/format/sample_records.h"
#include "document/format/test_support.h"
#include "test_paths.h"

namespace tamsel::format {
namespace {

using test::hex;
using test::to_hex;

Bytes marker() { return Bytes(kStreamMarker.begin(), kStreamMarker.end()); }

const ContainerEntry* find_entry(const ExtractedContainer& c, const std::string& name) {
  for (const auto& e : c.entries)
    if (e.name == name) return &e;
  return nullptr;
}

TEST(NativeContainer, TheManifestOfALayerlessDocumentIs609Bytes) {
  DocFileV70 rec;
  rec.doc.width = 300;
  rec.doc.height = 200;
  auto zip = write_native_container(rec, std::nullopt);
  ASSERT_TRUE(zip.ok()) << zip.error().message;
  auto c = extract_container_entries(*zip);
  ASSERT_TRUE(c.ok());
  ASSERT_EQ(c->entries.size(), 2u);  // mimetype and manifest only
  const Bytes& m = find_entry(*c, "manifest.bin")->data;
  ASSERT_EQ(m.size(), 609u);
  const Bytes head = test::concat(
      {marker(), hex("46 00 00 00 2c 01 00 00 c8 00 00 00 00 00 90 42 00 01 00 00"
                     "00 00 00 00 00 00 00 00")});
  EXPECT_EQ(to_hex(Bytes(m.begin(), m.begin() + 36)), to_hex(head));
  // Every list empty, every option absent: the rest is zero bytes.
  EXPECT_EQ(Bytes(m.begin() + 36, m.end()), Bytes(609 - 36, 0));
  EXPECT_EQ(zip->size(), 609u + 234u);
  EXPECT_EQ(rec.doc.format_version, 30u);  // the caller's record is left as it came
}

DocFileV70 tiled_record() {
  DocFileV70 rec;
  rec.doc.width = 600;  // 3 x 2 slots
  rec.doc.height = 300;
  LayerData l;
  l.id = 5;
  l.name = "Paint";
  l.tiles.assign(6, std::nullopt);
  l.tiles[1] = hex("01 00 00 01 00 11 22 33 44");
  l.tiles[4] = Bytes(262'145, 0x7f);
  l.tiles[4]->at(0) = 0;  // a raw tile
  rec.doc.layers.push_back(l);
  LayerData empty = l;
  empty.id = 6;
  empty.tiles.assign(6, std::nullopt);
  rec.doc.layers.push_back(empty);
  rec.doc.masks.push_back({5, true, {Bytes{1}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}});
  rec.folder_masks.push_back({9, false, {std::nullopt, std::nullopt, Bytes{2}, std::nullopt, std::nullopt, std::nullopt}});
  rec.doc.history.undo_edits.push_back(LayerRemoved{0, empty});
  rec.doc.cels.push_back({77, {Bytes{3}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}});
  rec.auto_spacing = {{0, 0.25f}};
  rec.symbols.push_back(SymbolData{});
  rec.symbol_links = {{1, 2}};
  rec.advanced.deliverables.artboards.push_back({1, "A", {0, 0, 10, 10}});
  rec.advanced.objects.push_back({3, FourCornerParams{}});
  rec.optional_color = Rgb8{1, 2, 3};
  rec.text_spans.push_back({5, uint64_t{8}, 0, 3, std::string("Serif"), true, std::nullopt, 12.0f, std::nullopt, 0});
  rec.retained_transforms.push_back({5, {0, 0, 1, 1}, Bytes{1}, {{4, std::nullopt}}, 99, RetainedWarp{}});
  rec.colorize_layers.push_back({5, 6, {{{1, 2, 3, 4}, 2, {{1, 1}}}}, 3, 0.5f, std::nullopt});
  return rec;
}

TEST(NativeContainer, TilesTravelInTheirOwnEntriesAndComeBackOnRead) {
  DocFileV70 rec = tiled_record();
  const DocFileV70 before = rec;
  auto zip = write_native_container(rec, std::span<const uint8_t>(Bytes{0x89}));
  ASSERT_TRUE(zip.ok()) << zip.error().message;
  EXPECT_TRUE(wire_equal(rec, before));  // tiles restored to the caller's record

  auto c = extract_container_entries(*zip);
  ASSERT_TRUE(c.ok());
  std::vector<std::string> names;
  for (const auto& e : c->entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"mimetype", "manifest.bin", "layers/5.tiles",
                                             "masks/5.tiles", "gmasks/9.tiles",
                                             "Thumbnails/thumbnail.png"}));
  // The manifest keeps every slot, all absent; history and cel tiles stay inline.
  auto manifest = decode_manifest_entry(70, std::span(find_entry(*c, "manifest.bin")->data).subspan(8));
  ASSERT_TRUE(manifest.ok()) << manifest.error().message;
  EXPECT_EQ(manifest->doc.layers[0].tiles, TileList(6));
  EXPECT_EQ(manifest->doc.masks[0].tiles, TileList(6));
  EXPECT_EQ(manifest->folder_masks[0].tiles, TileList(6));
  EXPECT_EQ(manifest->doc.cels[0].tiles, before.doc.cels[0].tiles);

  auto read = read_native_container_stream(*zip);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_TRUE(read->warnings.empty());
  DocFileV70 expected = before;
  expected.doc.format_version = 70;
  Bytes raw = marker();
  ASSERT_TRUE(reencode_container_as_raw_stream(raw, expected).ok());
  EXPECT_EQ(read->raw_stream, raw);
  EXPECT_EQ(to_hex(Bytes(read->raw_stream.begin(), read->raw_stream.begin() + 12)),
            "4b 45 4c 56 41 52 49 4e 46 00 00 00");
  // Save -> open -> save gives identical bytes.
  auto reopened = decode_slice<DocFileV70>(std::span(read->raw_stream).subspan(8));
  ASSERT_TRUE(reopened.ok());
  auto again = write_native_container(*reopened, std::span<const uint8_t>(Bytes{0x89}));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *zip);
}

Bytes container_with_manifest(const Bytes& record) {
  const Bytes manifest = test::concat({marker(), record});
  auto zip = assemble_native_container(manifest, {}, {}, {}, std::nullopt);
  EXPECT_TRUE(zip.ok());
  return *zip;
}

TEST(NativeContainer, OlderManifestsAreLiftedToVersion70) {
  DocFileV70 rec = tiled_record();
  for (auto& l : rec.doc.layers) l.tiles.assign(6, std::nullopt);
  rec.doc.format_version = 46;
  const Bytes v46 = encode_to_bytes(rec, {46});
  auto read = read_native_container_stream(container_with_manifest(v46));
  ASSERT_TRUE(read.ok()) << read.error().message;
  // Sections of versions 47 to 70 are empty in the lifted record.
  DocFileV70 trimmed;
  auto back = decode_slice<DocFileV70>(v46, {46});
  ASSERT_TRUE(back.ok());
  trimmed = *back;
  trimmed.doc.format_version = 70;
  EXPECT_EQ(read->raw_stream, test::concat({marker(), encode_to_bytes(trimmed)}));
  EXPECT_EQ(to_hex(Bytes(read->raw_stream.begin() + 8, read->raw_stream.begin() + 12)), "46 00 00 00");
  // The optional triple of version 63 is the single byte 0 there.
  EXPECT_EQ(trimmed.optional_color, std::nullopt);
  // Versions sharing a record decode alike: 44/45 and 63/64/65.
  for (auto [a, b] : {std::pair{44u, 45u}, {63u, 65u}}) {
    rec.doc.format_version = a;
    const Bytes bytes = encode_to_bytes(rec, {a});
    auto da = decode_manifest_entry(a, bytes);
    auto db = decode_manifest_entry(b, bytes);
    ASSERT_TRUE(da.ok());
    ASSERT_TRUE(db.ok());
    EXPECT_TRUE(wire_equal(*da, *db));
  }
}

TEST(NativeContainer, ManifestDecodeFailuresAreReportedWithTheirPrefix) {
  DocFileV70 rec;
  rec.doc.width = rec.doc.height = 256;
  rec.doc.format_version = 70;
  Bytes good = encode_to_bytes(rec);
  Bytes trailing = good;
  trailing.push_back(0);
  auto t = read_native_container_stream(container_with_manifest(trailing));
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().message,
            "the document's manifest failed to decode: Slice had bytes remaining after deserialization");
  for (size_t cut : {size_t{4}, size_t{100}, good.size() - 1}) {
    auto r = read_native_container_stream(container_with_manifest(Bytes(good.begin(), good.begin() + cut)));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "the document's manifest failed to decode: the size limit has been reached")
        << cut;
  }
  Bytes huge = good;
  const uint64_t count = UINT64_MAX;
  std::memcpy(huge.data() + 28, &count, 8);  // the layer count
  test::AllocScope scope;
  auto h = read_native_container_stream(container_with_manifest(huge));
  ASSERT_FALSE(h.ok());
  EXPECT_EQ(h.error().message, "the document's manifest failed to decode: the size limit has been reached");
  EXPECT_LE(scope.largest(), size_t{1} << 20);
}

TEST(NativeContainer, TruncationAtEveryOffsetFailsCleanly) {
  DocFileV70 rec = tiled_record();
  rec.doc.layers[0].tiles[4] = Bytes{0, 1, 2};  // keep the file small
  auto zip = write_native_container(rec, std::nullopt);
  ASSERT_TRUE(zip.ok());
  const std::vector<std::string> prefixes = {"not a readable Tamsel container: ",
                                             "the document's manifest",
                                             "not a Tamsel document"};
  for (size_t cut = 0; cut < zip->size(); ++cut) {
    auto r = read_native_container_stream(std::span(*zip).first(cut));
    if (r.ok()) continue;
    bool known = false;
    for (const auto& p : prefixes) known = known || r.error().message.rfind(p, 0) == 0;
    EXPECT_TRUE(known) << cut << ": " << r.error().message;
  }
}

std::string run_python_reader(const Bytes& container) {
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) return "skip";
  const auto path = std::filesystem::temp_directory_path() /
                    ("tamsel-manifest-" + std::to_string(::getpid()) + ".tamsel");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(container.data()),
              static_cast<std::streamsize>(container.size()));
  }
  const std::string cmd = "python3 '" + std::string(TAMSEL_TEST_DATA) +
                          "/format/manifest_reader.py' '" + path.string() + "'";
  std::string output;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    if (::pclose(p) != 0) output = "reader failed: " + output;
  }
  std::filesystem::remove(path);
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

TEST(NativeContainer, AnIndependentReaderDecodesTheManifestToTheSameValues) {
  DocFileV70 rec = tiled_record();
  rec.doc = test::rich_document();
  auto zip = write_native_container(rec, std::nullopt);
  ASSERT_TRUE(zip.ok()) << zip.error().message;
  const std::string got = run_python_reader(*zip);
  if (got == "skip") GTEST_SKIP() << "python3 is not installed";
  // The layers' tiles are in their entries, so the manifest lists them all absent.
  const std::string expected =
      "{\"adjustment_kinds\":[9,12],\"artboards\":[\"A\"],\"brushes\":[\"Round\"],"
      "\"colorize\":[[5,6,1]],\"height\":200,"
      "\"layers\":[[1,\"Background\",0,2],[2,\"Ink \\u2712\",0,2]],"
      "\"optional_color\":[1,2,3],\"retained\":1,\"symbol_links\":[[1,2]],"
      "\"text\":[\"Hello\\nworld\"],\"timeline\":12,\"vector_nodes\":[2],\"version\":70,"
      "\"width\":300}";
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace tamsel::format
