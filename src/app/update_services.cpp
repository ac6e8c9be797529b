#include "app/update_services.h"

#include "app/update_https.h"
#include "app/update_installer.h"
#include "platform/runtime_dir.h"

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
  if (Status made = platform::create_private_folders(folder); !made) return made.error();
  return folder;
}

}  // namespace tamsel::app
