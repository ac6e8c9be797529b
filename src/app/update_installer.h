#pragma once
// Installer verification and launch. A downloaded installer runs only after it
// was checked twice: right after the download, and again as the very last step
// of quitting, where the staged file is copied into private sealed memory while
// its checksum is taken, checked again, and that very copy is started (never a
// path that could change in between), detached, with a minimal environment.
//
// The checks answer like the separate checking programs of other platforms:
// they read the installer's path from TAMSEL_UPDATE_PATH in the environment
// they are given and answer with an exit code (and the version they print).
// This platform's verifier runs in process: an installer is signed by the
// maker when it is the file whose checksum the verified manifest names and it
// is a program for this machine (an ELF executable); the version it declares is
// the one that manifest gives it.
//
// `verify_downloaded_installer` runs on the download worker and, at quit, on
// the main thread; `run_staged_installer` on the main thread only.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/notice.h"
#include "app/update_manifest.h"
#include "app/update_status.h"
#include "common/result.h"

namespace tamsel::app {

inline constexpr char kUpdatePathVariable[] = "TAMSEL_UPDATE_PATH";

// Exit codes of the signature check.
inline constexpr int kInstallerSigned = 0;
inline constexpr int kInstallerCheckError = 1;
inline constexpr int kInstallerNotValidlySigned = 2;
inline constexpr int kInstallerUnexpectedPublisher = 3;

struct InstallerCheckRequest {
  // The whole environment of the check: TAMSEL_UPDATE_PATH and nothing else.
  std::vector<std::pair<std::string, std::string>> environment;
  // The installer, already open; -1: the check opens TAMSEL_UPDATE_PATH itself.
  int fd = -1;
  // The verified release the installer must belong to.
  const Manifest* release = nullptr;
};

struct InstallerCheckAnswer {
  int exit_code = 0;
  std::string output;  // what the check printed
};

class InstallerVerifier {
 public:
  virtual ~InstallerVerifier() = default;
  // Exit code kInstallerSigned ... kInstallerUnexpectedPublisher; an error when the check could not run.
  virtual Result<InstallerCheckAnswer> check_signature(const InstallerCheckRequest& request) = 0;
  // Exit code 0 and the declared version as output; an error when the check could not run.
  virtual Result<InstallerCheckAnswer> read_version(const InstallerCheckRequest& request) = 0;
};

// This platform's verifier (see the header comment).
std::shared_ptr<InstallerVerifier> make_installer_verifier();

// Both checks of an installer. Nothing when it is accepted, else the message
// ("...; it was not run" or "...; it was not used"). `fd`: the installer
// already open, or -1.
std::optional<std::string> verify_downloaded_installer(const std::filesystem::path& installer, const Manifest& release,
                                                       InstallerVerifier& verifier, int fd = -1);

// The environment an installer starts with: the user's identity, locale,
// display and session variables of `environment`, and a fixed PATH.
std::vector<std::string> minimal_installer_environment(const std::vector<std::string>& environment);

struct StagedInstallerOutcome {
  bool may_exit = true;   // false: the caller calls off the quit
  int installer_pid = 0;  // the started installer's process, when one was started
};

// The last step of quitting. Takes and clears `install_update_on_exit`; when it
// was set, checks the staged installer again and starts it. A failure keeps
// the application open: the status goes back to Idle, `notice` is set to
// "Update" / "Could not start the installer: {message}." and the main window
// is asked to redraw. A mark whose installer is no longer staged is such a
// failure too ("no verified update is staged"), so a quit meant to install
// never looks like a successful install.
StagedInstallerOutcome run_staged_installer(bool& install_update_on_exit, const UpdateHandle& handle,
                                            InstallerVerifier& verifier, std::optional<Notice>& notice);

}  // namespace tamsel::app
