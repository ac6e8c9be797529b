#include "app/update_installer.h"

#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <variant>

#include "app/update_download.h"
#include "app/update_rules.h"
#include "i18n/catalogue.h"
#include "platform/staging_file.h"
#include "platform/system_error_text.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace tamsel::app {
namespace {

constexpr std::size_t kInstallerReadPiece = 65536;

// Reads `fd` from its start into `digest` (and `copy_to`, when not -1), at most
// `limit` bytes: a longer file fails with ErrorCode::limit. Other errors carry
// the system's text. Gives the number of bytes read.
Result<std::uint64_t> digest_installer_bytes(int fd, Sha256& digest, int copy_to, std::uint64_t limit) {
  std::string piece(kInstallerReadPiece, '\0');
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, piece.data(), piece.size(), static_cast<off_t>(total));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return make_error(ErrorCode::io, platform::errno_text(errno));
    if (n == 0) return total;
    total += static_cast<std::uint64_t>(n);
    if (total > limit) return make_error(ErrorCode::limit, "the file is larger than an installer may be");
    const std::string_view bytes(piece.data(), static_cast<std::size_t>(n));
    digest.update(bytes);
    if (copy_to >= 0) {
      if (Status s = platform::write_all(copy_to, bytes); !s) return s.error();
    }
  }
}

#if defined(__x86_64__)
constexpr std::uint16_t kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t kThisMachine = EM_AARCH64;
#else
#error "the machine kind of installers for this processor is not known"
#endif

// A 64-bit little-endian ELF executable or position-independent executable for this processor.
Result<bool> is_program_for_this_machine(int fd) {
  unsigned char header[sizeof(Elf64_Ehdr)] = {};
  std::size_t got = 0;
  while (got < sizeof header) {
    const ssize_t n = ::pread(fd, header + got, sizeof header - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return make_error(ErrorCode::io, platform::errno_text(errno));
    if (n == 0) return false;
    got += static_cast<std::size_t>(n);
  }
  Elf64_Ehdr ehdr;
  std::memcpy(&ehdr, header, sizeof ehdr);
  return std::memcmp(ehdr.e_ident, ELFMAG, SELFMAG) == 0 && ehdr.e_ident[EI_CLASS] == ELFCLASS64 &&
         ehdr.e_ident[EI_DATA] == ELFDATA2LSB && (ehdr.e_type == ET_EXEC || ehdr.e_type == ET_DYN) &&
         ehdr.e_machine == kThisMachine;
}

const std::string* find_in_environment(const InstallerCheckRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.environment) {
    if (key == name) return &value;
  }
  return nullptr;
}

class SignedReleaseVerifier final : public InstallerVerifier {
 public:
  Result<InstallerCheckAnswer> check_signature(const InstallerCheckRequest& request) override {
    const std::string* path = find_in_environment(request, kUpdatePathVariable);
    if (!path || !request.release) return InstallerCheckAnswer{kInstallerCheckError, {}};
    platform::UniqueFd opened;
    int fd = request.fd;
    if (fd < 0) {
      opened.reset(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
      if (!opened.valid()) return InstallerCheckAnswer{kInstallerCheckError, {}};
      fd = opened.get();
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return InstallerCheckAnswer{kInstallerCheckError, {}};
    auto is_program = is_program_for_this_machine(fd);
    if (!is_program) return InstallerCheckAnswer{kInstallerCheckError, {}};
    if (!*is_program) return InstallerCheckAnswer{kInstallerNotValidlySigned, {}};
    // The maker's signature: the verified manifest names this file's checksum.
    Sha256 digest;
    auto size = digest_installer_bytes(fd, digest, -1, kMaxInstallerBytes);
    if (!size) {
      const bool too_large = size.error().code == ErrorCode::limit;
      return InstallerCheckAnswer{too_large ? kInstallerNotValidlySigned : kInstallerCheckError, {}};
    }
    if (!checksum_matches(request.release->sha256, digest.finish())) {
      return InstallerCheckAnswer{kInstallerNotValidlySigned, {}};
    }
    return InstallerCheckAnswer{kInstallerSigned, {}};
  }

  Result<InstallerCheckAnswer> read_version(const InstallerCheckRequest& request) override {
    // Asked only after the signature check tied the file to its release.
    if (!find_in_environment(request, kUpdatePathVariable) || !request.release) {
      return InstallerCheckAnswer{kInstallerCheckError, {}};
    }
    return InstallerCheckAnswer{0, request.release->version + "\n"};
  }
};

constexpr const char* kInstallerEnvironmentNames[] = {
    "HOME",    "USER",           "LOGNAME",       "LANG",           "LANGUAGE",
    "LC_ALL",  "LC_MESSAGES",    "DISPLAY",       "WAYLAND_DISPLAY", "XAUTHORITY",
    "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "DBUS_SESSION_BUS_ADDRESS",
};

std::vector<std::string> process_environment() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

// Starts the program held by `program_fd`, detached in a session of its own,
// with inherited standard handles, no other descriptor but its own, and the
// minimal environment.
Result<int> spawn_installer(int program_fd) {
  // The program is run through its descriptor, moved to 3 in the child: the
  // exact bytes that were checked run, whatever happens to the staged path.
  constexpr int kProgramFd = 3;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, program_fd, kProgramFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kProgramFd + 1);
  sigset_t no_signals, all_signals;
  sigemptyset(&no_signals);
  sigfillset(&all_signals);
  posix_spawnattr_setsigmask(&attr, &no_signals);
  posix_spawnattr_setsigdefault(&attr, &all_signals);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> env = minimal_installer_environment(process_environment());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string name = kInstallerFileName;
  char* argv[] = {name.data(), nullptr};
  pid_t pid = 0;
  const int err = ::posix_spawn(&pid, "/proc/self/fd/3", &actions, &attr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) return make_error(ErrorCode::io, platform::errno_text(err));
  return static_cast<int>(pid);
}

// A private, sealed copy of the staged installer and the digest of exactly its bytes.
struct SealedInstallerCopy {
  platform::UniqueFd fd;
  Sha256Digest digest{};
};

// Why the install at quit failed, and the staged file to remove (a file that
// failed its checks is removed; one that was never looked at, or that passed
// them, stays).
struct StagedInstallFailure {
  std::string message;
  std::optional<std::filesystem::path> remove;
};

Result<SealedInstallerCopy> copy_staged_installer(int staged_fd) {
  const auto read_failed = [](const std::string& error) {
    return make_error(ErrorCode::io, "the staged installer could not be read (" + error + ")");
  };
  SealedInstallerCopy copy;
  copy.fd.reset(::memfd_create("tamsel-update", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!copy.fd.valid()) return read_failed(platform::errno_text(errno));
  Sha256 digest;
  auto size = digest_installer_bytes(staged_fd, digest, copy.fd.get(), kMaxInstallerBytes);
  if (!size) {
    // Larger than any download is allowed to be: not the file that was verified.
    if (size.error().code == ErrorCode::limit) {
      return make_error(ErrorCode::invalid, "the staged installer changed since it was verified; it was not run");
    }
    return read_failed(size.error().message);
  }
  if (::fcntl(copy.fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    return read_failed(platform::errno_text(errno));
  }
  copy.digest = digest.finish();
  return copy;
}

// Steps 2 to 10 of the install at quit; gives the installer's process or the failure.
std::variant<int, StagedInstallFailure> install_staged_update(const UpdateHandle& handle, InstallerVerifier& verifier) {
  std::optional<std::filesystem::path> path;
  {
    std::lock_guard lock(handle.slot->mutex);
    if (const auto* ready = std::get_if<update_state::Ready>(&handle.slot->status)) path = ready->installer;
  }
  if (!path) return StagedInstallFailure{"no verified update is staged", std::nullopt};
  std::optional<Manifest> release;
  {
    // A worker may have replaced the status since the first look.
    std::lock_guard lock(handle.slot->mutex);
    const auto* ready = std::get_if<update_state::Ready>(&handle.slot->status);
    if (ready && ready->installer.compare(*path) == 0) release = ready->release;
  }
  if (!release) return StagedInstallFailure{"no verified update is staged", std::nullopt};

  const auto refused = [&](std::string message) { return StagedInstallFailure{std::move(message), *path}; };
  platform::UniqueFd staged(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!staged.valid()) return refused("the staged installer could not be opened (" + platform::errno_text(errno) + ")");
  struct stat st {};
  if (::fstat(staged.get(), &st) != 0) {
    return refused("the staged installer could not be opened (" + platform::errno_text(errno) + ")");
  }
  if (!S_ISREG(st.st_mode)) return refused("the staged installer could not be opened (not a regular file)");
  auto copy = copy_staged_installer(staged.get());
  if (!copy) return refused(copy.error().message);
  if (!checksum_matches(release->sha256, copy->digest)) {
    return refused("the staged installer changed since it was verified; it was not run");
  }
  if (auto message = verify_downloaded_installer(*path, *release, verifier, copy->fd.get())) return refused(*message);
  staged.reset();
  auto pid = spawn_installer(copy->fd.get());
  if (!pid) return StagedInstallFailure{"could not start the installer (" + pid.error().message + ")", std::nullopt};
  return *pid;
}

}  // namespace

std::shared_ptr<InstallerVerifier> make_installer_verifier() { return std::make_shared<SignedReleaseVerifier>(); }

std::optional<std::string> verify_downloaded_installer(const std::filesystem::path& installer, const Manifest& release,
                                                       InstallerVerifier& verifier, int fd) {
  const std::string path_text = installer.string();
  if (path_text.find_first_of("\r\n") != std::string::npos) return "internal: unsafe update path";
  InstallerCheckRequest request;
  request.environment = {{kUpdatePathVariable, path_text}};
  request.fd = fd;
  request.release = &release;

  auto signature = verifier.check_signature(request);
  if (!signature) return "could not run the signature check (" + signature.error().message + ")";
  switch (signature->exit_code) {
    case kInstallerSigned:
      break;
    case kInstallerNotValidlySigned:
      return "the download is not validly signed; it was not run";
    case kInstallerUnexpectedPublisher:
      return "the download is signed by an unexpected publisher; it was not run";
    default:
      return "the download's signature could not be verified; it was not run";
  }

  auto version = verifier.read_version(request);
  if (!version) return "could not read the download's version (" + version.error().message + ")";
  const std::string declared(i18n::trim_unicode_white_space(version->output));
  if (version->exit_code != 0 || declared.empty()) return "the download does not declare a version; it was not run";
  if (!is_newer_version(declared, kRunningVersion)) {
    return "the downloaded app is version " + declared + ", which is not newer than the installed " +
           std::string(kRunningVersion) + "; it was not used";
  }
  return std::nullopt;
}

std::vector<std::string> minimal_installer_environment(const std::vector<std::string>& environment) {
  std::vector<std::string> out;
  for (const char* name : kInstallerEnvironmentNames) {
    const std::string prefix = std::string(name) + "=";
    for (const std::string& entry : environment) {
      if (entry.compare(0, prefix.size(), prefix) == 0) {
        out.push_back(entry);
        break;
      }
    }
  }
  out.emplace_back("PATH=/usr/local/bin:/usr/bin:/bin");
  return out;
}

StagedInstallerOutcome run_staged_installer(bool& install_update_on_exit, const UpdateHandle& handle,
                                            InstallerVerifier& verifier, std::optional<Notice>& notice) {
  const bool marked = std::exchange(install_update_on_exit, false);
  if (!marked) return {};
  auto result = install_staged_update(handle, verifier);
  clear_update_status(*handle.slot);
  if (const int* pid = std::get_if<int>(&result)) return StagedInstallerOutcome{true, *pid};
  const auto& failure = std::get<StagedInstallFailure>(result);
  if (failure.remove) {
    std::error_code ignored;
    std::filesystem::remove(*failure.remove, ignored);
  }
  set_notice(notice, "Update", "Could not start the installer: " + failure.message + ".");
  handle.request_redraw();
  return StagedInstallerOutcome{false, 0};
}

}  // namespace tamsel::app
