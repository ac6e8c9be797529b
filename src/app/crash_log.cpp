#include "app/crash_log.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/runtime_dir.h"
#include "platform/unique_fd.h"
#include "settings/settings_file.h"

namespace tamsel::app {

namespace fs = std::filesystem;

namespace {

std::mutex g_folder_mutex;
std::optional<fs::path> g_test_folder;
bool g_test_folder_set = false;

std::optional<fs::path> log_folder() {
  {
    std::lock_guard lock(g_folder_mutex);
    if (g_test_folder_set) return g_test_folder;
  }
  return settings::settings_folder();
}

void write_all(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a failed write is ignored
    s.remove_prefix(static_cast<size_t>(n));
  }
}

platform::UniqueFd open_append(const fs::path& p) {
  return platform::UniqueFd(::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
}

std::string demangled_frame(const char* symbol_line) {
  // glibc writes "binary(mangled+0x1f) [0xaddr]"; show the readable name where there is one.
  std::string line(symbol_line);
  size_t open = line.find('(');
  size_t plus = line.find('+', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || plus == std::string::npos || plus <= open + 1) return line;
  std::string mangled = line.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                   &std::free);
  if (status != 0 || !name) return line;
  return line.substr(0, open + 1) + name.get() + line.substr(plus);
}

std::string capture_backtrace() {
  void* frames[128];
  int n = ::backtrace(frames, 128);
  std::string out;
  std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, n), &std::free);
  for (int i = 0; i < n; ++i) {
    char idx[16];
    auto r = std::to_chars(idx, idx + sizeof idx, i);
    out.append("  ").append(idx, r.ptr).append(": ");
    if (symbols) {
      out += demangled_frame(symbols.get()[i]);
    } else {
      char addr[32];
      auto a = std::to_chars(addr, addr + sizeof addr, reinterpret_cast<std::uintptr_t>(frames[i]), 16);
      out.append("0x").append(addr, a.ptr);
    }
    out += '\n';
  }
  return out;
}

std::string decimal(std::uint64_t v) {
  char b[24];
  auto r = std::to_chars(b, b + sizeof b, v);
  return std::string(b, r.ptr);
}

}  // namespace

void set_crash_log_folder_for_tests(std::optional<fs::path> folder) {
  std::lock_guard lock(g_folder_mutex);
  g_test_folder = std::move(folder);
  g_test_folder_set = true;
}

std::optional<fs::path> crash_log_path() {
  auto folder = log_folder();
  if (!folder) return std::nullopt;
  // The settings folder is private; whichever of the log and the settings
  // comes first creates it the same way.
  (void)platform::create_private_folders(*folder);
  return *folder / "crash.log";
}

std::optional<fs::path> crash_log_location() {
  auto folder = log_folder();
  if (!folder) return std::nullopt;
  fs::path p = *folder / "crash.log";
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(p, ec))) return std::nullopt;
  return p;
}

std::uint64_t unix_time_seconds() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

void append_crash_log(std::string_view message) {
  auto path = crash_log_path();
  if (!path) return;
  struct stat st{};
  if (::lstat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kCrashLogCap) {
    platform::UniqueFd t(::open(path->c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
    if (t.valid()) write_all(t.get(), kCrashLogTruncationLine);
  }
  platform::UniqueFd fd = open_append(*path);
  if (!fd.valid()) return;
  std::string record = "[";
  record += decimal(unix_time_seconds());
  record += "] headroom=n/a | ";
  record.append(message);
  record += '\n';
  write_all(fd.get(), record);
}

void write_panic_to_crash_log(const PanicInfo& info) {
  std::string backtrace = capture_backtrace();
  std::uint64_t stamp = unix_time_seconds();
  auto path = crash_log_path();
  if (!path) return;
  platform::UniqueFd fd = open_append(*path);
  if (!fd.valid()) return;

  std::string head = "\n";
  head.append(kPanicMarker).append(decimal(stamp)).append(" =====\nlocation: ");
  write_all(fd.get(), head);

  std::string location = info.file + ":" + decimal(info.line) + ":" + decimal(info.column) + "\n";
  write_all(fd.get(), location);

  char anchor[32];
  auto a = std::to_chars(anchor, anchor + sizeof anchor,
                         reinterpret_cast<std::uintptr_t>(&install_panic_logger), 16);
  std::string rest = "message: ";
  rest += info.has_message ? info.message : std::string("<non-string panic payload>");
  rest += "\nanchor: install_panic_logger=0x";
  rest.append(anchor, a.ptr);
  rest += " arch=x86_64\nbacktrace:\n";
  rest += backtrace;
  rest += '\n';
  write_all(fd.get(), rest);
}

void install_panic_logger() {
  PanicHook earlier = take_panic_hook();
  set_panic_hook([earlier = std::move(earlier)](const PanicInfo& info) {
    write_panic_to_crash_log(info);
    if (earlier) earlier(info);
  });
  // An exception that nothing caught is a broken invariant too.
  std::set_terminate([] {
    // terminate must not return or throw: end the process from here.
    detail::set_thread_unwinds_on_panic(false);
    std::string what = "uncaught exception";
    if (auto ex = std::current_exception()) {
      try {
        std::rethrow_exception(ex);
      } catch (const std::exception& e) {
        what += ": ";
        what += e.what();
      } catch (...) {
        panic_without_message();
      }
    } else {
      what = "terminate called without an active exception";
    }
    panic(what);
  });
}

std::optional<std::uint64_t> last_panic_time(std::string_view log_text) {
  size_t at = log_text.rfind(kPanicMarker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = log_text.substr(at + kPanicMarker.size());
  std::uint64_t v = 0;
  auto r = std::from_chars(rest.data(), rest.data() + rest.size(), v);
  if (r.ec != std::errc() || r.ptr == rest.data()) return std::nullopt;
  return v;
}

}  // namespace tamsel::app
