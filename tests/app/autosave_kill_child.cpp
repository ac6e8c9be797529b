// The process the autosave kill test starts: it paints a document step by
// step through the document model, lets the per-frame autosave tick write a
// snapshot after each step and reports "snapshot <n>" once the backup was
// collected. The test kills it with SIGKILL at the point its mode names:
//   during <n>  the write of snapshot n stops after its last byte, before the
//               staging file replaces the snapshot ("writing <n>" is reported);
//   after <n>   painting goes on after snapshot n without a pause;
//   idle <n>    after snapshot n the program waits ("idle" is reported).
// Usage: autosave_kill_child <autosave folder> <mode> <n>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/app_state.h"
#include "app/autosave.h"
#include "app/command_executor.h"
#include "app/autosave_test_paint.h"
#include "document/format/document_save.h"

namespace {

using namespace tamsel;

void kill_child_say(const std::string& line) {
  const std::string text = line + "\n";
  (void)!::write(STDOUT_FILENO, text.data(), text.size());
}

[[noreturn]] void kill_child_wait_forever() {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::filesystem::path folder = argv[1];
  const std::string mode = argv[2];
  const std::uint32_t stop_at = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));

  ManualClock clock;
  document::CpuTileDevice tiles;
  app::AppState app;
  app.clock = &clock;
  app.autosave.folder = folder;
  app.autosave.tiles = &tiles;
  app.autosave.interval = std::chrono::seconds(5);
  auto doc = document::create_document_with_paper(tiles, app::testing::kAutosavePaintSide,
                                                   app::testing::kAutosavePaintSide, document::LinearRgba{1, 1, 1, 1});
  if (!doc.ok() || !app::install_document(app, std::move(doc).value(), {}, app::testing::kAutosavePaintSide,
                                          app::testing::kAutosavePaintSide, 96.0f)
                        .ok()) {
    return 3;
  }

  std::uint32_t step = 0;
  if (mode == "during") {
    format::set_native_save_fault_hook([&step, stop_at](format::NativeSaveStep at, std::uint64_t, int) -> Status {
      if (at == format::NativeSaveStep::written && step == stop_at) {
        kill_child_say("writing " + std::to_string(step));
        kill_child_wait_forever();
      }
      return ok_status();
    });
  }
  app::autosave_tick(app);  // the schedule starts counting now
  for (step = 1; step < 1000; ++step) {
    app::testing::paint_autosave_step(*app.documents.document, tiles, step);
    app.documents.modified = true;
    app.canvas.invalidation.last_edit_time = clock.now();
    clock.advance(std::chrono::seconds(7));  // past the interval, after a pause
    app::autosave_tick(app);
    if (!app.autosave.worker->running()) return 4;  // the tick took no snapshot
    while (app.autosave.worker->running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      app::poll_recovery_backup(app);
    }
    if (app.autosave.last_failure) return 5;
    kill_child_say("snapshot " + std::to_string(step));
    if (mode == "idle" && step == stop_at) {
      kill_child_say("idle");
      kill_child_wait_forever();
    }
  }
  return 0;
}
