#include "common/named_thread.h"

#include <pthread.h>

#include <exception>
#include <system_error>

#include "common/panic.h"

namespace tamsel {
namespace {
thread_local std::string t_name;

void apply_system_name(const std::string& name) {
  std::string shown = name.substr(0, 15);
  pthread_setname_np(pthread_self(), shown.c_str());
}
}  // namespace

std::string current_thread_name() { return t_name; }

void set_current_thread_name(std::string name) {
  // Only the name panics report: renaming the main thread would rename the process.
  t_name = std::move(name);
}

Result<std::thread> spawn_named_thread(std::string name, std::function<void()> body) {
  try {
    std::thread t([name, body = std::move(body)]() mutable {
      set_current_thread_name(name);
      apply_system_name(name);
      detail::set_thread_unwinds_on_panic(true);
      try {
        body();
      } catch (const PanicUnwind&) {
        // Already reported by the panic hook; the thread ends here.
      } catch (const std::exception& e) {
        try {
          panic(std::string("uncaught exception: ") + e.what());
        } catch (const PanicUnwind&) {
        }
      } catch (...) {
        try {
          panic_without_message();
        } catch (const PanicUnwind&) {
        }
      }
    });
    return t;
  } catch (const std::system_error& e) {
    return make_error(ErrorCode::io, std::string("could not start thread ") + name + ": " + e.what());
  }
}

}  // namespace tamsel
