#pragma once
// The panic path: a broken internal invariant. `panic` runs the installed hook
// (the crash logger once the application has installed it), then ends the
// thread: on a thread started with `spawn_named_thread` the thread unwinds and
// ends alone, so its owner sees its channels disconnect and reports the lost
// work; on any other thread (the main thread among them) the process exits with
// status 101.
//
// Any thread may call `panic`. Hooks are installed on the main thread before
// other threads start.

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace tamsel {

inline constexpr int kPanicExitStatus = 101;

struct PanicInfo {
  std::string message;      // empty when `has_message` is false
  bool has_message = true;  // false for a panic without a text payload
  std::string file;
  unsigned line = 0;
  unsigned column = 0;
  std::string thread_name;
};

using PanicHook = std::function<void(const PanicInfo&)>;

// Replaces the process-wide hook and gives back the one installed before (the
// default report on standard error when none was installed).
PanicHook take_panic_hook();
void set_panic_hook(PanicHook hook);

// The default report: "thread '<name>' panicked at <file>:<line>:<column>:" and
// the message, on standard error.
void default_panic_report(const PanicInfo& info);

[[noreturn]] void panic(std::string_view message,
                        std::source_location where = std::source_location::current());

// A panic with no text payload (for example an unknown exception reaching a
// thread's top).
[[noreturn]] void panic_without_message(std::source_location where = std::source_location::current());

// Thrown by `panic` on threads that unwind; only `spawn_named_thread` catches it.
struct PanicUnwind {};

namespace detail {
// Marks the calling thread as one whose top frame catches PanicUnwind.
void set_thread_unwinds_on_panic(bool unwinds);
}

}  // namespace tamsel
