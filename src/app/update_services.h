#pragma once
// What the update workers use of the world, handed to them whole so that
// they reach nothing else: the build's update configuration, the settings
// folder, an HTTPS client, a clock and the installer verifier. Copies share
// the services; every service may be used from any thread.

#include <filesystem>
#include <memory>
#include <optional>

#include "app/update_config.h"
#include "common/clock.h"
#include "common/result.h"

namespace tamsel::app {

class HttpsClient;
class InstallerVerifier;

struct UpdateServices {
  std::optional<UpdateConfig> config;  // nothing: updates are not configured in this build
  std::optional<std::filesystem::path> settings_folder;  // nothing: it could not be determined
  std::shared_ptr<HttpsClient> https;
  std::shared_ptr<const Clock> clock;
  std::shared_ptr<InstallerVerifier> verifier;
};

// This build's configuration, the given settings folder, the system's HTTPS
// client and monotonic clock, and the installer verifier of this platform.
UpdateServices default_update_services(std::optional<std::filesystem::path> settings_folder);

// "updates" in the settings folder, created (mode 0700) with missing parents;
// the error is the system's text.
Result<std::filesystem::path> ensure_updates_folder(const std::filesystem::path& settings_folder);

}  // namespace tamsel::app
