#include "app/update_services.h"

#include <sys/stat.h>

#include <cerrno>

#include "app/update_https.h"
#include "app/update_installer.h"
#include "platform/system_error_text.h"

namespace tamsel::app {

UpdateServices default_update_services(std::optional<std::filesystem::path> settings_folder) {
  UpdateServices s;
  s.config = build_update_config();
  s.settings_folder = std::move(settings_folder);
  s.https = make_https_client();
  // The system clock lives as long as the process.
  s.clock = std::shared_ptr<const Clock>(&system_clock(), [](const Clock*) {});
  s.verifier = make_installer_verifier();
  return s;
}

Result<std::filesystem::path> ensure_updates_folder(const std::filesystem::path& settings_folder) {
  // Every folder made here is private to the user, like the settings folder itself.
  const std::filesystem::path folder = settings_folder / "updates";
  std::filesystem::path made;
  for (const std::filesystem::path& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return make_error(ErrorCode::io, platform::errno_text(errno));
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return make_error(ErrorCode::io, platform::errno_text(ENOTDIR));
  return folder;
}

}  // namespace tamsel::app
