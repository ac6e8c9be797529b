// Fill and adjustment layers through a save and an open: each fill kind (on a
// live layer and on one kept by the history) and adjustment layers come back
// with the same settings, in the container and in the raw stream.
#include <gtest/gtest.h>

#include "document/adjustment_compile.h"
#include "document/color_lookup.h"
#include "document/document.h"
#include "document/edit_history.h"
#include "document/fill_layer_settings.h"
#include "document/format/fill_records.h"
#include "document/format/model_decoder.h"
#include "document/format/model_encoder.h"
#include "document/format/native_container.h"
#include "document/format/native_reader.h"
#include "document/history_entry.h"

namespace tamsel::format {
namespace {

namespace dm = tamsel::document;

dm::FillLayerSettings fill_sample_gradient() {
  dm::GradientFillSettings g = dm::new_gradient_fill_settings({10, 20, 30}, 600, 300);
  g.stops.stops.push_back(dm::GradientStop{0.5f, {1, 2, 3, 200}, 1});
  dm::normalize_gradient_stops(g.stops);
  g.stops.reverse = 1;
  dm::set_gradient_fill_direction(g, 1, 600, 300);
  g.shape = 3;
  g.dither = 0;
  return {g};
}

dm::FillLayerSettings fill_sample_pattern() {
  dm::PatternFillSettings p;
  p.width = 2;
  p.height = 1;
  p.pixels = {255, 0, 0, 255, 0, 0, 255, 128};
  p.scale = 250;
  p.offset_x = -12.5;
  p.offset_y = 3;
  p.name = "Dots";
  p.id = "a1b2";
  return {p};
}

dm::Layer fill_sample_layer(dm::Document& doc, std::string name) {
  return dm::new_raster_layer(doc.next_layer_id++, std::move(name), doc.grid_tile_count, doc.grid_columns);
}

TEST(FillRecords, FillAndAdjustmentLayersComeBackThroughContainerAndRawStream) {
  dm::CpuTileDevice tiles;
  auto created = dm::create_document_with_paper(tiles, 600, 300, dm::LinearRgba{1, 1, 1, 1});
  ASSERT_TRUE(created.ok());
  dm::Document doc = std::move(*created);
  dm::EditHistory history;

  const std::vector<dm::FillLayerSettings> fills = {
      {dm::SolidFillSettings{{200, 100, 50, 255}}}, fill_sample_gradient(), fill_sample_pattern()};
  for (const auto& f : fills) {
    dm::Layer l = fill_sample_layer(doc, "Fill");
    l.fill = std::make_unique<dm::FillLayerSettings>(f);
    doc.layers.push_back(std::move(l));
  }
  std::vector<dm::AdjustmentParams> adjustments = {dm::default_adjustment_params(dm::AdjustmentKind::Levels),
                                                   {dm::default_color_lookup_params()}};
  std::get<dm::LevelsParams>(adjustments[0].payload).gamma = 1.5f;
  for (const auto& a : adjustments) {
    dm::Layer l = fill_sample_layer(doc, "Adjustment");
    l.adjustment = std::make_unique<dm::AdjustmentState>(dm::AdjustmentState{dm::compile_adjustment(a), a});
    doc.layers.push_back(std::move(l));
  }
  // A removed fill layer lives on in the history with its settings.
  dm::Layer gone = fill_sample_layer(doc, "Gone");
  gone.fill = std::make_unique<dm::FillLayerSettings>(fills[0]);
  history.undo.emplace_back(dm::entry::LayerRemoved{std::move(gone), 1});
  dm::restore_history_totals(history);

  ModelEncodeInput input;
  input.width = 600;
  input.height = 300;
  auto rec = encode_document_model(tiles, doc, history, input);
  ASSERT_TRUE(rec.ok()) << rec.error().message;
  ASSERT_EQ(rec->doc.fill_layers.size(), 4u);

  auto zip = write_native_container(*rec, std::nullopt);
  ASSERT_TRUE(zip.ok()) << zip.error().message;
  EncodedDocument raw_rec = *rec;
  raw_rec.doc.format_version = kCurrentFormatVersion;
  auto raw = encode_document_raw_stream(raw_rec, kCurrentFormatVersion);
  ASSERT_TRUE(raw.ok()) << raw.error().message;

  for (const Bytes* bytes : {&*zip, &*raw}) {
    auto read = read_native_document_from_memory(*bytes, bytes->size());
    ASSERT_TRUE(read.ok()) << read.error().message;
    dm::CpuTileDevice load_tiles;
    auto loaded = decode_document_model(load_tiles, std::move(read->record), read->stored_version);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    const auto& layers = loaded->document.layers;
    ASSERT_EQ(layers.size(), 1 + fills.size() + adjustments.size());
    EXPECT_EQ(layers[0].fill, nullptr);
    for (size_t i = 0; i < fills.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_NE(layers[1 + i].fill, nullptr);
      EXPECT_EQ(*layers[1 + i].fill, fills[i]);
      EXPECT_EQ(layers[1 + i].adjustment, nullptr);
    }
    for (size_t i = 0; i < adjustments.size(); ++i) {
      const auto& l = layers[1 + fills.size() + i];
      ASSERT_NE(l.adjustment, nullptr);
      EXPECT_EQ(l.adjustment->params, adjustments[i]);
      EXPECT_EQ(l.fill, nullptr);
    }
    ASSERT_EQ(loaded->history.undo.size(), 1u);
    const auto* removed = loaded->history.undo[0].as<dm::entry::LayerRemoved>();
    ASSERT_NE(removed, nullptr);
    ASSERT_NE(removed->layer.fill, nullptr);
    EXPECT_EQ(*removed->layer.fill, fills[0]);
  }
}

TEST(FillRecords, AStoredPatternPlacementOutOfRangeIsBroughtBackIntoRange) {
  PatternFillData stored;
  stored.width = 1;
  stored.height = 1;
  stored.pixels = {1, 2, 3, 4};
  stored.scale = std::numeric_limits<double>::quiet_NaN();
  stored.offset_x = 5e6;
  stored.offset_y = -5e6;
  const dm::FillLayerSettings got = fill_settings_from_record(FillKind{stored});
  const auto& p = std::get<dm::PatternFillSettings>(got.kind);
  EXPECT_EQ(p.scale, 100);
  EXPECT_EQ(p.offset_x, 1'000'000);
  EXPECT_EQ(p.offset_y, -1'000'000);
}

}  // namespace
}  // namespace tamsel::format
