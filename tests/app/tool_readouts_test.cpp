// Readouts derived from the current edit: Undo and Redo, the Edit
// Transform, the style under the caret, Colorize and the timelapse.

#include "app/tool_readouts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;

TEST(ToolReadouts, UndoAndRedoAlsoCancelAPendingCanvasEdit) {
  struct Case {
    bool undo_entries, redo_entries, pending, undo, redo;
  };
  const Case cases[] = {{false, false, false, false, false},
                        {true, false, false, true, false},
                        {false, true, false, false, true},
                        {false, false, true, true, true}};  // an empty undo list with a crop in progress
  for (const Case& c : cases) {
    ui::Readouts r;
    fill_undo_redo_readout(c.undo_entries, c.redo_entries, c.pending, r);
    EXPECT_EQ(r.undo_available, c.undo);
    EXPECT_EQ(r.redo_available, c.redo);
    EXPECT_EQ(r.pending_canvas_edit, c.pending);
  }
}

TEST(ToolReadouts, TransformRotationIsReducedToAHalfTurnEitherWay) {
  const float pi = 3.1415927f;
  struct Case {
    float radians, degrees;
  };
  const Case cases[] = {{3.5f * pi, -90.0f}, {pi, 180.0f}, {-pi, -180.0f}, {-1.5f * pi, 90.0f},
                        {0.25f * pi, 45.0f}, {4.0f * pi, 0.0f}};
  for (const Case& c : cases) {
    const auto r = transform_readout(EditTransformSource{0, c.radians, {0.5f, 2.0f}, {3, 4}});
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->rotation_degrees, c.degrees, 1e-3f) << c.radians;
    EXPECT_FLOAT_EQ(r->scale_percent[0], 50.0f);
    EXPECT_FLOAT_EQ(r->scale_percent[1], 200.0f);
    EXPECT_EQ(r->offset, (std::array<float, 2>{3, 4}));
  }
  EXPECT_FALSE(transform_readout(EditTransformSource{1, 0, {1, 1}, {}})) << "only the plain mode";
  EXPECT_FALSE(transform_readout(std::nullopt));
}

TEST(ToolReadouts, RasterTextStyleComesFromTheRunAtTheSelectionStart) {
  RasterTextEditSource edit;
  edit.default_style = {24.0f, 0x112233, false, false};
  edit.runs = {{0, 10, 30.0f, std::nullopt, 1, kStyleFlagUnset},
               {4, 8, std::nullopt, 0xFF0000, kStyleFlagUnset, 1}};  // later runs win
  edit.selection_start = 5;
  edit.selection_end = 5;
  edit.selection_flag = true;
  ui::TextStyleReadout r = raster_text_style_readout(edit);  // a caret inside a bold run
  EXPECT_FALSE(r.selection);
  EXPECT_FLOAT_EQ(r.size, 24.0f);
  EXPECT_FALSE(r.bold) << "a caret shows the default style";

  edit.selection_end = 6;
  r = raster_text_style_readout(edit);
  EXPECT_TRUE(r.selection);
  EXPECT_FLOAT_EQ(r.size, 24.0f) << "the last run containing the start, unset size falls back";
  EXPECT_EQ(r.color, 0xFF0000u);
  EXPECT_FALSE(r.bold);
  EXPECT_TRUE(r.italic);
  EXPECT_TRUE(r.overlaps_styled_run);

  edit.selection_start = 10;
  edit.selection_end = 12;
  r = raster_text_style_readout(edit);
  EXPECT_EQ(r.color, 0x112233u);
  EXPECT_FALSE(r.overlaps_styled_run);
}

TEST(ToolReadouts, VectorTextSizeIsShownInTheFacesEmOverItsLineHeight) {
  const VectorTextStyleSource summary{true, 12.0f, true, false, false, "Sans"};
  const document::FontMetrics face{1900, -500, 2048};
  EXPECT_NEAR(vector_text_style_readout(summary, &face).size, 10.24f, 1e-4f);
  EXPECT_FLOAT_EQ(vector_text_style_readout(summary, nullptr).size, 12.0f) << "face not installed";
  const document::FontMetrics flat{100, 100, 2048};
  EXPECT_FLOAT_EQ(vector_text_style_readout(summary, &flat).size, 12.0f) << "no line height";
  EXPECT_TRUE(vector_text_style_readout(summary, &face).bold);
}

TEST(ToolReadouts, ColorizeReadoutShowsTheGoverningLayerOrTheToolDefaults) {
  document::Document doc;
  doc.layers.resize(2);
  doc.layers[0].id = 1;
  doc.layers[1].id = 2;
  auto settings = std::make_unique<document::ColorizeSettings>();
  settings->source_layer_id = 1;
  settings->hints.resize(3);
  settings->drop_leaks = 0.5f;
  settings->wall_level = 4;
  doc.layers[1].colorize = std::move(settings);
  ColorizeToolSource tool;
  tool.default_levels = 9;

  const ui::ColorizeReadout found = colorize_readout(&doc, tool);
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.hint_count, 3u);
  EXPECT_EQ(found.leak, 0.5f);
  EXPECT_EQ(found.levels, 4);
  doc.layers[1].colorize->source_layer_id = 7;
  const ui::ColorizeReadout defaults = colorize_readout(&doc, tool);
  EXPECT_FALSE(defaults.found);
  EXPECT_EQ(defaults.levels, 9);
}

TEST(ToolReadouts, TimelapseTimeLeavesOutPausesAndSizeAddsTheLiveFile) {
  const std::filesystem::path file =
      std::filesystem::path(::testing::TempDir()) / "tool_readouts_timelapse_segment.mp4";
  std::ofstream(file, std::ios::binary) << std::string(100, 'x');
  const Instant start{};
  TimelapseSource t;
  t.finished = {{5, {640, 480}}, {7, {800, 600}}};
  t.finished_bytes = 1000;
  t.recording = TimelapseRecordingSource{3, {1024, 768}, start, 2s, start + 9s, file};

  // Paused for 3 of its 10 seconds: 2 s earlier and the last second.
  ui::TimelapseReadout r = timelapse_readout(t, start + 10s);
  EXPECT_FLOAT_EQ(r.seconds, 7.0f);
  EXPECT_TRUE(r.paused);
  EXPECT_EQ(r.frames, 15u);
  EXPECT_EQ(r.resolution, (std::array<std::uint32_t, 2>{640, 480}));
  EXPECT_EQ(r.bytes_on_disk, 1100u);

  t.finished.clear();
  t.recording->pause_start.reset();
  t.recording->paused_total = 20s;  // never below 0
  t.recording->file = file.string() + ".missing";
  r = timelapse_readout(t, start + 10s);
  EXPECT_FLOAT_EQ(r.seconds, 0.0f);
  EXPECT_FALSE(r.paused);
  EXPECT_EQ(r.resolution, (std::array<std::uint32_t, 2>{1024, 768}));
  EXPECT_EQ(r.bytes_on_disk, 1000u) << "an unreadable recording file counts as 0 bytes";
  EXPECT_EQ(timelapse_readout(std::nullopt, start).frames, 0u);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace tamsel::app
