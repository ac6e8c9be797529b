// The Graphics stopped dialog's choices, the recovery copies it writes and
// the result box, with a fake box and fake document sources over a real tile
// store on lavapipe.
#include "render/graphics_recovery.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../gpu/gpu_test_support.h"
#include "document/document.h"
#include "document/edit_history.h"
#include "document/format/native_reader_model.h"
#include "document/recovery_snapshots.h"
#include "support/scripted_message_boxes.h"
#include "support/temp_dir.h"

namespace tamsel::render {
namespace {

namespace fs = std::filesystem;
using document::kTileBytes;
using gpu::testing::pattern;

using testing::pick_button;
using testing::plain_answer;
using testing::ScriptedBoxes;

// Documents with one painted layer each, written as the real save does.
class FakeRecoverySources final : public GraphicsRecoverySources {
 public:
  void end_pending_edits() override { events.push_back("end edits"); }
  void mark_recovery_copies_written() override { events.push_back("flag"); }
  std::vector<RecoveryDocumentSource> modified_documents() override {
    std::vector<RecoveryDocumentSource> out;
    for (const auto& d : docs) {
      RecoveryDocumentSource s;
      s.tab_id = d.tab_id;
      s.own_path = d.own_path;
      s.timelapse_segments = d.segments;
      const document::Document* doc = &d.doc;
      const bool broken = d.broken;
      s.build = [doc, broken](const TileStoreHandle& tiles, std::vector<animation::StoredTimelapseSegment>)
          -> Result<format::NativeSaveBytes> {
        if (broken) return make_error(ErrorCode::io, "a layer's pixels could not be read");
        EXPECT_TRUE(tiles.cpu_copies_only);
        format::ModelEncodeInput input;
        input.width = 300;
        input.height = 200;
        input.skip_device_check = true;
        return format::write_native_container(*tiles.device, *doc, document::EditHistory{}, std::move(input),
                                              std::nullopt, false);
      };
      out.push_back(std::move(s));
    }
    return out;
  }
  std::optional<RecoveryBookSource> modified_book() override {
    if (!book) return std::nullopt;
    RecoveryBookSource b;
    b.own_path = fs::path("/books/comic.tamselbook");
    b.build_payload = [](const TileStoreHandle&, std::uint64_t&) { return ok_status(); };
    b.write_project = [](const fs::path& p) {
      std::ofstream(p, std::ios::binary | std::ios::trunc) << "book";
      return ok_status();
    };
    return b;
  }

  struct Doc {
    std::uint64_t tab_id = 0;
    std::optional<fs::path> own_path;
    document::Document doc;
    std::vector<animation::TimelapseSegment> segments;
    bool broken = false;
  };
  std::vector<Doc> docs;
  bool book = false;
  std::vector<std::string> events;
};

class GraphicsRecoveryTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    store_.device = GpuTileDevice::create(device_, 4);
  }
  void TearDown() override {
    sources_.docs.clear();
    store_.device.reset();
    GpuTest::TearDown();
  }

  // A 300x200 document whose second layer holds one tile per slot.
  FakeRecoverySources::Doc& add_doc(std::uint64_t tab_id, std::uint32_t seed) {
    auto doc = document::create_document_with_paper(*store_.device, 300, 200, std::nullopt);
    EXPECT_TRUE(doc.ok());
    const std::size_t layer = document::insert_new_raster_layer(*doc, 1);
    for (std::uint64_t slot = 0; slot < 2; ++slot) {
      document::put_grid_tile(doc->layers[layer].pixels, slot,
                              store_.device->new_tile_from_raw(pattern(kTileBytes, seed + slot)));
    }
    sources_.docs.push_back({tab_id, std::nullopt, std::move(doc).value(), {}, false});
    return sources_.docs.back();
  }

  GraphicsRecoveryInputs inputs(std::optional<fs::path> folder) {
    return {&store_, &sources_, std::move(folder), "123-ab-cd", kAbandonReadbackBudget};
  }

  TileStoreHandle store_;
  FakeRecoverySources sources_;
  testing::TempDir dir_;
};

// Nothing is shown without a failure or once quitting was chosen; the second
// and third buttons (or their plain answers) write nothing.
TEST_F(GraphicsRecoveryTest, DialogChoicesThatWriteNothing) {
  add_doc(7, 1);
  const gpu::GraphicsFailure lost{"reason=Unknown gone", gpu::GraphicsFailureKind::device_loss};
  using P = MessageBoxAnswer::Plain;
  const struct {
    const char* name;
    bool failure;
    bool quit_before;
    MessageBoxAnswer answer;
    std::size_t boxes;
    bool quits;
  } cases[] = {
      {"no failure recorded", false, false, pick_button(0), 0, false},
      {"quit already chosen", true, true, pick_button(0), 0, true},
      {"Quit Without New Copies", true, false, pick_button(1), 1, true},
      {"plain No", true, false, plain_answer(P::no), 1, true},
      {"Keep Open", true, false, pick_button(2), 1, false},
      {"closed", true, false, plain_answer(P::closed), 1, false},
      {"plain Cancel", true, false, plain_answer(P::cancel), 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedBoxes boxes({c.answer});
    bool quit = c.quit_before;
    const bool exit = show_graphics_stopped_dialog(c.failure ? std::optional(lost) : std::nullopt, quit, boxes,
                                                   inputs(dir_.path()));
    EXPECT_EQ(exit, c.quits && !c.quit_before);
    EXPECT_EQ(quit, c.quits);
    ASSERT_EQ(boxes.asked.size(), c.boxes);
    if (c.boxes == 1) {
      EXPECT_EQ(boxes.asked[0].level, MessageBoxLevel::error);
      EXPECT_EQ(boxes.asked[0].title, "Tamsel graphics stopped");
      EXPECT_EQ(boxes.asked[0].text, graphics_stopped_dialog_text(gpu::GraphicsFailureKind::device_loss));
      EXPECT_EQ(boxes.asked[0].buttons,
                (std::vector<std::string>{"Save Recovery Copies and Quit", "Quit Without New Copies", "Keep Open"}));
    }
    EXPECT_TRUE(fs::is_empty(dir_.path()));
    EXPECT_TRUE(sources_.events.empty());
  }
  EXPECT_FALSE(store_.device->health_record().is_abandoned());
}

// Two modified documents and the Book: three snapshots with their sidecars,
// the documents reopen with their pixels, and the information box quits.
TEST_F(GraphicsRecoveryTest, SaveRecoveryCopiesWritesEveryModifiedDocumentAndTheBook) {
  add_doc(11, 10).own_path = fs::path("/art/one.tamsel");
  add_doc(42, 20);
  sources_.book = true;
  ScriptedBoxes boxes({plain_answer(MessageBoxAnswer::Plain::yes), pick_button(0)});
  bool quit = false;
  EXPECT_TRUE(show_graphics_stopped_dialog(gpu::GraphicsFailure{"x", gpu::GraphicsFailureKind::backend_failure},
                                           quit, boxes, inputs(dir_.path())));
  EXPECT_TRUE(quit);
  EXPECT_EQ(sources_.events, (std::vector<std::string>{"end edits", "flag"}));
  EXPECT_TRUE(store_.device->health_record().is_abandoned());

  ASSERT_EQ(boxes.asked.size(), 2u);
  EXPECT_EQ(boxes.asked[1].level, MessageBoxLevel::information);
  EXPECT_EQ(boxes.asked[1].title, "Tamsel recovery result");
  EXPECT_EQ(boxes.asked[1].text,
            "Tamsel saved 3 recovery snapshot(s). They will be offered on the next launch.\n\nAll retained layer "
            "tiles already had current CPU copies.");
  EXPECT_EQ(boxes.asked[1].buttons, std::vector<std::string>{"Quit Tamsel"});

  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 6u);  // three snapshots and three sidecars, no marker
  const struct {
    std::string key;
    std::string ext;
    std::string sidecar;
    std::uint32_t seed;
  } expect[] = {{"tab11", ".kelvarin", "/art/one.tamsel", 10},
                {"tab42", ".kelvarin", "", 20},
                {"book", ".tamselbook", "/books/comic.tamselbook", 0}};
  for (const auto& e : expect) {
    SCOPED_TRACE(e.key);
    const auto it = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
      return n.starts_with("gpu-failure-123-ab-cd--") && n.ends_with("-" + e.key + e.ext);
    });
    ASSERT_NE(it, names.end());
    const fs::path snapshot = dir_.path() / *it;
    std::ifstream meta(document::recovery_sidecar_path(snapshot));
    std::string sidecar((std::istreambuf_iterator<char>(meta)), std::istreambuf_iterator<char>());
    EXPECT_EQ(sidecar, e.sidecar);
    if (e.ext != ".kelvarin") continue;
    document::CpuTileDevice cpu;
    auto loaded = format::load_native_document_at_path(cpu, snapshot);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    ASSERT_EQ(loaded->document.layers.size(), 2u);
    EXPECT_EQ(loaded->document.layers[1].pixels.slots[1]->rgba(), pattern(kTileBytes, e.seed + 1));
  }
}

// Failures are counted and never stop the other copies: a document whose
// pixels cannot be read, a recording that cannot be read, and no folder at all.
TEST_F(GraphicsRecoveryTest, FailuresAndRecordingProblemsAreCountedAndOfferKeepOpen) {
  add_doc(1, 1).broken = true;
  add_doc(2, 2).segments = {{dir_ / "missing.h264", 24, 64, 64}};
  sources_.book = true;
  const struct {
    const char* name;
    bool folder;
    RecoveryCopyTally tally;
    std::string text;
  } cases[] = {
      {"recovery folder present", true, {2, 1, 1},
       "Tamsel saved 2 recovery snapshot(s), but 1 snapshot(s) could not be written.\n\nAll retained layer tiles "
       "already had current CPU copies.\n\nYou can keep the failed session open while you investigate storage, or "
       "quit now.\n\nRecordings from 1 document/page(s) could not be included because they exceeded the recovery "
       "size limit or their temporary files could not be read. Their artwork recovery was still attempted."},
      {"no recovery folder", false, {0, 3, 1}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store_.device = GpuTileDevice::create(device_, 4);
    const GraphicsRecoveryResult result =
        write_gpu_recovery_copies(inputs(c.folder ? std::optional(dir_.path()) : std::nullopt));
    EXPECT_EQ(result.tally, c.tally);
    if (!c.text.empty()) {
      EXPECT_EQ(recovery_result_text(result), c.text);
    }
  }

  ScriptedBoxes boxes({pick_button(0), pick_button(1)});
  bool quit = false;
  EXPECT_FALSE(show_graphics_stopped_dialog(gpu::GraphicsFailure{"x", gpu::GraphicsFailureKind::validation}, quit,
                                            boxes, inputs(std::nullopt)));
  EXPECT_FALSE(quit);  // Keep Open
  ASSERT_EQ(boxes.asked.size(), 2u);
  EXPECT_EQ(boxes.asked[1].level, MessageBoxLevel::error);
  EXPECT_EQ(boxes.asked[1].buttons, (std::vector<std::string>{"Quit Tamsel", "Keep Open"}));
}

// Nothing modified: the no-snapshot text and the single button.
TEST(GraphicsRecoveryText, NothingToSaveAndTheTileNote) {
  GraphicsRecoveryResult result;
  EXPECT_EQ(recovery_result_text(result),
            "No modified document needed a new recovery snapshot. Existing document files and periodic recovery "
            "copies were left unchanged.\n\nAll retained layer tiles already had current CPU copies.");
  result.gpu_newer_tiles = 5;
  result.tally.saved = 1;
  EXPECT_EQ(recovery_result_text(result),
            "Tamsel saved 1 recovery snapshot(s). They will be offered on the next launch.\n\n5 layer tile(s) had "
            "newer GPU-only pixels. Their last CPU-held versions were saved, so the most recent pixels may be "
            "incomplete.");
  // Without an application state nothing is abandoned or written.
  EXPECT_EQ(write_gpu_recovery_copies({}).tally, RecoveryCopyTally{});
}

// Recordings within the cap load whole and in order; one byte over and none
// loads; an unreadable segment is left out with its problem.
TEST(TimelapseSegmentsCapped, CapAndUnreadableSegments) {
  testing::TempDir dir;
  std::ofstream(dir / "a.h264", std::ios::binary) << std::string(60, 'a');
  std::ofstream(dir / "b.h264", std::ios::binary) << std::string(40, 'b');
  const std::vector<animation::TimelapseSegment> two = {{dir / "a.h264", 60, 32, 32}, {dir / "b.h264", 40, 32, 32}};

  auto exact = load_timelapse_segments_capped(two, 100);
  ASSERT_EQ(exact.segments.size(), 2u);
  EXPECT_TRUE(exact.problems.empty());
  EXPECT_EQ(exact.segments[1].bytes, std::vector<std::uint8_t>(40, 'b'));
  EXPECT_EQ(exact.segments[0].frame_count, 60u);
  EXPECT_TRUE(load_timelapse_segments_capped(two, 99).segments.empty());

  const std::vector<animation::TimelapseSegment> with_missing = {{dir / "gone.h264", 1, 32, 32}, two[1]};
  auto partial = load_timelapse_segments_capped(with_missing, 100);
  ASSERT_EQ(partial.segments.size(), 1u);
  ASSERT_EQ(partial.problems.size(), 1u);
  EXPECT_EQ(partial.problems[0], "timelapse segment 1 (" + (dir / "gone.h264").string() +
                                     ") could not be read and is left out: No such file or directory");
}

}  // namespace
}  // namespace tamsel::render
