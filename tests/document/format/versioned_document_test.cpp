#include <gtest/gtest.h>

#include "document/format/doc_records.h"
#include "document/format/test_support.h"

namespace tamsel::format {
namespace {

using test::hex;
using test::to_hex;

DocFileV70 full_sections() {
  DocFileV70 v;
  v.doc.width = v.doc.height = 256;
  v.auto_spacing = {{0, 0.5f}};
  v.text_epochs = {{3, 2}};
  VectorMaskData m;
  m.layer_id = 4;
  m.path.subpaths.push_back({});
  m.subpath_ops = {1};
  m.subpath_words = {1};
  m.subpath_values = {7};
  m.painted = VectorMaskPaintedData{true, {std::nullopt}};
  v.vector_masks = {m};
  LayerEffectsEntry e;
  e.layer_id = 4;
  e.generated_layer_ids = {9};
  e.effects.drop_shadows.push_back({});
  e.effects.outer_glow = EffectGlowWire{};
  e.effects.strokes.push_back({});
  e.effects.color_overlays.push_back({});
  v.layer_effects = {e};
  v.vector_mask_params = {{4, 128, 2.5}};
  v.placements = {{4, "t", "photo.png", {'p', 'n', 'g', ' '}, Bytes{1, 2}, {}}};
  v.folder_masks = {{10, true, {Bytes{1}}}};
  v.onion_entries = {{false, UINT64_MAX, 0.5f}};
  return v;
}

TEST(DocFileV70, EachVersionIsThePreviousLayoutFollowedByItsSection) {
  DocFileV70 v;
  v.doc.width = v.doc.height = 256;
  const Bytes doc = encode_to_bytes(v.doc);
  // Version 31 with empty tables: DocFile followed by sixteen zero bytes.
  Bytes v31 = encode_to_bytes(v, {31});
  EXPECT_EQ(v31.size(), doc.size() + 16);
  EXPECT_EQ(encode_to_bytes(v, {30}), doc);
  EXPECT_EQ(encode_to_bytes(v, {29}), doc);
  // Versions sharing a record differ only in the version field, which the caller sets.
  for (auto [a, b] : {std::pair{31u, 35u}, {38u, 39u}, {40u, 41u}}) {
    EXPECT_EQ(encoded_size(v, {a}), encoded_size(v, {b}));
  }
  const DocFileV70 full = full_sections();
  Bytes previous = encode_to_bytes(full, {29});
  for (uint32_t ver = 30; ver <= kCurrentFormatVersion; ++ver) {
    const Bytes cur = encode_to_bytes(full, {ver});
    ASSERT_GE(cur.size(), previous.size()) << ver;
    EXPECT_TRUE(std::equal(previous.begin(), previous.end(), cur.begin())) << ver;
    auto back = decode_slice<DocFileV70>(cur, {ver});
    ASSERT_TRUE(back.ok()) << ver << ": " << back.error().message;
    EXPECT_EQ(encode_to_bytes(*back, {ver}), cur) << ver;
    previous = cur;
  }
}

TEST(DocFileV70, SectionRecordsHaveTheirStoredSizes) {
  EXPECT_EQ(encoded_size(EffectShadowWire{}), 27u);
  EXPECT_EQ(encoded_size(EffectGlowWire{}), 19u);
  EXPECT_EQ(encoded_size(EffectStrokeWire{}), 16u);
  EXPECT_EQ(encoded_size(EffectOverlayWire{}), 11u);
  EXPECT_EQ(encoded_size(OnionEntryData{}), 13u);
  EXPECT_EQ(encoded_size(std::pair<uint32_t, float>{}), 8u);
  EXPECT_EQ(encoded_size(std::pair<uint64_t, uint8_t>{}), 9u);
  EXPECT_EQ(encoded_size(VectorMaskParamsData{}), 17u);
}

TEST(DocFileV70, ColorizeRowsDecodeAsStored) {
  auto text = [](auto r) { return r.ok() ? std::string("ok") : r.error().message; };
  using Rows = std::vector<ColorizeLayerData>;
  EXPECT_EQ(text(decode_slice<Rows>(Bytes(8, 0))), "ok");
  const Bytes row_head = hex("01 00 00 00 00 00 00 00  05 00 00 00 00 00 00 00 06 00 00 00 00 00 00 00"
                             "00 00 00 00 00 00 00 00 ff");
  auto plain = decode_slice<Rows>(test::concat({row_head, hex("00 00")}));
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ((*plain)[0].setting, 255);
  EXPECT_FALSE((*plain)[0].leak.has_value());
  EXPECT_EQ(text(decode_slice<Rows>(test::concat({row_head, hex("01 00 00 80")}))),
            "the size limit has been reached");
  EXPECT_EQ(text(decode_slice<Rows>(test::concat({row_head, hex("00 07")}))),
            "tag for enum is not valid, found 7");
  // Colour bytes keep their stored order.
  ColorizeLayerData row;
  row.hints.push_back({{1, 2, 3, 4}, 2, {}});
  const Bytes b = encode_to_bytes(row);
  EXPECT_EQ(to_hex(Bytes(b.begin() + 24, b.begin() + 28)), "01 02 03 04");
}

}  // namespace
}  // namespace tamsel::format
