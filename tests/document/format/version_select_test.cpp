#include "document/format/version_select.h"

#include <gtest/gtest.h>

#include <functional>

#include "document/format/raw_stream_writer.h"
#include "document/format/sample_records.h"
#include "document/format/test_support.h"

namespace tamsel::format {
namespace {

using Edit = std::function<void(DocFileV70&)>;

void add_adjustment(DocFileV70& r, size_t kind) {
  AdjustmentLayerEntry a;
  a.layer_id = r.doc.adjustments.size() + 1;
  // Every kind's parameters default-construct; the kind is the variant index.
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((I == kind ? (void)a.params.emplace<I>() : (void)0), ...);
  }(std::make_index_sequence<std::variant_size_v<AdjustmentParams>>{});
  r.doc.adjustments.push_back(a);
}

Edit adjustment(size_t kind) {
  return [kind](DocFileV70& r) { add_adjustment(r, kind); };
}

Edit onion(bool fixed, uint64_t frame) {
  return [=](DocFileV70& r) { r.onion_entries.push_back({fixed, frame, 0.5f}); };
}

Edit key_track(uint8_t kind) {
  return [=](DocFileV70& r) { r.key_tracks.push_back({1, kind, {}}); };
}

TEST(VersionSelect, AdjustmentKindsHaveTheirOldestVersion) {
  const uint32_t want[21] = {26, 26, 26, 26, 26, 26, 26, 26, 32, 32, 33,
                             33, 33, 34, 35, 35, 35, 41, 65, 65, 65};
  for (uint32_t k = 0; k < 21; ++k) EXPECT_EQ(adjustment_kind_min_version(k), want[k]) << k;
  DocFileV70 r;
  EXPECT_EQ(adjustment_version(r.doc), 26u);
  add_adjustment(r, 13);
  add_adjustment(r, 9);
  EXPECT_EQ(adjustment_version(r.doc), 34u);
}

// Each case: the only features of an otherwise empty document, and the
// version its raw stream is written in.
TEST(VersionSelect, EachFeatureForcesItsVersion) {
  struct Case {
    const char* what;
    std::vector<Edit> edits;
    uint32_t version;
  };
  const auto fill = [](FillKind f) {
    return [f](DocFileV70& r) { r.doc.fill_layers.push_back({1, f}); };
  };
  const Case cases[] = {
      {"empty document", {}, 24},
      {"layers without anything else", {[](DocFileV70& r) { r.doc.layers.push_back({}); }}, 24},
      {"a mask without tiles", {[](DocFileV70& r) { r.doc.masks.push_back({1, true, {std::nullopt}}); }}, 24},
      {"folder parent pairs", {[](DocFileV70& r) { r.doc.group_parents.push_back({1, 2}); }}, 25},
      {"a folder without members", {[](DocFileV70& r) { r.doc.groups.push_back({}); }}, 25},
      {"a folder with members", {[](DocFileV70& r) { r.doc.groups.push_back({1, "", 0, 1, true, {2}}); }}, 24},
      {"solid fill", {fill(SolidFill{})}, 26},
      {"gradient fill", {fill(GradientFill{})}, 26},
      {"pattern fill", {fill(PatternFillData{})}, 39},
      {"adjustment kind 0", {adjustment(0)}, 26},
      {"adjustment kind 7", {adjustment(7)}, 26},
      {"adjustment kind 8", {adjustment(8)}, 32},
      {"adjustment kind 12", {adjustment(12)}, 33},
      {"adjustment kind 13", {adjustment(13)}, 34},
      {"adjustment kind 16", {adjustment(16)}, 35},
      {"adjustment kind 17", {adjustment(17)}, 41},
      {"adjustment kind 20", {adjustment(20)}, 65},
      {"kinds 8 and 14 together", {adjustment(8), adjustment(14)}, 35},
      {"kind 18 with layer clone links",
       {adjustment(18), [](DocFileV70& r) { r.clone_layer_links.emplace_back(); }}, 66},
      {"named blobs", {[](DocFileV70& r) { r.doc.named_blobs.emplace_back(); }}, 27},
      {"reference board", {[](DocFileV70& r) { r.doc.reference_boards.items.emplace_back(); }}, 28},
      {"text box width", {[](DocFileV70& r) { r.doc.text_layers.emplace_back().text_layer.box_width = 10.f; }}, 29},
      {"text outline", {[](DocFileV70& r) { r.doc.text_layers.emplace_back().text_layer.outline = TextOutline{}; }}, 29},
      {"plain text layer", {[](DocFileV70& r) { r.doc.text_layers.emplace_back(); }}, 24},
      {"a painted mask", {[](DocFileV70& r) { r.doc.masks.push_back({1, true, {Bytes{1}}}); }}, 30},
      {"brush spacing", {[](DocFileV70& r) { r.auto_spacing.push_back({0, 1}); }}, 31},
      {"text epochs", {[](DocFileV70& r) { r.text_epochs.push_back({0, 1}); }}, 31},
      {"vector masks", {[](DocFileV70& r) { r.vector_masks.emplace_back(); }}, 36},
      {"layer effects", {[](DocFileV70& r) { r.layer_effects.emplace_back(); }}, 37},
      {"vector mask settings", {[](DocFileV70& r) { r.vector_mask_params.emplace_back(); }}, 38},
      {"vector mask settings with kind 15", {adjustment(15), [](DocFileV70& r) { r.vector_mask_params.emplace_back(); }}, 38},
      {"placements", {[](DocFileV70& r) { r.placements.emplace_back(); }}, 40},
      {"folder masks", {[](DocFileV70& r) { r.folder_masks.emplace_back(); }}, 42},
      {"onion entry, fixed, all bits", {onion(true, UINT64_MAX)}, 64},
      {"onion entry, fixed, other frame", {onion(true, 3)}, 43},
      {"onion entry, not fixed, all bits", {onion(false, UINT64_MAX)}, 43},
      {"key track kind 9", {key_track(9)}, 44},
      {"key track kind 10", {key_track(10)}, 45},
      {"key track kind 24", {key_track(24)}, 45},
      {"key track kind 25", {key_track(25)}, 44},
      {"key parents", {[](DocFileV70& r) { r.key_parents.push_back({1, 2}); }}, 46},
      {"audio track", {[](DocFileV70& r) { r.audio_tracks.emplace_back(); }}, 47},
      {"gradient spreads", {[](DocFileV70& r) { r.gradient_spreads.emplace_back(); }}, 48},
      {"anchor kinds", {[](DocFileV70& r) { r.anchor_kinds.emplace_back(); }}, 49},
      {"group composites", {[](DocFileV70& r) { r.group_composites.emplace_back(); }}, 50},
      {"live arcs", {[](DocFileV70& r) { r.live_arcs.emplace_back(); }}, 51},
      {"clone links", {[](DocFileV70& r) { r.clone_links.emplace_back(); }}, 52},
      {"shared gradients", {[](DocFileV70& r) { r.shared_gradients.emplace_back(); }}, 53},
      {"gradient links", {[](DocFileV70& r) { r.gradient_links.emplace_back(); }}, 53},
      {"clip modes", {[](DocFileV70& r) { r.clip_modes.emplace_back(); }}, 54},
      {"symbols", {[](DocFileV70& r) { r.symbols.emplace_back(); }}, 55},
      {"symbol links", {[](DocFileV70& r) { r.symbol_links.push_back({1, 2}); }}, 55},
      {"pattern paints", {[](DocFileV70& r) { r.pattern_paints.emplace_back(); }}, 56},
      {"live offsets", {[](DocFileV70& r) { r.live_offsets.emplace_back(); }}, 57},
      {"vector texts", {[](DocFileV70& r) { r.vector_texts.emplace_back(); }}, 58},
      {"live spirals", {[](DocFileV70& r) { r.live_spirals.emplace_back(); }}, 59},
      {"text layouts", {[](DocFileV70& r) { r.text_layouts.emplace_back(); }}, 60},
      {"artboards", {[](DocFileV70& r) { r.advanced.deliverables.artboards.emplace_back(); }}, 61},
      {"export sets", {[](DocFileV70& r) { r.advanced.deliverables.sets.emplace_back(); }}, 61},
      {"advanced objects", {[](DocFileV70& r) { r.advanced.objects.emplace_back(); }}, 61},
      {"only the advanced scalars",
       {[](DocFileV70& r) {
         r.advanced.deliverables.active = 3;
         r.advanced.deliverables.show_outlines = true;
         r.advanced.deliverables.next_id = 9;
       }},
       24},
      {"corner styles", {[](DocFileV70& r) { r.corner_styles.emplace_back(); }}, 62},
      {"texts with the flag off", {[](DocFileV70& r) { r.texts_flag_off.push_back(1); }}, 62},
      {"the optional colour", {[](DocFileV70& r) { r.optional_color = Rgb8{1, 2, 3}; }}, 63},
      {"layer clone links", {[](DocFileV70& r) { r.clone_layer_links.emplace_back(); }}, 66},
      {"second layer effects", {[](DocFileV70& r) { r.layer_effects_extra.emplace_back(); }}, 67},
      {"text spans", {[](DocFileV70& r) { r.text_spans.emplace_back(); }}, 68},
      {"retained transforms", {[](DocFileV70& r) { r.retained_transforms.emplace_back(); }}, 69},
      {"colorize rows", {[](DocFileV70& r) { r.colorize_layers.emplace_back(); }}, 70},
      {"colorize beside everything older",
       {adjustment(20), key_track(10), [](DocFileV70& r) { r.colorize_layers.emplace_back(); }}, 70},
  };
  for (const Case& c : cases) {
    DocFileV70 r;
    r.doc.format_version = 70;
    for (const Edit& e : c.edits) e(r);
    EXPECT_EQ(select_raw_stream_version(r), c.version) << c.what;
    // Written no older than this build reads.
    const uint32_t written = std::max(c.version, kOldestWrittenVersion);
    const VersionedDocument v = encode_version_wrappers(r);
    EXPECT_EQ(v.version, written) << c.what;
    EXPECT_EQ(v.record.doc.format_version, written) << c.what;
    // What the chosen layout cannot hold is never lost: the stream reads back
    // to the record that was given (the advanced scalars aside, below 61).
    auto stream = raw_stream_bytes(v);
    ASSERT_TRUE(stream) << c.what;
    auto back = decode_slice<DocFileV70>(std::span(*stream).subspan(8), WireContext{written});
    ASSERT_TRUE(back) << c.what << ": " << back.error().message;
    EXPECT_TRUE(wire_equal(*back, v.record)) << c.what;
  }
}

TEST(VersionSelect, AdvancedScalarsAreReleasedBelow61) {
  DocFileV70 r;
  r.advanced.deliverables.next_id = 9;
  EXPECT_EQ(encode_version_wrappers(r).record.advanced.deliverables.next_id, 0u);
  r.advanced.objects.emplace_back();
  EXPECT_EQ(encode_version_wrappers(r).record.advanced.deliverables.next_id, 9u);
}

// Versions that share a layout write the same bytes but for the version.
TEST(VersionSelect, SharedLayoutsDifferOnlyInTheVersion) {
  DocFileV70 base;
  base.doc = test::rich_document();
  base.doc.adjustments.clear();
  base.auto_spacing = {{1, 0.5f}};
  const std::pair<uint32_t, uint32_t> pairs[] = {{35, 31}, {39, 38}, {41, 40}, {45, 44},
                                                 {64, 63}, {65, 63}, {30, 29}};
  for (auto [newer, older] : pairs) {
    VersionedDocument a{newer, base}, b{older, base};
    a.record.doc.format_version = newer;
    b.record.doc.format_version = older;
    auto sa = raw_stream_bytes(a);
    auto sb = raw_stream_bytes(b);
    ASSERT_TRUE(sa && sb);
    ASSERT_EQ(sa->size(), sb->size()) << newer;
    EXPECT_EQ((*sa)[8], newer);
    EXPECT_EQ((*sb)[8], older);
    (*sa)[8] = (*sb)[8];
    EXPECT_EQ(*sa, *sb) << newer << " against " << older;
  }
}

TEST(RawStreamWriter, StreamStartsWithTheMarkerAndTheVersion) {
  DocFileV70 r;
  r.colorize_layers.emplace_back();
  auto s = raw_stream_bytes(encode_version_wrappers(r));
  ASSERT_TRUE(s);
  EXPECT_EQ(test::to_hex(Bytes(s->begin(), s->begin() + 12)),
            "4b 45 4c 56 41 52 49 4e 46 00 00 00");
}

}  // namespace
}  // namespace tamsel::format
