// Fill layers, adjustment layers and the Color Lookup file load on a CPU
// tile store: creation with its name, place and undo, the live fill edits
// that mark the history irreversible, adjustment edits that coalesce, and
// Color Lookup files that are refused (a FIFO, a file over 64 MiB) without
// blocking.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>

#include "app/app_state.h"
#include "app/cmd_services.h"
#include "app/command_executor.h"
#include "app/layer_fill_ops.h"
#include "app/structure_test_document.h"
#include "document/color_lookup.h"
#include "document/edit_history.h"
#include "document/fill_layer_settings.h"
#include "document/layer_structure.h"
#include "document/undo_steps.h"
#include "render/canvas_invalidation.h"
#include "paint/pixel_premultiply.h"
#include "support/temp_dir.h"

namespace tamsel::app {
namespace {

namespace dm = tamsel::document;

constexpr std::uint32_t kFillW = 300, kFillH = 200;  // 2 x 1 tiles

// The Open dialog answers with the path the test gives.
class FillDialogServices : public CommandServices {
 public:
  std::optional<std::filesystem::path> answer;
  Result<std::optional<std::vector<std::filesystem::path>>> show_open_file_dialog(
      const platform::OpenFileDialogRequest&) override {
    if (!answer) return std::optional<std::vector<std::filesystem::path>>{};
    return std::optional<std::vector<std::filesystem::path>>{std::vector<std::filesystem::path>{*answer}};
  }
};

class FillOps : public ::testing::Test {
 protected:
  void SetUp() override {
    app.autosave.tiles = &tiles;
    auto doc = dm::create_document_with_paper(tiles, kFillW, kFillH, dm::LinearRgba{1, 1, 1, 1});
    ASSERT_TRUE(doc.ok());
    ASSERT_TRUE(install_document(app, std::move(doc).value(), {}, kFillW, kFillH, 96.0f).ok());
    render::reset_canvas_invalidation(app.canvas.invalidation, kFillW, kFillH);
    app.command_services = services;
    app.brush.main_color = {200, 40, 10};
  }
  dm::Document& doc() { return *app.documents.document; }
  dm::Layer& active() { return doc().layers[doc().active_layer]; }
  bool step(bool undo) {
    dm::SelectionMask selection;
    std::vector<dm::ComicPanel> panels;
    dm::StepServices s{app.documents.timeline, selection, panels, tiles, dm::CanvasRecord{kFillW, kFillH, 96}, nullptr};
    return undo ? dm::undo_step(app.documents.history, doc(), s, {}).has_value()
                : dm::redo_step(app.documents.history, doc(), s, {}).has_value();
  }
  std::array<std::uint8_t, 4> pixel(const dm::Layer& l, std::uint64_t slot, std::size_t x, std::size_t y) {
    if (!l.pixels.slots[slot]) return {0, 0, 0, 0};
    const auto rgba = l.pixels.slots[slot]->rgba();
    const std::size_t i = (y * dm::kTileSide + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }

  dm::CpuTileDevice tiles;
  AppState app;
  std::shared_ptr<FillDialogServices> services = std::make_shared<FillDialogServices>();
};

TEST_F(FillOps, ANewSolidFillLayerIsNamedPlacedRenderedAndUndoable) {
  for (const char* name : {"Fill 1", "Fill 7", "Fill x", "Fill +", "Fill 99999999999"}) {
    dm::insert_new_raster_layer(doc(), doc().active_layer + 1);
    active().name = name;
  }
  const std::size_t below = doc().active_layer;
  new_fill_layer(app, {dm::SolidFillSettings{{200, 40, 10, 255}}});
  ASSERT_EQ(doc().active_layer, below + 1);
  EXPECT_EQ(active().name, "Fill 8");
  ASSERT_NE(active().fill, nullptr);
  EXPECT_EQ(doc().selected_layers, std::vector<std::size_t>{below + 1});
  // Every canvas pixel, the last tile's too, holds the colour.
  EXPECT_EQ(pixel(active(), 0, 0, 0), (std::array<std::uint8_t, 4>{200, 40, 10, 255}));
  EXPECT_EQ(pixel(active(), 1, kFillW - 257, kFillH - 1), (std::array<std::uint8_t, 4>{200, 40, 10, 255}));
  EXPECT_EQ(pixel(active(), 1, 100, 10), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));  // past the canvas
  ASSERT_EQ(app.documents.history.undo.size(), 1u);
  EXPECT_EQ(app.documents.history.undo.back().kind(), dm::HistoryKind::Group);

  const std::size_t count = doc().layers.size();
  ASSERT_TRUE(step(true));
  EXPECT_EQ(doc().layers.size(), count - 1);
  ASSERT_TRUE(step(false));
  ASSERT_NE(doc().layers[below + 1].fill, nullptr);
}

TEST_F(FillOps, AnimationRefusesCreationWithANoticeAndIgnoresLiveEdits) {
  new_fill_layer(app, {dm::SolidFillSettings{}});
  const std::size_t count = doc().layers.size();
  app.shell.workspace_mode = ui::WorkspaceMode::animation;
  new_fill_layer(app, {dm::SolidFillSettings{}});
  EXPECT_EQ(doc().layers.size(), count);
  ASSERT_TRUE(app.notice);
  EXPECT_EQ(app.notice->title, "Unavailable in Animation mode");
  set_fill_color(app, {1, 2, 3, 255});
  EXPECT_EQ(std::get<dm::SolidFillSettings>(active().fill->kind).color, (dm::Rgba8{0, 0, 0, 255}));
}

// A live edit records no entry: the redo stack is emptied, the document stays
// modified, and undo takes back the step before it (the layer's creation).
TEST_F(FillOps, LiveEditsAreIrreversibleAndKeepToTheirKind) {
  new_fill_layer(app, {dm::new_gradient_fill_settings({1, 2, 3}, kFillW, kFillH)});
  dm::Layer& fill = active();
  const std::size_t undo_count = app.documents.history.undo.size();
  app.documents.history.redo.emplace_back(dm::entry::LayerInserted{0});

  set_fill_gradient_direction(app, 2);
  const auto& g = std::get<dm::GradientFillSettings>(fill.fill->kind);
  EXPECT_EQ((std::array<float, 4>{g.start_x, g.start_y, g.end_x, g.end_y}),
            (std::array<float, 4>{0, 0, float(kFillW), float(kFillH)}));
  EXPECT_TRUE(app.documents.history.redo.empty());

  set_fill_pattern_placement(app, 500, 0, 0);  // not a pattern: ignored
  EXPECT_TRUE(std::holds_alternative<dm::GradientFillSettings>(fill.fill->kind));

  set_fill_color(app, {9, 8, 7, 255});
  EXPECT_EQ(std::get<dm::SolidFillSettings>(fill.fill->kind).color, (dm::Rgba8{9, 8, 7, 255}));
  EXPECT_EQ(pixel(fill, 0, 5, 5), (std::array<std::uint8_t, 4>{9, 8, 7, 255}));
  set_fill_gradient_direction(app, 1);  // a solid fill has no direction
  EXPECT_TRUE(std::holds_alternative<dm::SolidFillSettings>(fill.fill->kind));

  EXPECT_EQ(app.documents.history.undo.size(), undo_count);
  EXPECT_TRUE(dm::has_unsaved_changes(app.documents.history));
  const std::size_t count = doc().layers.size();
  ASSERT_TRUE(step(true));
  EXPECT_EQ(doc().layers.size(), count - 1);

  // A locked fill layer is left alone.
  ASSERT_TRUE(step(false));
  doc().layers[doc().active_layer].locked = true;
  set_fill_color(app, {1, 1, 1, 255});
  EXPECT_EQ(std::get<dm::SolidFillSettings>(active().fill->kind).color, (dm::Rgba8{9, 8, 7, 255}));
}

TEST_F(FillOps, AdjustmentEditsOfOneLayerCoalesceIntoOneUndoStep) {
  for (const char* name : {"Adjustment 2", "Adjustment 5"}) {
    dm::insert_new_raster_layer(doc(), doc().active_layer + 1);
    active().name = name;
  }
  new_adjustment_layer(app, dm::default_adjustment_params(dm::AdjustmentKind::Levels));
  EXPECT_EQ(active().name, "Adjustment 6");
  ASSERT_NE(active().adjustment, nullptr);
  const std::size_t entries = app.documents.history.undo.size();

  for (int i = 1; i <= 20; ++i) {
    dm::AdjustmentParams p = dm::default_adjustment_params(dm::AdjustmentKind::Levels);
    std::get<dm::LevelsParams>(p.payload).gamma = 1.0f + 0.1f * float(i);
    set_adjustment_params(app, p);
  }
  EXPECT_EQ(app.documents.history.undo.size(), entries + 1);
  EXPECT_FLOAT_EQ(std::get<dm::LevelsParams>(active().adjustment->params.payload).gamma, 3.0f);
  ASSERT_TRUE(step(true));
  EXPECT_EQ(active().adjustment->params, dm::default_adjustment_params(dm::AdjustmentKind::Levels));

  // The same Curves value twice: one entry, and the repeat changes nothing.
  new_adjustment_layer(app, dm::default_adjustment_params(dm::AdjustmentKind::Curves));
  dm::AdjustmentParams curve = dm::default_adjustment_params(dm::AdjustmentKind::Curves);
  std::get<dm::CurvesParams>(curve.payload).channels[0].points[1] = {1.0f, 0.5f};
  const std::size_t before = app.documents.history.undo.size();
  set_adjustment_params(app, curve);
  const std::uint64_t revision = doc().revision;
  set_adjustment_params(app, curve);
  EXPECT_EQ(app.documents.history.undo.size(), before + 1);
  EXPECT_EQ(doc().revision, revision);

  active().locked = true;
  set_adjustment_params(app, dm::default_adjustment_params(dm::AdjustmentKind::Curves));
  EXPECT_EQ(active().adjustment->params, curve);
}

// New fill and adjustment layers made inside a nested folder, on the GPU
// tile store: placed in the active layer's folder without breaking any
// folder's run, one undo step that brings back the stored document byte for
// byte (active layer and selection too), and refused while a filter preview
// is open.
class LayerFillNestedTest : public structure_tests::StructureDocTest {};

TEST_F(LayerFillNestedTest, NewFillAndAdjustmentLayersInsideANestedFolderAreOneUndoStep) {
  const std::vector<std::pair<std::string, std::function<void(AppState&)>>> cases = {
      {"Fill 1", [](AppState& a) { new_fill_layer(a, {dm::SolidFillSettings{{10, 20, 30, 255}}}); }},
      {"Adjustment 1",
       [](AppState& a) { new_adjustment_layer(a, dm::default_adjustment_params(dm::AdjustmentKind::Levels)); }},
  };
  for (const auto& [name, command] : cases) {
    SCOPED_TRACE(name);
    make_app();
    doc().active_layer = index_of("C");
    doc().selected_layers = {index_of("B"), index_of("C")};
    const auto before = encoded();

    app->shell.filter_preview_open = true;
    command(*app);
    EXPECT_EQ(encoded(), before) << "refused under a filter preview";
    EXPECT_TRUE(app->documents.history.undo.empty());
    EXPECT_TRUE(services->calls.empty()) << "no prologue when refused";
    app->shell.filter_preview_open = false;

    command(*app);
    EXPECT_EQ(stack(), "Paper A B/Outer C/Inner " + name + "/Inner D/Inner E/Outer G");
    EXPECT_TRUE(dm::folder_runs_unbroken(doc()));
    EXPECT_EQ(active(), name);
    EXPECT_EQ(doc().selected_layers, std::vector<std::size_t>{index_of(name)});
    ASSERT_EQ(app->documents.history.undo.size(), 1u) << "one undo step";
    const auto after = encoded();

    undo();
    EXPECT_EQ(encoded(), before) << "undo";
    EXPECT_EQ(active(), "C");
    EXPECT_EQ(doc().selected_layers, (std::vector<std::size_t>{index_of("B"), index_of("C")}));
    EXPECT_TRUE(app->documents.history.undo.empty());
    redo();
    EXPECT_EQ(encoded(), after) << "redo";
  }
}

TEST(ColorLookupFile, AFifoOrAFileOverTheLimitIsRefusedWithoutBlocking) {
  testing::TempDir dir;
  const auto fifo = dir.path() / "pipe.cube";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto big = dir.path() / "big.cube";
  const auto exact = dir.path() / "exact.cube";
  for (const auto& [path, size] : {std::pair{big, kColorLookupFileLimit + 1}, std::pair{exact, kColorLookupFileLimit}}) {
    std::ofstream(path).put(' ');
    std::filesystem::resize_file(path, size);  // sparse
  }
  // A FIFO without a writer would hold a blocking open or read for ever.
  auto refused = std::async(std::launch::async, [&] { return read_color_lookup_file(fifo); });
  ASSERT_EQ(refused.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_FALSE(refused.get().ok());

  auto over = read_color_lookup_file(big);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message, "the file is larger than Tamsel's 64 MiB Color Lookup limit");
  auto whole = read_color_lookup_file(exact);
  ASSERT_TRUE(whole.ok()) << whole.error().message;
  EXPECT_EQ(whole->size(), kColorLookupFileLimit);
  EXPECT_FALSE(read_color_lookup_file(dir.path() / "missing.cube").ok());
}

TEST_F(FillOps, ColorLookupLoadTakesTheFileOrExplainsWhyNot) {
  testing::TempDir dir;
  new_adjustment_layer(app, {dm::default_color_lookup_params()});
  auto lookup = [&]() -> const dm::ColorLookupParams& {
    return std::get<dm::ColorLookupParams>(active().adjustment->params.payload);
  };
  std::get<dm::ColorLookupParams>(active().adjustment->params.payload).dither = 1;

  const auto grade = dir.path() / "grade.cube";
  {
    std::ofstream f(grade);
    f << dm::identity_cube_text();
  }
  services->answer = grade;
  load_color_lookup_file(app);
  EXPECT_EQ(lookup().name, "grade");
  EXPECT_EQ(lookup().file_name, "grade.cube");
  EXPECT_EQ(lookup().dither, 1);
  ASSERT_TRUE(app.shell.canvas_notice);
  EXPECT_EQ(app.shell.canvas_notice->title, "Color Lookup loaded");

  const auto bad = dir.path() / "bad.cube";
  std::ofstream(bad) << "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n";
  const auto fifo = dir.path() / "pipe.cube";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const auto& [path, says] : {std::pair{bad, " is not a valid 3D LUT: "}, std::pair{fifo, " could not be read: "}}) {
    app.notice.reset();
    services->answer = path;
    load_color_lookup_file(app);
    ASSERT_TRUE(app.notice);
    EXPECT_EQ(app.notice->title, "Color Lookup");
    EXPECT_NE(app.notice->body.find(path.string() + says), std::string::npos) << app.notice->body;
    EXPECT_EQ(lookup().file_name, "grade.cube");
  }

  // A locked layer shows nothing and keeps its table.
  app.notice.reset();
  active().locked = true;
  services->answer = bad;
  load_color_lookup_file(app);
  EXPECT_FALSE(app.notice);
}

}  // namespace
}  // namespace tamsel::app
