#include "document/format/zip_container.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "document/format/alloc_counter.h"
#include "document/format/test_support.h"
#include "test_paths.h"

namespace tamsel::format {
namespace {

using test::hex;
using test::to_hex;

Bytes read_fixture(const std::string& name) {
  std::ifstream in(std::string(TAMSEL_TEST_DATA) + "/format/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::span<const uint8_t> text_bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

uint32_t get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

TEST(ZipBuilder, SingleEntryArchiveIs134BytesWithItsDirectoryAt58) {
  StoredZipWriter w;
  add_stored_zip_entry(w, "mimetype", text_bytes(kContainerMimetype));
  const Bytes zip = finish_stored_zip(std::move(w));
  ASSERT_EQ(zip.size(), 134u);
  EXPECT_EQ(get32(zip, 134 - 22 + 16), 58u);  // central directory offset
  EXPECT_EQ(get32(zip, 134 - 22 + 12), 54u);  // central directory size
  EXPECT_EQ(to_hex(zip), to_hex(read_fixture("mimetype_only.zip")));
}

Bytes rle_tile() { return hex("01 00 00 01 00 ff 00 00 ff"); }

// The container of the fixture script: manifest, one layer and one mask stream.
Bytes small_container(std::optional<Bytes> thumbnail = std::nullopt) {
  const Bytes manifest = test::concat({Bytes(kStreamMarker.begin(), kStreamMarker.end()),
                                       hex("46 00 00 00 00 00 00 00")});
  static const Bytes tile = rle_tile();
  static const Bytes one = {1};
  std::vector<RecordTileStream> layers = {{3, {{1, tile}}}};
  std::vector<RecordTileStream> masks = {{UINT64_MAX, {{0, one}}}};
  std::optional<std::span<const uint8_t>> thumb;
  if (thumbnail) thumb = *thumbnail;
  auto zip = assemble_native_container(manifest, layers, masks, {}, thumb);
  EXPECT_TRUE(zip.ok());
  return zip.ok() ? *zip : Bytes{};
}

TEST(ZipBuilder, ContainerBytesMatchTheIndependentFixture) {
  EXPECT_EQ(to_hex(small_container()), to_hex(read_fixture("small_container.zip")));
}

TEST(ZipBuilder, SizePlanPredictsTheArchiveExactly) {
  auto empty = plan_container_size(612, {}, {}, {}, std::nullopt);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, (ContainerSizePlan{612 + 234, 112}));
  const Bytes manifest(612, 0);
  auto zip = assemble_native_container(manifest, {}, {}, {}, std::nullopt);
  ASSERT_TRUE(zip.ok());
  EXPECT_EQ(zip->size(), 612u + 234u);
  EXPECT_EQ(zip->size(), zip->capacity());  // built without reallocation

  const Bytes tile = rle_tile();
  std::vector<RecordTileStream> layers = {{0, {{0, tile}, {4095, tile}}}, {12, {{2, tile}}}};
  std::vector<RecordTileStream> gmasks = {{5, {{1, tile}}}};
  const Bytes thumb(33, 0x89);
  auto plan = plan_container_size(40, layers, {}, gmasks, thumb.size());
  auto full = assemble_native_container(Bytes(40, 0), layers, {}, gmasks, std::span(thumb));
  ASSERT_TRUE(plan.ok());
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->size(), plan->total);
  EXPECT_EQ(get32(*full, full->size() - 22 + 12), plan->central);
}

TEST(ZipBuilder, TileStreamsAndEntryNames) {
  EXPECT_EQ(*assemble_tile_stream({}), hex("00 00 00 00"));
  const Bytes body = {9, 8};
  const std::vector<StreamTile> tiles = {{4095, body}};
  EXPECT_EQ(*assemble_tile_stream(tiles), hex("01 00 00 00 ff 0f 00 00 02 00 00 00 09 08"));
  EXPECT_EQ(tile_entry_name("layers", 0), "layers/0.tiles");
  EXPECT_EQ(tile_entry_name("gmasks", UINT64_MAX), "gmasks/18446744073709551615.tiles");
}

TEST(ZipBuilder, MovingTilesOutAndBackRestoresEverySlot) {
  TileList tiles = {std::nullopt, Bytes{1, 2}, std::nullopt, Bytes{3}};
  const TileList before = tiles;
  MovedTiles moved = move_tiles_out(tiles);
  EXPECT_EQ(tiles, TileList(4));
  ASSERT_EQ(moved.view().size(), 2u);
  EXPECT_EQ(moved.view()[1].slot, 3u);
  restore_tiles(tiles, std::move(moved));
  EXPECT_EQ(tiles, before);
}

bool have_python() { return std::system("python3 -c pass >/dev/null 2>&1") == 0; }

TEST(ZipBuilder, PythonZipfileAcceptsOurContainers) {
  if (!have_python()) GTEST_SKIP() << "python3 is not installed";
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tamsel-format-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "doc.tamsel";
  {
    const Bytes zip = small_container(Bytes(100, 0x42));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
  }
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "names = [i.filename for i in z.infolist()]\n"
      "assert names == ['mimetype', 'manifest.bin', 'layers/3.tiles',\n"
      "                 'masks/18446744073709551615.tiles', 'Thumbnails/thumbnail.png'], names\n"
      "assert z.read('mimetype') == b'application/x-tamsel'\n"
      "assert all(i.compress_type == 0 and i.external_attr == 0x81A40000 for i in z.infolist())\n"
      "assert z.read('Thumbnails/thumbnail.png') == b'B' * 100\n";
  const auto script_path = dir / "check.py";
  std::ofstream(script_path) << script;
  const std::string cmd = "python3 '" + script_path.string() + "' '" + path.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::filesystem::remove_all(dir);
}

// ---- Reader ----

struct RawEntry {
  RawEntry(std::string n, uint16_t m, Bytes d, std::optional<uint32_t> u = std::nullopt,
           std::optional<uint32_t> c = std::nullopt)
      : name(std::move(n)), method(m), data(std::move(d)), usize(u), crc(c) {}
  std::string name;
  uint16_t method = 0;
  Bytes data;                      // as stored (compressed for method 8)
  std::optional<uint32_t> usize;   // declared uncompressed size; default = data size
  std::optional<uint32_t> crc;     // default = CRC of data
};

// A ZIP written field by field, so tests can forge any header value.
Bytes build_zip(const std::vector<RawEntry>& entries, size_t comment = 0) {
  Bytes local, central;
  auto p16 = [](Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  };
  auto p32 = [&](Bytes& b, uint32_t v) {
    p16(b, v & 0xffff);
    p16(b, v >> 16);
  };
  for (const RawEntry& e : entries) {
    const uint32_t crc = e.crc.value_or(zip_crc32(e.data));
    const uint32_t usize = e.usize.value_or(static_cast<uint32_t>(e.data.size()));
    const uint32_t off = static_cast<uint32_t>(local.size());
    p32(local, 0x04034B50);
    for (uint32_t v : {20u, 0u, uint32_t{e.method}, 0u, 0u}) p16(local, v);
    p32(local, crc);
    p32(local, static_cast<uint32_t>(e.data.size()));
    p32(local, usize);
    p16(local, static_cast<uint32_t>(e.name.size()));
    p16(local, 0);
    local.insert(local.end(), e.name.begin(), e.name.end());
    local.insert(local.end(), e.data.begin(), e.data.end());
    p32(central, 0x02014B50);
    for (uint32_t v : {20u, 20u, 0u, uint32_t{e.method}, 0u, 0u}) p16(central, v);
    p32(central, crc);
    p32(central, static_cast<uint32_t>(e.data.size()));
    p32(central, usize);
    p16(central, static_cast<uint32_t>(e.name.size()));
    for (int i = 0; i < 4; ++i) p16(central, 0);
    p32(central, 0x81A40000);
    p32(central, off);
    central.insert(central.end(), e.name.begin(), e.name.end());
  }
  Bytes out = local;
  out.insert(out.end(), central.begin(), central.end());
  p32(out, 0x06054B50);
  p16(out, 0);
  p16(out, 0);
  p16(out, static_cast<uint32_t>(entries.size()));
  p16(out, static_cast<uint32_t>(entries.size()));
  p32(out, static_cast<uint32_t>(central.size()));
  p32(out, static_cast<uint32_t>(local.size()));
  p16(out, static_cast<uint32_t>(comment));
  out.resize(out.size() + comment, 'c');
  return out;
}

Bytes deflate_raw(const Bytes& in) {
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&zs, in.size()));
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

RawEntry mimetype_entry() {
  return {"mimetype", 0, Bytes(kContainerMimetype.begin(), kContainerMimetype.end())};
}
RawEntry manifest_entry(Bytes data = hex("4b 45 4c 56 41 52 49 4e 46 00 00 00 00")) {
  return {"manifest.bin", 0, std::move(data)};
}

std::string framing_text(const Bytes& b) {
  auto r = extract_container_entries(b);
  return r.ok() ? "ok" : r.error().message;
}

TEST(ContainerReader, FramingFailures) {
  EXPECT_EQ(framing_text(Bytes(21, 0)), "not a readable Tamsel container: not a ZIP archive (too short)");
  EXPECT_EQ(framing_text(Bytes(200, 0)),
            "not a readable Tamsel container: not a ZIP archive (no end record)");
  Bytes zip = build_zip({mimetype_entry()});
  zip[zip.size() - 22 + 16] += 1;  // central directory offset off by one
  EXPECT_EQ(framing_text(zip), "not a readable Tamsel container: corrupt ZIP central directory");
  Bytes many = build_zip({mimetype_entry()});
  many[many.size() - 22 + 10] = 2;  // two entries claimed, one present
  EXPECT_EQ(framing_text(many), "not a readable Tamsel container: corrupt ZIP central directory");
}

TEST(ContainerReader, EndRecordIsFoundWithinTheLargestComment) {
  EXPECT_EQ(framing_text(build_zip({mimetype_entry()}, 65'535)), "ok");
  Bytes further = build_zip({mimetype_entry()}, 65'535);
  further.push_back('c');  // the end record now starts 65,558 bytes before the end
  EXPECT_EQ(framing_text(further), "not a readable Tamsel container: not a ZIP archive (no end record)");
}

TEST(ContainerReader, DamagedEntriesBecomeWarnings) {
  Bytes big_compressed(1 << 20, 0x33);
  RawEntry bad_crc = mimetype_entry();
  bad_crc.crc = 1;
  const std::vector<RawEntry> entries = {
      bad_crc,
      manifest_entry(),
      {"odd", 12, Bytes{1}},
      {"sizes", 0, Bytes{1, 2}, 3},
      {"huge", 8, big_compressed, 100u << 20},
      {"junk", 8, Bytes{0xff, 0xff, 0xff}, 10},
      {"short", 8, deflate_raw(Bytes(10, 'x')), 11},
      {"folder/", 0, {}},
  };
  Bytes zip = build_zip(entries);
  test::AllocScope scope;
  auto r = extract_container_entries(zip);
  const size_t largest = scope.largest();
  ASSERT_TRUE(r.ok()) << r.error().message;
  std::vector<std::string> expected = {
      "mimetype: fails its checksum",
      "odd: unsupported method 12",
      "sizes: stores 2 bytes but declares 3",
      "huge: declares 104857600 extracted bytes, per-entry extraction budget is 68157440",
      "junk: failed to inflate: invalid block type",
      "short: decompressed to 10 bytes, expected 11",
  };
  EXPECT_EQ(r->warnings.texts, expected);
  // The 100 MiB claim is refused before anything is inflated.
  EXPECT_LT(largest, size_t{2} << 20);
  ASSERT_EQ(r->entries.size(), 1u);
  EXPECT_EQ(r->entries[0].name, "manifest.bin");
  ASSERT_TRUE(check_container_mimetype(*r).ok());
  EXPECT_EQ(r->warnings.texts.back(),
            "mimetype: missing or damaged; the document was identified by its manifest instead");
}

TEST(ContainerReader, DeflatedEntriesInflateAndTheArchiveBudgetHolds) {
  const Bytes payload(5000, 'z');
  Bytes zip = build_zip(
      {mimetype_entry(), {"manifest.bin", 8, deflate_raw(payload), 5000, zip_crc32(payload)}});
  auto r = extract_container_entries(zip);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->warnings.texts.empty());
  ASSERT_EQ(r->entries.size(), 2u);
  EXPECT_EQ(r->entries[1].data, payload);

  // The archive budget (length + 64 MiB) is charged even by an entry that
  // then fails, so a second large claim is refused without inflating it.
  Bytes two = build_zip({{"a", 8, Bytes{0xff}, 60u << 20}, {"b", 8, Bytes{0xff}, 5u << 20}});
  auto r2 = extract_container_entries(two);
  ASSERT_TRUE(r2.ok());
  const uint64_t left = two.size() + (64u << 20) - (60u << 20);
  EXPECT_EQ(r2->warnings.texts,
            (std::vector<std::string>{"a: failed to inflate: invalid block type",
                                      "b: declares 5242880 extracted bytes, archive extraction "
                                      "budget has " + std::to_string(left) + " remaining"}));
}

TEST(ContainerReader, MimetypeMustBeExact) {
  Bytes zip = build_zip({{"mimetype", 0, Bytes{'x'}}, manifest_entry()});
  auto r = extract_container_entries(zip);
  ASSERT_TRUE(r.ok());
  auto st = check_container_mimetype(*r);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "not a Tamsel document (wrong container mimetype)");
}

TEST(ContainerReader, ManifestFraming) {
  const Bytes marker(kStreamMarker.begin(), kStreamMarker.end());
  const std::vector<std::pair<std::optional<Bytes>, std::string>> cases = {
      {std::nullopt, "the document's manifest is missing or damaged beyond reading"},
      {marker, "the document's manifest is not a Tamsel stream"},
      {test::concat({hex("4b 45 4c 56 41 52 49 58"), Bytes(8, 0)}),
       "the document's manifest is not a Tamsel stream"},
      {test::concat({marker, hex("46 00")}), "the document's manifest is truncated"},
      {test::concat({marker, hex("29 00 00 00")}), "unsupported file version 41"},
      {test::concat({marker, hex("47 00 00 00")}), "unsupported file version 71"},
      {test::concat({marker, hex("2a 00 00 00 01")}), "ok 42"},
      {test::concat({marker, hex("46 00 00 00")}), "ok 70"},
  };
  for (const auto& [data, text] : cases) {
    std::vector<RawEntry> entries = {mimetype_entry()};
    if (data) entries.push_back(manifest_entry(*data));
    auto c = extract_container_entries(build_zip(entries));
    ASSERT_TRUE(c.ok());
    auto m = locate_manifest(*c);
    EXPECT_EQ(m.ok() ? "ok " + std::to_string(m->version) : m.error().message, text);
    if (m.ok()) {
      EXPECT_EQ(m->record.size(), data->size() - 8);
    }
  }
}

TEST(ContainerReader, TileEntryNames) {
  const std::vector<std::pair<std::string, std::optional<uint64_t>>> cases = {
      {"layers/7.tiles", 7},
      {"layers/+7.tiles", 7},
      {"layers/-7.tiles", std::nullopt},
      {"layers/7.tile", std::nullopt},
      {"layers/.tiles", std::nullopt},
      {"layers/+.tiles", std::nullopt},
      {"layers/0.tiles", 0},
      {"layers/18446744073709551615.tiles", UINT64_MAX},
      {"layers/18446744073709551616.tiles", std::nullopt},
      {"layers/ 7.tiles", std::nullopt},
      {"layersx/7.tiles", std::nullopt},
      {"masks/7.tiles", std::nullopt},
  };
  for (const auto& [name, id] : cases) EXPECT_EQ(parse_tile_entry_name(name, "layers"), id) << name;
}

TEST(ContainerReader, TileStreamFailures) {
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {hex("01 00 00"), "tile stream too short"},
      {hex("01 10 00 00"), "tile stream declares 4097 tiles"},
      {hex("01 00 00 00 05 00"), "tile stream truncated at a slot"},
      {hex("01 00 00 00 05 00 00 00 02 00"), "tile stream truncated at a length"},
      {hex("01 00 00 00 05 00 00 00 02 00 00 00 01"), "tile stream truncated in a tile"},
      {hex("01 00 00 00 05 00 00 00 01 00 00 00 01 00"), "tile stream carries trailing bytes"},
  };
  for (const auto& [b, text] : cases) {
    auto r = decode_tile_stream(b);
    EXPECT_EQ(r.ok() ? "ok" : r.error().message, text) << to_hex(b);
  }
  auto ok = decode_tile_stream(hex("02 00 00 00 05 00 00 00 01 00 00 00 07 05 00 00 00 00 00 00 00"));
  ASSERT_TRUE(ok.ok());
  ASSERT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[0].body, Bytes{7});
  EXPECT_TRUE((*ok)[1].body.empty());
}

TEST(ContainerReader, TilesReturnToTheirRecords) {
  auto c = extract_container_entries(small_container(Bytes{1, 2, 3}));
  ASSERT_TRUE(c.ok());
  std::vector<LayerData> layers(2);
  layers[0].id = 3;
  layers[0].tiles.resize(2);
  layers[1].id = 3;  // only the first record with an id is fed
  layers[1].tiles.resize(2);
  std::vector<MaskData> masks(1);
  masks[0].id = UINT64_MAX;
  masks[0].tiles.resize(1);
  std::vector<MaskData> gmasks;
  ContainerWarnings w;
  attach_container_tiles(*c, layers, masks, gmasks, w);
  EXPECT_TRUE(w.texts.empty());
  EXPECT_EQ(layers[0].tiles, (TileList{std::nullopt, rle_tile()}));
  EXPECT_EQ(layers[1].tiles, TileList(2));
  EXPECT_EQ(masks[0].tiles, (TileList{Bytes{1}}));

  // Without the records: a warning per entry; a short tile list: a slot warning.
  std::vector<LayerData> short_layer(1);
  short_layer[0].id = 3;
  short_layer[0].tiles.resize(1);
  std::vector<MaskData> none;
  ContainerWarnings w2;
  attach_container_tiles(*c, short_layer, none, gmasks, w2);
  EXPECT_EQ(w2.texts, (std::vector<std::string>{"layers/3.tiles: tile slot 1 is out of range",
                                                "masks/18446744073709551615.tiles: no such layer mask"}));
}

TEST(ContainerReader, WarningsKeepSixteenAndCountTheRest) {
  for (int damaged : {17, 20}) {
    std::vector<RawEntry> entries = {mimetype_entry(), manifest_entry()};
    for (int i = 0; i < damaged; ++i)
      entries.push_back({"layers/" + std::to_string(i) + ".tiles", 0, Bytes{1, 0}});
    auto c = extract_container_entries(build_zip(entries));
    ASSERT_TRUE(c.ok());
    std::vector<LayerData> layers;
    std::vector<MaskData> masks, gmasks;
    attach_container_tiles(*c, layers, masks, gmasks, c->warnings);
    const auto all = c->warnings.finish();
    ASSERT_EQ(all.size(), 17u);
    EXPECT_EQ(all[0], "layers/0.tiles: tile stream too short");
    EXPECT_EQ(all.back(), damaged == 17 ? "1 additional native container damage warning omitted"
                                        : "4 additional native container damage warnings omitted");
  }
}

TEST(ContainerReader, InvalidNamesAreReadLossily) {
  EXPECT_EQ(utf8_lossy(hex("61 ff 62 e2 82")), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(ContainerReader, TruncationAtEveryOffsetNeverCrashes) {
  const Bytes zip = small_container(Bytes(10, 1));
  for (size_t cut = 0; cut < zip.size(); ++cut) {
    Bytes part(zip.begin(), zip.begin() + cut);
    auto r = extract_container_entries(part);
    if (!r.ok()) {
      EXPECT_EQ(r.error().message.rfind("not a readable Tamsel container: ", 0), 0u) << cut;
    }
  }
}

}  // namespace
}  // namespace tamsel::format
