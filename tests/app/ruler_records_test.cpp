// The rulers and guides as the native document stores them: the conversion
// both ways, and a document saved with them and opened again.
#include "app/ruler_records.h"

#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "document/format/document_save.h"
#include "document/format/native_reader_model.h"
#include "ruler_test_document.h"

namespace tamsel::app {
namespace {

using rulers::Guide;
using rulers::RulerEntry;

TEST(RulerRecordTest, RulersAndGuidesSurviveTheStoredForm) {
  struct Case {
    const char* name;
    RulerEntry entry;
  };
  const Case cases[] = {
      {"linear", {{1, 2, 3, 4}, rulers::kRulerLinear, true, true, false}},
      {"parallel on all layers", {{5, 6, 7, 8}, rulers::kRulerParallel, true, true, true}},
      {"radial hidden", {{9, 10, 11, 12}, rulers::kRulerRadial, true, false, false}},
      {"concentric hidden on all layers", {{-1, -2, 0.5f, 400}, rulers::kRulerConcentric, true, false, true}},
  };
  std::vector<std::pair<std::uint64_t, RulerEntry>> entries;
  std::uint64_t id = 10;
  for (const Case& c : cases) entries.emplace_back(id++, c.entry);
  const auto records = ruler_records_from_entries(entries);
  ASSERT_EQ(records.size(), entries.size());
  EXPECT_EQ(records[1].point_a, (format::F2{5, 6}));
  EXPECT_EQ(records[1].point_b, (format::F2{7, 8}));
  const auto back = ruler_entries_from_records(records);
  ASSERT_EQ(back.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(back[i], entries[i]) << cases[i].name;

  // A layer without a placed ruler has no record; a record of no kind places nothing.
  EXPECT_TRUE(ruler_records_from_entries({{3, RulerEntry{{1, 1, 2, 2}, rulers::kRulerLinear, false, true, false}},
                                          {4, RulerEntry{{1, 1, 2, 2}, rulers::kRulerNone, true, true, false}}})
                  .empty());
  format::RulerData none;
  none.layer_id = 5;
  EXPECT_TRUE(ruler_entries_from_records({none}).empty());

  const std::vector<Guide> guides{{12.5f, rulers::kGuideAlongX, 1}, {-3, rulers::kGuideAlongY, 1}};
  const auto guide_records = guide_records_from_guides(guides);
  ASSERT_EQ(guide_records.size(), 2u);
  EXPECT_FALSE(guide_records[0].vertical);
  EXPECT_TRUE(guide_records[1].vertical);
  EXPECT_FALSE(guide_records[1].locked);
  EXPECT_EQ(guides_from_guide_records(guide_records), guides);
  // More guides than the state holds: the first sixteen.
  EXPECT_EQ(guides_from_guide_records(std::vector<format::GuideData>(20)).size(), rulers::kMaxGuides);
}

class RulerFileTest : public RulerTestDocument {};

TEST_F(RulerFileTest, SavedDocumentOpensWithItsRulersAndGuides) {
  place_ruler(rulers::kRulerRadial, 10, 20, 30, 40);
  app.rulers.layer_rulers[layer_id(2)] = {{5, 5, 60, 6}, rulers::kRulerParallel, true, false, true};
  app.rulers.layer_rulers[999] = {{1, 1, 2, 2}, rulers::kRulerLinear, true, true, false};  // no such layer
  app.rulers.guides = {{50, rulers::kGuideAlongY, 1}, {75, rulers::kGuideAlongX, 1}};
  const auto loaded_before = app.rulers.loaded;
  const auto guides_before = app.rulers.guides;

  format::ModelEncodeInput input;
  input.width = kWidth;
  input.height = kHeight;
  input.dpi = 96;
  fill_ruler_records(app, input.rulers, input.guides);
  auto bytes = format::write_native_container(tiles, doc(), app.documents.history, input, std::nullopt, false);
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  const auto* container = std::get_if<format::NativeContainer>(&*bytes);
  ASSERT_NE(container, nullptr);
  auto loaded = format::load_native_document_from_memory(tiles, container->bytes, container->bytes.size());
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;

  app.rulers = rulers::RulerState{};
  app.documents.document.emplace(std::move(loaded->document));
  install_ruler_records(app, loaded->rulers, loaded->guides);
  EXPECT_EQ(app.rulers.owner, layer_id(1));
  EXPECT_EQ(app.rulers.loaded, loaded_before);
  ASSERT_EQ(app.rulers.layer_rulers.size(), 1u);  // the missing layer's ruler was dropped
  EXPECT_EQ(app.rulers.layer_rulers.at(layer_id(2)),
            (RulerEntry{{5, 5, 60, 6}, rulers::kRulerParallel, true, false, true}));
  EXPECT_EQ(app.rulers.guides, guides_before);
}

}  // namespace
}  // namespace tamsel::app
