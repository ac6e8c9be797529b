#include "app/graphics_failure_host.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup_graphics.h"
#include "app/window_redraw.h"
#include "gpu/gpu_test_support.h"
#include "gpu/graphics_init_failure.h"
#include "app/crash_log.h"
#include "app/memory_release.h"
#include "app/process_values.h"
#include "document/format/native_reader_model.h"
#include "support/scripted_message_boxes.h"
#include "support/temp_dir.h"

namespace tamsel::app {
namespace {

class CountingRedraw final : public gpu::RedrawTarget {
 public:
  void request_redraw() override { ++count; }
  std::atomic<int> count{0};
};

// A lavapipe device (validation on) whose callbacks record into the shared
// error state as the application's do, the renderer's start-up state built on
// it, and a message sink in place of real boxes.
class GraphicsFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sink_ = std::filesystem::temp_directory_path() /
            ("tamsel-graphics-failure-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove(sink_);
    ::setenv("TAMSEL_MESSAGE_SINK", sink_.c_str(), 1);

    gpu::InstanceDescriptor descriptor;
    descriptor.validation = true;
    auto instance = gpu::Instance::create(descriptor);
    ASSERT_TRUE(instance.ok()) << instance.error().message;
    instance_ = *instance;
    gpu::testing::pin_vulkan_driver_libraries();
    auto adapter = instance_.request_adapter({});
    ASSERT_TRUE(adapter.ok()) << adapter.error().message;
    adapter_ = *adapter;
    gpu::GraphicsErrorReporter reporter{errors_, redraw_};
    gpu::DeviceDescriptor device_descriptor;
    device_descriptor.uncaptured_error_callback = gpu::uncaptured_error_recorder(reporter);
    device_descriptor.device_lost_callback = gpu::device_lost_recorder(reporter);
    auto device = adapter_.request_device(device_descriptor);
    ASSERT_TRUE(device.ok()) << device.error().message;
    device_ = *device;

    state_.graphics_errors = errors_;
    StartupGraphicsInputs inputs{device_, device_.queue(), gpu::TextureFormat::bgra8_unorm_srgb, {}};
    inputs.resources.canvas_width = 256;
    inputs.resources.canvas_height = 256;
    inputs.resources.window_width = 1280;
    inputs.resources.window_height = 800;
    create_startup_graphics(state_, inputs);
  }

  void TearDown() override {
    ::unsetenv("TAMSEL_MESSAGE_SINK");
    std::filesystem::remove(sink_);
    state_ = AppState();
    if (device_.is_valid() && !device_.is_lost()) {
      EXPECT_TRUE(device_.poll(gpu::PollType::wait).ok());
    }
    device_ = gpu::Device();
    adapter_ = gpu::Adapter();
    for (const auto& m : instance_.take_unclaimed_messages()) ADD_FAILURE() << "Vulkan message: " << m;
    instance_ = gpu::Instance();
  }

  AppGraphicsFailureHost host() {
    GraphicsFailureTargets t;
    t.state = &state_;
    t.main_redraw = redraw_.get();
    t.checker = &checker_;
    t.quit_after_graphics_stop = &quit_after_;
    t.recovery_folder = &recovery_dir_.path();
    return AppGraphicsFailureHost(t);
  }

  bool check() {
    AppGraphicsFailureHost h = host();
    return checker_.check_graphics_failures(h);
  }

  // The sink's lines ("title<TAB>text"), each consumed once.
  std::vector<std::string> take_boxes() {
    std::vector<std::string> lines;
    std::ifstream in(sink_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    in.close();
    std::filesystem::remove(sink_);
    return lines;
  }

  static std::string box(std::string_view title, std::string_view text) {
    std::string line(title);
    line += '\t';
    for (char c : text) line += c == '\n' ? std::string("\\n") : std::string(1, c);
    return line;
  }

  std::filesystem::path sink_;
  std::shared_ptr<gpu::GraphicsErrorState> errors_ = std::make_shared<gpu::GraphicsErrorState>();
  std::shared_ptr<CountingRedraw> redraw_ = std::make_shared<CountingRedraw>();
  gpu::Instance instance_;
  gpu::Adapter adapter_;
  gpu::Device device_;
  AppState state_;
  render::GraphicsFailureChecker checker_{errors_};
  bool quit_after_ = false;
  tamsel::testing::TempDir recovery_dir_;
};

// The first window's renderer state: an empty tile store on the device, every
// start-up pipeline, the canvas mip chain and the first canvas placement.
TEST_F(GraphicsFailureTest, StartupGraphicsFillTheApplicationState) {
  ASSERT_TRUE(state_.canvas.tile_store.device);
  EXPECT_FALSE(state_.canvas.tile_store.cpu_copies_only);
  EXPECT_EQ(state_.canvas.tile_store.device->stats().live_pages, 0u);
  EXPECT_FALSE(state_.canvas.tile_store.device->device_health());
  ASSERT_TRUE(state_.canvas.resources);
  for (std::size_t n = 1; n <= render::kStartupPipelineCount; ++n) {
    EXPECT_TRUE(state_.canvas.resources->pipelines.pipeline(n).is_valid()) << n;
  }
  EXPECT_EQ(state_.canvas.resources->canvas_mip_groups.size(), 4u);
  EXPECT_FLOAT_EQ(state_.canvas.placement.area_x, 56.0f);
  EXPECT_FLOAT_EQ(state_.canvas.placement.area_width, 1280.0f - 56.0f - 304.0f);
  EXPECT_FLOAT_EQ(state_.canvas.view.scale_y, 0.96f);  // the area's height is the smaller side
  EXPECT_FLOAT_EQ(state_.canvas.view.scale_x, state_.canvas.placement.side / state_.canvas.placement.area_width);
  EXPECT_EQ(state_.canvas.view.rotation, 0.0f);
  // Nothing of the start-up was refused.
  EXPECT_FALSE(check());
  EXPECT_TRUE(take_boxes().empty());
}

// The first validation failure gets the retry box and a repaint, the second
// one (much later) stops graphics; after the stop nothing more is shown.
TEST_F(GraphicsFailureTest, OneControlledRetryThenStopOnTheSecondValidationFailure) {
  device_.inject_fault(gpu::InjectedFault::validation);
  const int redraws_before = redraw_->count;
  EXPECT_FALSE(check());
  EXPECT_EQ(take_boxes(), std::vector<std::string>{box(render::kGraphicsRecoveryTitle, render::kGraphicsRecoveryText)});
  EXPECT_GT(redraw_->count, redraws_before);
  EXPECT_FALSE(checker_.graphics_stopped());
  EXPECT_FALSE(check());  // taken once
  EXPECT_TRUE(take_boxes().empty());

  // The program runs on: more resources are made without complaint.
  (void)device_.create_buffer({"after retry", 256, gpu::BufferUsage::uniform});
  EXPECT_FALSE(check());

  device_.inject_fault(gpu::InjectedFault::validation);
  EXPECT_TRUE(check());
  ASSERT_TRUE(checker_.graphics_stopped());
  EXPECT_EQ(checker_.graphics_stopped()->kind, gpu::GraphicsFailureKind::validation);
  EXPECT_EQ(take_boxes(), std::vector<std::string>{box(
                              render::kGraphicsStoppedDialogTitle,
                              render::graphics_stopped_dialog_text(gpu::GraphicsFailureKind::validation))});
  device_.inject_fault(gpu::InjectedFault::validation);
  EXPECT_TRUE(check());
  EXPECT_TRUE(take_boxes().empty());
}

// Failures other than validation stop graphics at once, with the dialog
// naming their kind; the tile store's CPU copies stay readable.
TEST_F(GraphicsFailureTest, DeviceLossAndMemoryExhaustionStopAtOnce) {
  struct Case {
    gpu::InjectedFault fault;
    gpu::GraphicsFailureKind kind;
    const char* name;
  };
  for (const Case& c : {Case{gpu::InjectedFault::out_of_memory, gpu::GraphicsFailureKind::memory_exhaustion,
                             "graphics memory exhaustion"},
                        Case{gpu::InjectedFault::device_lost, gpu::GraphicsFailureKind::device_loss,
                             "graphics device loss"}}) {
    SCOPED_TRACE(c.name);
    render::GraphicsFailureChecker checker(errors_);
    device_.inject_fault(c.fault);
    // Memory exhaustion shows at the next creation.
    if (c.fault == gpu::InjectedFault::out_of_memory) {
      (void)device_.create_buffer({"refused", 1024, gpu::BufferUsage::uniform});
    }
    GraphicsFailureTargets t;
    t.state = &state_;
    t.checker = &checker;
    AppGraphicsFailureHost h(t);
    EXPECT_TRUE(checker.check_graphics_failures(h));
    ASSERT_TRUE(checker.graphics_stopped());
    EXPECT_EQ(checker.graphics_stopped()->kind, c.kind);
    const auto boxes = take_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(std::string("Tamsel graphics stopped\tTamsel stopped drawing after ") + c.name + "."),
              std::string::npos)
        << boxes[0];
  }
  const std::vector<std::uint8_t> pixels(document::kTileBytes, 0x5a);
  auto tile = state_.canvas.tile_store.device->new_tile_from_raw(pixels);
  EXPECT_EQ(tile->rgba(), pixels);
}

// A tile-store failure met together with a validation failure stops graphics
// with the store's text as a backend failure, without the retry box; the same
// store failure is not reported twice.
TEST_F(GraphicsFailureTest, TileStoreFailureWinsOverValidationAndIsReportedOnce) {
  state_.canvas.tile_store.device->record_failure(gpu::GpuTileError::readback(gpu::kDevicePollFailed));
  device_.inject_fault(gpu::InjectedFault::validation);
  EXPECT_TRUE(check());
  ASSERT_TRUE(checker_.graphics_stopped());
  EXPECT_EQ(*checker_.graphics_stopped(), (gpu::GraphicsFailure{"GPU tile readback failed: device poll failed",
                                                                gpu::GraphicsFailureKind::backend_failure}));
  EXPECT_EQ(take_boxes(), std::vector<std::string>{box(
                              render::kGraphicsStoppedDialogTitle,
                              render::graphics_stopped_dialog_text(gpu::GraphicsFailureKind::backend_failure))});

  render::GraphicsFailureChecker fresh(errors_);
  GraphicsFailureTargets t;
  t.state = &state_;
  t.checker = &fresh;
  AppGraphicsFailureHost h(t);
  EXPECT_FALSE(fresh.check_graphics_failures(h));
}

// Once quitting was chosen the dialog is not shown again; with no state
// (before the first window) the check touches nothing.
TEST_F(GraphicsFailureTest, StoppedDialogRespectsQuitAndNoStateMeansNoCheck) {
  device_.inject_fault(gpu::InjectedFault::validation);
  render::GraphicsFailureChecker early(errors_);
  GraphicsFailureTargets none;
  none.checker = &early;
  AppGraphicsFailureHost no_state(none);
  EXPECT_FALSE(early.check_graphics_failures(no_state));
  EXPECT_EQ(early.validation_retry_count(), 0);

  device_.inject_fault(gpu::InjectedFault::device_lost);
  EXPECT_TRUE(check());
  EXPECT_EQ(take_boxes().size(), 1u);
  host().show_graphics_stopped_dialog();  // a close request while stopped
  EXPECT_EQ(take_boxes().size(), 1u);
  quit_after_ = true;
  host().show_graphics_stopped_dialog();
  EXPECT_TRUE(take_boxes().empty());
}

// Two tiles of an open, modified 300x200 document: slot 0 only on the CPU,
// slot 1 drawn on the GPU after its upload (its CPU copy is older).
std::vector<std::uint8_t> uniform_tile_bytes(std::uint8_t value) { return std::vector<std::uint8_t>(document::kTileBytes, value); }

void open_document_with_gpu_drawn_tile(AppState& state, gpu::Queue queue) {
  render::GpuTileDevice& store = *state.canvas.tile_store.device;
  auto doc = document::create_document_with_paper(store, 300, 200, std::nullopt);
  ASSERT_TRUE(doc.ok());
  document::put_grid_tile(doc->layers[0].pixels, 0, store.new_tile_from_raw(uniform_tile_bytes(0x11)));
  document::WritableTile drawn = store.new_tile_from_raw(uniform_tile_bytes(0x22));
  document::put_grid_tile(doc->layers[0].pixels, 1, drawn);
  auto where = store.ensure_tile_resident(drawn);
  ASSERT_TRUE(where.ok()) << where.error().message;
  queue.write_texture({where->page.texture, 0, {where->column * 256, where->row * 256, 0}}, uniform_tile_bytes(0x33),
                      {0, 1024, 256}, {256, 256, 1});
  render::GpuTileDevice::mark_tile_gpu_dirty(*drawn);
  state.documents.document = std::move(doc).value();
  state.documents.document_open = true;
  state.documents.modified = true;
  state.documents.canvas_width = 300;
  state.documents.canvas_height = 200;
}

// A failure mid-session stops graphics and shows the dialog with its texts;
// "Save Recovery Copies and Quit" writes the open document, and the copy
// reopens with every pixel that was on the CPU or could still be read back.
TEST_F(GraphicsFailureTest, StoppedDialogWritesRecoveryCopiesThatReopen) {
  const struct {
    const char* name;
    bool device_lost;  // else a backend failure: the device still reads back
    std::uint8_t reopened_slot1;
    std::string tile_note;
  } cases[] = {
      {"backend failure", false, 0x33, "All retained layer tiles already had current CPU copies."},
      {"device loss", true, 0x22,
       "1 layer tile(s) had newer GPU-only pixels. Their last CPU-held versions were saved, so the most recent "
       "pixels may be incomplete."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts on a tile store of its own: the one before was given up.
    state_.canvas.tile_store.device = render::GpuTileDevice::create(device_);
    open_document_with_gpu_drawn_tile(state_, device_.queue());
    if (c.device_lost) {
      device_.inject_fault(gpu::InjectedFault::device_lost);
    } else {
      gpu::record_graphics_error({errors_, redraw_}, {"internal", gpu::GraphicsFailureKind::backend_failure});
    }
    testing::ScriptedBoxes boxes({testing::pick_button(0), testing::pick_button(0)});
    render::GraphicsFailureChecker checker(errors_);
    GraphicsFailureTargets t;
    t.state = &state_;
    t.checker = &checker;
    t.quit_after_graphics_stop = &quit_after_;
    t.boxes = &boxes;
    t.recovery_folder = &recovery_dir_.path();
    quit_after_ = false;
    AppGraphicsFailureHost h(t);
    EXPECT_TRUE(checker.check_graphics_failures(h));
    EXPECT_TRUE(quit_after_);
    EXPECT_TRUE(state_.quit.recovery_copies_written);

    ASSERT_EQ(boxes.asked.size(), 2u);
    EXPECT_EQ(boxes.asked[0].title, "Tamsel graphics stopped");
    EXPECT_EQ(boxes.asked[0].text, render::graphics_stopped_dialog_text(checker.graphics_stopped()->kind));
    EXPECT_EQ(boxes.asked[0].buttons,
              (std::vector<std::string>{"Save Recovery Copies and Quit", "Quit Without New Copies", "Keep Open"}));
    EXPECT_EQ(boxes.asked[1].title, "Tamsel recovery result");
    EXPECT_EQ(boxes.asked[1].text,
              "Tamsel saved 1 recovery snapshot(s). They will be offered on the next launch.\n\n" + c.tile_note);

    std::vector<std::filesystem::path> copies;
    for (const auto& e : std::filesystem::directory_iterator(recovery_dir_.path())) {
      if (e.path().extension() == ".kelvarin") copies.push_back(e.path());
      EXPECT_NE(e.path().extension(), ".reserve");
    }
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].filename().string().starts_with("gpu-failure-" + session_id() + "--"));
    EXPECT_TRUE(copies[0].filename().string().ends_with("-tab0.kelvarin"));
    document::CpuTileDevice cpu;
    auto loaded = format::load_native_document_at_path(cpu, copies[0]);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    EXPECT_EQ(loaded->document.layers[0].pixels.slots[0]->rgba(), uniform_tile_bytes(0x11));
    EXPECT_EQ(loaded->document.layers[0].pixels.slots[1]->rgba(), uniform_tile_bytes(c.reopened_slot1));
    for (const auto& e : std::filesystem::directory_iterator(recovery_dir_.path())) std::filesystem::remove(e.path());
  }
}

// A memory warning reads GPU-only pixels back, releases every page and logs
// the count; the redraw uploads the same pixels. Without a state, or with a
// failed tile device, it releases no page and logs 0.
TEST_F(GraphicsFailureTest, MemoryWarningReleasesPagesWithoutLosingPixels) {
  tamsel::testing::TempDir log_dir;
  set_crash_log_folder_for_tests(log_dir.path());
  open_document_with_gpu_drawn_tile(state_, device_.queue());
  EXPECT_EQ(release_graphics_memory(&state_, kOsMemoryWarning), 1u);
  const document::TileRef drawn = state_.documents.document->layers[0].pixels.slots[1];
  EXPECT_FALSE(drawn->residency());
  EXPECT_EQ(drawn->rgba(), uniform_tile_bytes(0x33));
  EXPECT_EQ(state_.canvas.tile_store.device->stats().live_pages, 0u);

  EXPECT_EQ(release_graphics_memory(nullptr, kOsMemoryWarning), 0u);
  ASSERT_TRUE(state_.canvas.tile_store.device->ensure_tile_resident(drawn).ok());
  state_.canvas.tile_store.device->record_failure(gpu::GpuTileError::readback(gpu::kDevicePollFailed));
  EXPECT_EQ(release_graphics_memory(&state_, kOsMemoryWarning), 0u);
  EXPECT_EQ(state_.canvas.tile_store.device->stats().live_pages, 1u);

  std::ifstream log(log_dir.path() / "crash.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line.substr(line.find("| ") + 2));
  EXPECT_EQ(lines, (std::vector<std::string>{"memory warning (os-memory-warning): released 1 atlas page(s)",
                                             "memory warning (os-memory-warning): released 0 atlas page(s)",
                                             "memory warning (os-memory-warning): released 0 atlas page(s)"}));
  set_crash_log_folder_for_tests(std::nullopt);
}

// A recorded failure asks the main window for a redraw through the event
// queue, by the window's id.
TEST(WindowRedrawTarget, RecordedFailurePostsTheWindowsRedrawEvent) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  auto target = std::make_shared<WindowRedrawTarget>(42);
  auto errors = std::make_shared<gpu::GraphicsErrorState>();
  gpu::record_graphics_error({errors, target}, {"lost", gpu::GraphicsFailureKind::device_loss});
  gpu::record_graphics_error({errors, target}, {"dropped: the slot is full", gpu::GraphicsFailureKind::device_loss});
  std::vector<SDL_Event> events;
  for (SDL_Event e; SDL_PollEvent(&e);) events.push_back(e);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, SDL_WINDOWEVENT);
  EXPECT_EQ(events[0].window.windowID, 42u);
  EXPECT_EQ(events[0].window.event, SDL_WINDOWEVENT_EXPOSED);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// Under a display: the stop retitles the main window.
TEST(GraphicsStoppedWindow, MainWindowIsRetitled) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
  SDL_Window* w = SDL_CreateWindow("Tamsel", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  ASSERT_NE(w, nullptr) << SDL_GetError();
  GraphicsFailureTargets t;
  t.main_window = w;
  AppGraphicsFailureHost h(t);
  h.stop_graphics({"lost", gpu::GraphicsFailureKind::device_loss});
  EXPECT_EQ(std::string(SDL_GetWindowTitle(w)), render::kGraphicsStoppedWindowTitle);
  SDL_DestroyWindow(w);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace tamsel::app
