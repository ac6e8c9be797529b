#pragma once
// The settings record of the running application and whether it must be
// saved: loaded by the process entry, applied at the first window, saved by
// the frame when something changed it.
//
// UI thread only.

#include "settings/settings.h"

namespace tamsel::settings {

struct SettingsSession {
  Settings settings;
  // The loaded settings were applied to the application; saves before that
  // would overwrite the file with defaults.
  bool applied = false;
  // Changed since the last save.
  bool dirty = false;
};

}  // namespace tamsel::settings
