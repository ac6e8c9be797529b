#pragma once
// The update download: a worker thread "update-download" fetches the found
// release's installer over HTTPS into "updates/Tamsel-Update.exe" in the
// settings folder, hashing it as it streams, compares the hash with the signed
// checksum, has the installer verified, and leaves either a verified, staged
// installer (Ready) or a failure with no file behind. It never runs the
// installer; that happens only at quit (update_installer.h).
//
// `start_update_download` runs on the main thread; `run_update_download` is the
// worker's body (tests call it directly).

#include <cstdint>
#include <filesystem>

#include "app/update_manifest.h"
#include "app/update_services.h"
#include "app/update_status.h"

namespace tamsel::app {

inline constexpr char kInstallerFileName[] = "Tamsel-Update.exe";
// Exactly this many bytes are allowed; one more is too large.
inline constexpr std::uint64_t kMaxInstallerBytes = std::uint64_t{1} << 30;
inline constexpr std::int64_t kDownloadBudgetSecs = 7200;

struct UpdateDownloadJob {
  Manifest release;  // from the Available status
  UpdateHandle handle;
  UpdateServices services;
};

// The download command: acts only when the status is Available. Claims
// `worker_busy` (when taken, only asks for a redraw), stores Downloading and
// starts the worker; when it cannot start, stores Failed with "could not
// start the update download ({error})".
void start_update_download(const UpdateHandle& handle, UpdateServices services);

// The worker: stores Verifying, then Ready or Failed; clears `worker_busy`
// and asks for a redraw, whichever way it ends.
void run_update_download(UpdateDownloadJob job);

}  // namespace tamsel::app
