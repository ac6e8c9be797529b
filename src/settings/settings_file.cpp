#include "settings/settings_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/once_cell.h"

namespace tamsel::settings {

namespace fs = std::filesystem;

SettingsLoad load_settings_file(const fs::path& path) {
  SettingsLoad out;
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    out.kind = SettingsLoad::Kind::not_found;
    return out;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    out.kind = SettingsLoad::Kind::failed;
    out.explanation = "Could not read " + path.string() + ": " + std::strerror(errno) + ".";
    return out;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // The full TOML reader replaces this: an empty record stands for any readable file.
  out.kind = SettingsLoad::Kind::loaded;
  return out;
}

const std::optional<fs::path>& settings_folder() {
  static OnceCell<std::optional<fs::path>> cell;
  return cell.get_or_init([]() -> std::optional<fs::path> {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "tamsel";
    const char* home = std::getenv("HOME");
    if (home && *home && fs::path(home).is_absolute()) return fs::path(home) / ".config" / "tamsel";
    return std::nullopt;
  });
}

std::optional<fs::path> settings_file_path() {
  const auto& folder = settings_folder();
  if (!folder) return std::nullopt;
  std::error_code ec;
  fs::create_directories(*folder, ec);
  return *folder / "settings.toml";
}

}  // namespace tamsel::settings
