#include "common/panic.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <typeinfo>

#include "common/named_thread.h"

namespace tamsel {
namespace {

std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}

PanicHook& hook_slot() {
  static PanicHook hook = default_panic_report;
  return hook;
}

thread_local bool t_unwinds = false;
thread_local int t_panicking = 0;

[[noreturn]] void run_panic(PanicInfo info) {
  info.thread_name = current_thread_name();
  if (t_panicking++ == 0) {
    PanicHook hook;
    {
      std::lock_guard lock(hook_mutex());
      hook = hook_slot();
    }
    if (hook) hook(info);
  } else {
    // A panic inside the hook itself: report plainly and stop.
    std::fputs("panic while handling a panic\n", stderr);
  }
  std::fflush(stderr);
  if (t_unwinds && t_panicking == 1) {
    t_panicking = 0;
    throw PanicUnwind{};
  }
  std::_Exit(kPanicExitStatus);
}

}  // namespace

void default_panic_report(const PanicInfo& info) {
  std::fprintf(stderr, "thread '%s' panicked at %s:%u:%u:\n%s\n",
               info.thread_name.empty() ? "<unnamed>" : info.thread_name.c_str(), info.file.c_str(),
               info.line, info.column,
               info.has_message ? info.message.c_str() : "<non-string panic payload>");
}

PanicHook take_panic_hook() {
  std::lock_guard lock(hook_mutex());
  return hook_slot();
}

void set_panic_hook(PanicHook hook) {
  std::lock_guard lock(hook_mutex());
  hook_slot() = std::move(hook);
}

void panic(std::string_view message, std::source_location where) {
  PanicInfo info;
  info.message = std::string(message);
  info.file = where.file_name();
  info.line = where.line();
  info.column = where.column();
  run_panic(std::move(info));
}

void panic_without_message(std::source_location where) {
  PanicInfo info;
  info.has_message = false;
  info.file = where.file_name();
  info.line = where.line();
  info.column = where.column();
  run_panic(std::move(info));
}

namespace detail {
void set_thread_unwinds_on_panic(bool unwinds) { t_unwinds = unwinds; }
}  // namespace detail

}  // namespace tamsel
