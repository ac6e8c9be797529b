#include "app/startup.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process_info.h"

namespace tamsel::app {

namespace fs = std::filesystem;

std::string build_id_from_text(const std::optional<std::string>& text) {
  if (!text) return "unstamped";
  const char* ws = " \t\r\n\v\f";
  size_t b = text->find_first_not_of(ws);
  if (b == std::string::npos) return "unstamped";
  size_t e = text->find_last_not_of(ws);
  return text->substr(b, e - b + 1);
}

std::string read_build_id() {
  auto folder = platform::executable_folder();
  if (!folder) return "unstamped";
  std::ifstream in(fs::path(*folder) / "build-id.txt", std::ios::binary);
  if (!in) return "unstamped";
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return "unstamped";
  return build_id_from_text(ss.str());
}

std::string session_start_line(std::string_view build_id, std::uint64_t pid, bool input_trace) {
  std::string line = "session start: Tamsel 0.9.0 build ";
  line.append(build_id);
  line += " x86_64 linux pid=";
  line += std::to_string(pid);
  line += input_trace ? " input_trace=on" : " input_trace=off";
  return line;
}

}  // namespace tamsel::app
