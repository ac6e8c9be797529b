#include "document/format/doc_records.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "document/format/alloc_counter.h"
#include "document/format/native_container.h"
#include "document/format/sample_records.h"
#include "document/format/test_support.h"

namespace tamsel::format {
namespace {

using test::hex;
using test::to_hex;
using test::rich_document;

TEST(DocFile, ALayerlessRecordIs302BytesAfterA28ByteHeader) {
  DocFile d;
  d.format_version = 30;
  d.width = 300;
  d.height = 200;
  d.dpi = 72;
  const Bytes b = encode_to_bytes(d);
  ASSERT_EQ(b.size(), 302u);
  EXPECT_EQ(to_hex(Bytes(b.begin(), b.begin() + 28)),
            to_hex(hex("1e 00 00 00 2c 01 00 00 c8 00 00 00 00 00 90 42 00 01 00 00"
                       "00 00 00 00 00 00 00 00")));
  // Older layouts leave out the fields their version did not have yet.
  EXPECT_EQ(encoded_size(d, {28}), 302u);
  EXPECT_EQ(encoded_size(d, {27}), 302u - 8);
  EXPECT_EQ(encoded_size(d, {26}), 302u - 8 - 8);
  EXPECT_EQ(encoded_size(d, {25}), 302u - 8 - 8 - 16);
  EXPECT_EQ(encoded_size(d, {24}), 302u - 8 - 8 - 16 - 8);
}

TEST(DocFile, EveryFieldRoundTripsBitForBit) {
  const DocFile d = rich_document();
  const Bytes b = encode_to_bytes(d);
  EXPECT_EQ(encoded_size(d), b.size());
  auto back = decode_slice<DocFile>(b);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_TRUE(wire_equal(*back, d));
  EXPECT_EQ(encode_to_bytes(*back), b);  // encode -> decode -> encode is identical
  // Equality notices a change in a nested variant.
  DocFile changed = *back;
  std::get<SolidPaint>(std::get<FillWire>(std::get<ObjectWire>(changed.vector_layers[0].objects[1].node)
                                              .appearance.rows[0])
                           .paint)
      .tint = 0.25f;
  EXPECT_FALSE(wire_equal(changed, d));
  // A kind sharing its layout with another keeps its own index.
  EXPECT_EQ(back->adjustments[0].params.index(), 9u);
}

TEST(DocFile, TextLayersBefore29UseTheTwelveFieldForm) {
  DocFile d = rich_document();
  const Bytes v28 = encode_to_bytes(d.text_layers[0], {28});
  const Bytes v29 = encode_to_bytes(d.text_layers[0], {29});
  EXPECT_EQ(v29.size(), v28.size() + 5 + 8);  // box width 1+4, outline 1+3+4
  EXPECT_TRUE(std::equal(v28.begin(), v28.end(), v29.begin()));
  auto old = decode_slice<TextLayerEntry>(v28, {28});
  ASSERT_TRUE(old.ok());
  EXPECT_FALSE(old->text_layer.box_width.has_value());
}

TEST(DocFile, FixedShapesHaveTheirStoredSizes) {
  EXPECT_EQ(encoded_size(CurveChannel{}), 129u);
  EXPECT_EQ(encoded_size(GradientMapStop{}), 7u);
  EXPECT_EQ(encoded_size(AnchorWire{}), 25u);
  EXPECT_EQ(encoded_size(ToolGradientStop{}), 9u);
  EXPECT_EQ(encoded_size(VPoint{}), 32u);
  EXPECT_EQ(encoded_size(GraphicCorner{}), 20u);
  AdjustmentParams invert;
  invert.emplace<6>();
  EXPECT_EQ(encode_to_bytes(invert), hex("06 00 00 00"));
  EXPECT_EQ(encode_to_bytes(PaintWire{}), hex("00 00 00 00"));
  // A group without children: index 1, its id, an empty child list, ...
  ShadowGroup g;
  g.id = 2;
  const Bytes b = encode_to_bytes(Shadow{g});
  EXPECT_EQ(to_hex(Bytes(b.begin(), b.begin() + 20)),
            to_hex(hex("01 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")));
}

TEST(DocFile, RecordChecksGiveTheirTexts) {
  auto text = [](auto r) { return r.ok() ? std::string("ok") : r.error().message; };
  EXPECT_EQ(text(decode_slice<AdjustmentParams>(hex("15 00 00 00"))),
            "invalid value: integer `21`, expected variant index 0 <= i < 21");
  EXPECT_EQ(text(decode_slice<GradientShape>(hex("05 00 00 00"))),
            "invalid value: integer `5`, expected variant index 0 <= i < 5");
  EXPECT_EQ(text(decode_slice<PaintWire>(hex("03 00 00 00"))),
            "invalid value: integer `3`, expected variant index 0 <= i < 3");
  // A Color Lookup name over 4096 bytes is refused before anything is allocated for it.
  Bytes lut = hex("0c 00 00 00 01 10 00 00 00 00 00 00");
  lut.resize(lut.size() + 5000, 'n');
  test::AllocScope scope;
  EXPECT_EQ(text(decode_slice<AdjustmentParams>(lut)),
            "Color Lookup name is 4097 bytes; the limit is 4096");
  EXPECT_LT(scope.largest(), 4096u);
  Bytes cube = hex("0c 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 04 00 00 00 00");
  EXPECT_EQ(text(decode_slice<AdjustmentParams>(cube)),
            "Color Lookup data is 67108865 bytes; the limit is 67108864");
}

Shadow nested_groups(int depth, bool leaf_object) {
  Shadow inner = leaf_object ? Shadow{ObjectWire{}} : Shadow{ShadowGroup{}};
  for (int i = 1; i < depth; ++i) {
    ShadowGroup g;
    g.id = static_cast<uint64_t>(i);
    g.children.push_back(std::move(inner));
    inner = Shadow{std::move(g)};
  }
  return inner;
}

TEST(DocFile, ObjectTreesNestAtMost128Deep) {
  const std::vector<Shadow> ok_tree = {nested_groups(128, false)};
  const Bytes ok_bytes = encode_to_bytes(ok_tree);
  auto ok = decode_slice<std::vector<Shadow>>(ok_bytes);
  ASSERT_TRUE(ok.ok()) << ok.error().message;
  EXPECT_EQ(scene_depth(), 0);

  // One node more: refused when writing and when reading, counter restored.
  const std::vector<Shadow> deep = {nested_groups(129, true)};
  VectorSink sink;
  auto st = encode_record(deep, sink);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "vector scene is nested too deeply");
  EXPECT_EQ(scene_depth(), 0);
  // Forge a 129th level into the 128-deep tree: the innermost group, found by
  // its name, gets one object in its empty child list.
  Shadow marked = nested_groups(128, false);
  ShadowGroup* g = &std::get<ShadowGroup>(marked.node);
  while (!g->children.empty()) g = &std::get<ShadowGroup>(g->children[0].node);
  g->name = "MARK";
  Bytes forged = encode_to_bytes(std::vector<Shadow>{marked});
  const std::string needle = "MARK";
  const auto pos = std::search(forged.begin(), forged.end(), needle.begin(), needle.end());
  ASSERT_NE(pos, forged.end());
  const size_t at = static_cast<size_t>(pos - forged.begin()) - 8 - 8;  // the child count
  uint64_t count = 1;
  std::memcpy(&count, forged.data() + at, 8);
  ASSERT_EQ(count, 0u);
  forged[at] = 1;
  const Bytes object = encode_to_bytes(Shadow{ObjectWire{}});
  forged.insert(forged.begin() + static_cast<long>(at + 8), object.begin(), object.end());
  auto bad = decode_slice<std::vector<Shadow>>(forged);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "vector scene is nested too deeply");
  EXPECT_EQ(scene_depth(), 0);
  EXPECT_TRUE(decode_slice<std::vector<Shadow>>(ok_bytes).ok());
}

// Decoding a raw stream ("KELVARIN", version, rest) over memory and over a file.
Result<DocFile> decode_memory(const Bytes& payload, uint64_t budget) {
  MemorySource src(std::span<const uint8_t>(payload).subspan(4));
  RecordReader r(std::span<const uint8_t>(payload).first(4), &src, budget);
  return decode_record<DocFile>(r);
}

Result<DocFile> decode_file(const Bytes& payload, uint64_t budget) {
  const int fd = memfd_create("docfile", 0);
  EXPECT_EQ(::write(fd, payload.data(), payload.size()), static_cast<ssize_t>(payload.size()));
  ::lseek(fd, 4, SEEK_SET);
  FileSource src(fd, 64);
  RecordReader r(std::span<const uint8_t>(payload).first(4), &src, budget);
  auto out = decode_record<DocFile>(r);
  ::close(fd);
  return out;
}

TEST(DocFile, TruncationAtEveryOffsetGivesOneTextPerSource) {
  const Bytes b = encode_to_bytes(rich_document());
  for (size_t cut = 4; cut < b.size(); ++cut) {
    const Bytes part(b.begin(), b.begin() + cut);
    auto m = decode_memory(part, b.size());
    auto f = decode_file(part, b.size());
    auto s = decode_slice<DocFile>(part);
    ASSERT_FALSE(m.ok());
    ASSERT_FALSE(f.ok());
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(m.error().message, "io error: failed to fill whole buffer") << cut;
    EXPECT_EQ(f.error().message, "io error: failed to fill whole buffer") << cut;
    EXPECT_EQ(s.error().message, "the size limit has been reached") << cut;
  }
  auto m = decode_memory(b, b.size());
  auto f = decode_file(b, b.size());
  ASSERT_TRUE(m.ok());
  ASSERT_TRUE(f.ok());
  EXPECT_TRUE(wire_equal(*m, *f));
  // Trailing bytes: ignored by the stream forms, refused by the slice form.
  Bytes longer = b;
  longer.push_back(0);
  EXPECT_TRUE(decode_memory(longer, longer.size()).ok());
  auto s = decode_slice<DocFile>(longer);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message, "Slice had bytes remaining after deserialization");
}

TEST(DocFile, ACountNear2To64ReservesAtMostAMebibyte) {
  DocFile d;
  d.width = d.height = 256;
  Bytes b = encode_to_bytes(d);
  // The layer count sits right after the 28-byte header.
  for (uint64_t count : {UINT64_MAX, UINT64_MAX - 1, uint64_t{1} << 63}) {
    std::memcpy(b.data() + 28, &count, 8);
    test::AllocScope scope;
    auto s = decode_slice<DocFile>(b);
    auto m = decode_memory(b, uint64_t{1} << 40);
    ASSERT_FALSE(s.ok());
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(s.error().message, "the size limit has been reached");
    EXPECT_EQ(m.error().message, "io error: failed to fill whole buffer");
    EXPECT_LE(scope.largest(), size_t{1} << 20);
  }
}

}  // namespace
}  // namespace tamsel::format

namespace tamsel::format {
namespace {

TEST(DocFile, ReferenceBoardCountsAreCheckedBeforeReadingAndBeforeWriting) {
  auto text = [](auto r) { return r.ok() ? std::string("ok") : r.error().message; };
  using Boards = decltype(DocFile{}.reference_boards);
  EXPECT_EQ(text(decode_slice<Boards>(test::hex("02 00 00 00 00 00 00 00"))),
            "document has multiple reference boards");
  EXPECT_EQ(text(decode_slice<Boards>(test::hex("00 00 00 00 00 00 00 00"))), "ok");
  ReferenceBoardData board;
  board.images.items.resize(24);
  Boards boards;
  boards.items.push_back(board);
  const Bytes b24 = encode_to_bytes(boards);
  EXPECT_EQ(text(decode_slice<Boards>(b24)), "ok");
  boards.items[0].images.items.resize(25);
  VectorSink sink;
  auto st = encode_record(boards, sink);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "reference board has too many images");
  Bytes b25 = b24;
  b25[8] = 25;  // the image count
  EXPECT_EQ(text(decode_slice<Boards>(b25)), "reference board has too many images");
  // A manifest holding such a board is refused when the container is written.
  DocFileV70 rec;
  rec.doc.reference_boards = boards;
  auto zip = write_native_container(rec, std::nullopt);
  ASSERT_FALSE(zip.ok());
  EXPECT_EQ(zip.error().message, "native manifest encode failed: reference board has too many images");
}

}  // namespace
}  // namespace tamsel::format
