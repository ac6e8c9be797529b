// Stored Colorize rows checked against the loaded layers: what is installed,
// what is refused with which warning, and what goes silently.
#include "document/format/colorize_records.h"

#include <gtest/gtest.h>

#include <limits>

#include "document/colorize_hints.h"

namespace tamsel::format {
namespace {

namespace dm = tamsel::document;

// Live layers 1 (lines), 2 (output), 3 (a text layer), 4 and 5 (both id 4,
// so ambiguous); layer 9 lives on in an undo entry.
struct ColorizeLoadFixture {
  std::vector<dm::Layer> layers;
  dm::EditHistory history;
  LayerIdIndex index;
  std::vector<std::string> warnings;

  ColorizeLoadFixture() {
    for (uint64_t id : {1, 2, 3, 4, 4}) layers.push_back(dm::new_raster_layer(id, "L", 1, 1));
    layers[2].text = dm::TextSettings{};
    history.undo.emplace_back(dm::entry::LayerRemoved{dm::new_raster_layer(9, "Kept", 1, 1), 1});
    index = index_layers_by_id(layers, history);
  }
  void run(std::vector<ColorizeLayerData> rows) {
    validate_colorize_layers(layers, history, index, std::move(rows), 200, 100, warnings);
  }
};

ColorizeLayerData colorize_row(uint64_t output, uint64_t source) {
  ColorizeLayerData r;
  r.output_layer_id = output;
  r.source_layer_id = source;
  r.hints = {ColorizeHint{{1, 2, 3, 255}, 12.0f, {{10.0f, 10.0f}, {50.0f, 20.0f}}}};
  r.setting = 1;
  return r;
}

std::string refused(uint64_t id, const char* reason) {
  return "layer " + std::to_string(id) + ": its Colorize hints could not be restored (" + reason +
         "); the layer keeps its pixels";
}

TEST(ColorizeRecords, RowsThatFitAreInstalledWithTheirSettings) {
  ColorizeLoadFixture f;
  auto row = colorize_row(2, 1);
  row.leak = 1.0f;
  row.setting = 255;  // carried as it is
  row.optional_setting = 20;
  auto kept = colorize_row(9, 1);
  kept.hints.resize(dm::kMaxColorizeHints, kept.hints[0]);
  f.run({row, kept});
  EXPECT_TRUE(f.warnings.empty());
  ASSERT_TRUE(f.layers[1].colorize);
  const dm::ColorizeSettings& s = *f.layers[1].colorize;
  EXPECT_EQ(s.source_layer_id, 1u);
  EXPECT_EQ(s.drop_leaks, 1.0f);
  EXPECT_EQ(s.walls, 255);
  EXPECT_EQ(s.wall_level, 64);
  EXPECT_EQ(s.open_level, 20);
  ASSERT_EQ(s.hints.size(), 1u);
  EXPECT_EQ(s.hints[0].color, (std::array<uint8_t, 4>{1, 2, 3, 255}));
  EXPECT_EQ(s.hints[0].points[1], (std::array<float, 2>{50.0f, 20.0f}));
  // The removed layer kept by the undo entry gets its settings; an absent
  // open level is the default.
  const dm::Layer& removed = f.history.undo[0].as<dm::entry::LayerRemoved>()->layer;
  ASSERT_TRUE(removed.colorize);
  EXPECT_EQ(removed.colorize->hints.size(), dm::kMaxColorizeHints);
  EXPECT_EQ(removed.colorize->open_level, 16);
}

TEST(ColorizeRecords, RowsThatDoNotFitLeaveAPlainLayerAndSayWhy) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<ColorizeLayerData> rows;
    std::vector<std::string> warnings;
  };
  auto leak = [](float v) {
    auto r = colorize_row(2, 1);
    r.leak = v;
    return r;
  };
  auto too_many = colorize_row(2, 1);
  too_many.hints.resize(dm::kMaxColorizeHints + 1, too_many.hints[0]);
  const std::string leak_text = refused(2, "too many hints, or an unusable leak setting");
  const std::vector<Case> cases{
      {"duplicate rows", {colorize_row(2, 1), colorize_row(2, 9)},
       {refused(2, "duplicate row"), refused(2, "duplicate row")}},
      {"over itself", {colorize_row(2, 2)}, {refused(2, "an output cannot solve over itself")}},
      {"source missing", {colorize_row(2, 77)}, {}},
      {"source ambiguous", {colorize_row(2, 4)}, {}},
      {"4097 hints", {too_many}, {leak_text}},
      {"leak above 1", {leak(1.0001f)}, {leak_text}},
      {"leak below 0", {leak(-0.0001f)}, {leak_text}},
      {"leak NaN", {leak(nan)}, {leak_text}},
      {"output missing", {colorize_row(40, 1)}, {refused(40, "output layer id is missing or ambiguous")}},
      {"output ambiguous", {colorize_row(4, 1)}, {refused(4, "output layer id is missing or ambiguous")}},
      {"text output", {colorize_row(3, 1)}, {refused(3, "not a plain raster layer")}},
  };
  for (const Case& c : cases) {
    ColorizeLoadFixture f;
    f.run(c.rows);
    EXPECT_EQ(f.warnings, c.warnings) << c.name;
    for (const dm::Layer& l : f.layers) EXPECT_FALSE(l.colorize) << c.name;
  }
}

TEST(ColorizeRecords, UnreadableHintsAreDroppedAndCounted) {
  ColorizeLoadFixture f;
  auto row = colorize_row(2, 1);
  const ColorizeHint good = row.hints[0];
  ColorizeHint thin = good;
  thin.width = 0.5f;
  ColorizeHint empty = good;
  empty.points.clear();
  ColorizeHint far = good;  // cut to the canvas, not unreadable
  far.points = {{10.0f, 10.0f}, {1.0e6f, 10.0f}};
  row.hints = {thin, good, empty, far};
  row.leak = 0.5f;
  row.optional_setting.reset();
  f.run({row});
  EXPECT_EQ(f.warnings, std::vector<std::string>{"layer 2: 2 of its Colorize hints could not be read and were dropped"});
  ASSERT_TRUE(f.layers[1].colorize);
  const auto& hints = f.layers[1].colorize->hints;
  ASSERT_EQ(hints.size(), 2u);
  EXPECT_EQ(hints[0].points, good.points);
  EXPECT_FLOAT_EQ(hints[1].points[1][0], 207.0f);  // 200 + 12 / 2 + 1
}

TEST(ColorizeRecords, SettingsMakeTheRowsTheyCameFrom) {
  dm::ColorizeSettings s;
  s.hints = {dm::ColorizeHint{{{3.0f, 4.0f}}, {5, 6, 7, 255}, 8.0f}};
  s.source_layer_id = 11;
  s.drop_leaks = 0.75f;
  s.walls = 1;
  s.open_level = 12;
  const ColorizeLayerData r = colorize_record_from_settings(12, s);
  EXPECT_EQ(r.output_layer_id, 12u);
  EXPECT_EQ(r.source_layer_id, 11u);
  EXPECT_EQ(r.setting, 1);
  EXPECT_EQ(r.leak, 0.75f);
  EXPECT_EQ(r.optional_setting, uint8_t{12});
  ASSERT_EQ(r.hints.size(), 1u);
  EXPECT_EQ(r.hints[0].width, 8.0f);
  EXPECT_EQ(r.hints[0].color, (Rgba8{5, 6, 7, 255}));
}

}  // namespace
}  // namespace tamsel::format
