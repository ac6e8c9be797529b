#include "app/startup.h"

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

std::string recovery_file_name(const std::array<std::uint8_t, 16>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (int i = 15; i >= 0; --i) {  // most significant byte of a little-endian number is last
    hex += digits[bytes[i] >> 4];
    hex += digits[bytes[i] & 0xF];
  }
  return "settings-recovery-" + hex + ".toml";
}

settings::Settings load_preferences(const std::optional<fs::path>& primary_path, const SettingsLoader& load,
                                    const RandomSource& random) {
  using Kind = settings::SettingsLoad::Kind;
  if (!primary_path) return settings::Settings{};

  settings::SettingsLoad primary = load(*primary_path);
  if (primary.kind == Kind::loaded) return std::move(primary.settings);

  fs::path backup_path = *primary_path;
  backup_path += ".bak";
  settings::SettingsLoad backup = load(backup_path);

  settings::Settings chosen;
  std::string explanation;
  if (primary.kind == Kind::not_found) {
    if (backup.kind == Kind::loaded) return std::move(backup.settings);
    if (backup.kind == Kind::not_found) return chosen;
    explanation = "The primary settings file was not found. " + backup.explanation +
                  " This session starts with temporary default preferences.";
  } else if (backup.kind == Kind::loaded) {
    chosen = std::move(backup.settings);
    explanation = primary.explanation + " Tamsel is using the last readable backup for this session.";
  } else if (backup.kind == Kind::not_found) {
    explanation =
        primary.explanation + " No backup was found, so this session starts with temporary default preferences.";
  } else {
    explanation = primary.explanation + " " + backup.explanation +
                  " This session starts with temporary default preferences.";
  }

  auto recovery = std::make_shared<settings::SettingsRecovery>();
  recovery->primary_path = *primary_path;
  recovery->explanation = std::move(explanation);
  std::array<std::uint8_t, 16> bytes{};
  Status drawn = random(bytes);
  if (drawn) {
    recovery->recovery_path = primary_path->parent_path() / recovery_file_name(bytes);
  } else {
    recovery->recovery_unavailable_reason =
        "could not name a private settings recovery file: " + drawn.error().message;
  }
  chosen.recovery = std::move(recovery);
  return chosen;
}

}  // namespace tamsel::app
