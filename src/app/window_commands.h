#pragma once
// Runs the commands one window's UI pass queued. The reference-image import
// opens its file dialog parented to that window instead of going to the
// executor, and only when the executor would accept a document command.
//
// Threads: UI thread only.

#include <cstdint>
#include <vector>

#include "commands/app_command.h"

namespace tamsel::app {

class WindowCommandHost {
 public:
  virtual ~WindowCommandHost() = default;
  // None of the executor's guard states is set (no modal dialog or edit in
  // progress, no open Book and the like).
  virtual bool executor_guards_clear() const = 0;
  virtual void execute_command(const commands::AppCommand& command) = 0;
  // The reference-image file dialog, parented to the window.
  virtual void choose_reference_images(std::uint32_t parent_window, std::uint32_t value) = 0;
};

// Runs `queued` in order up to the first end-of-list code; the rest is
// dropped unrun. The import command is never passed to the executor: while a
// guard state is set it is dropped silently, as the executor would refuse it.
void run_window_commands(WindowCommandHost& host, std::vector<commands::AppCommand> queued, std::uint32_t parent_window,
                         std::uint32_t value);

}  // namespace tamsel::app
