#include "app/update_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "app/update_envelope.h"
#include "app/update_https.h"
#include "app/update_rules.h"
#include "common/named_thread.h"
#include "common/utf.h"
#include "i18n/catalogue.h"
#include "platform/staging_file.h"
#include "platform/unique_fd.h"

namespace tamsel::app {
namespace {

constexpr char kNotSigned[] = "the update info was not signed by Tamsel";

// Collects the manifest's body, refusing answers that are not usable.
class ManifestBodySink final : public HttpsBodySink {
 public:
  bool on_head(const HttpsAnswerHead& head) override {
    if (head.status < 200 || head.status > 299) {
      // 400 and above read the same as a failed request; 1xx and 3xx (redirects are not followed) too.
      failure = describe_request_failure(RequestFailure{head.status, {}});
      return false;
    }
    if (!is_safe_update_address(head.final_address)) {
      failure = "the update server redirected to an unsafe address";
      return false;
    }
    body.reserve(8192);
    return true;
  }

  bool on_body(std::string_view piece) override {
    if (piece.size() > kMaxManifestBytes - body.size()) {
      failure = "the update info exceeded " + std::to_string(kMaxManifestBytes) + " bytes";
      return false;
    }
    body.append(piece);
    return true;
  }

  std::string body;
  std::optional<std::string> failure;
};

// Steps up to a checked manifest; the error's message is the check's message.
Result<Manifest> fetch_checked_manifest(const UpdateCheckJob& job) {
  if (!is_safe_update_address(job.manifest_address)) {
    return make_error(ErrorCode::invalid, "the update address must use HTTPS");
  }
  HttpsRequestLimits limits;
  limits.connect_timeout = std::chrono::seconds(10);
  limits.total_timeout = std::chrono::seconds(20);
  ManifestBodySink sink;
  const HttpsOutcome outcome = job.services.https->get(job.manifest_address, limits, sink);
  if (sink.failure) return make_error(ErrorCode::io, *sink.failure);
  if (outcome.end == HttpsOutcome::End::failed) {
    if (outcome.head_seen) return make_error(ErrorCode::io, "could not read the update info (" + outcome.detail + ")");
    return make_error(ErrorCode::io, describe_request_failure(RequestFailure{std::nullopt, outcome.kind}));
  }
  if (!is_valid_utf8(sink.body)) return make_error(ErrorCode::invalid, kNotSigned);
  auto payload = verify_signed_envelope(i18n::trim_unicode_white_space(sink.body), *job.services.config);
  if (!payload) return make_error(ErrorCode::invalid, kNotSigned);
  return read_checked_manifest(*payload, job.services.config->domain);
}

// Refuses a manifest issued before the floor and raises the floor past it.
Status apply_manifest_floor(const std::filesystem::path& settings_folder, const Manifest& manifest) {
  const std::uint64_t floor = read_manifest_floor(settings_folder);
  const auto issued = static_cast<std::uint64_t>(manifest.issued_at);  // positive, checked with the manifest
  if (issued < floor) {
    return make_error(ErrorCode::invalid, "the update info is older than one already seen; it was ignored");
  }
  if (issued > floor) {
    // Failures to keep the floor are not reported: the manifest itself is sound.
    if (ensure_updates_folder(settings_folder).ok()) {
      (void)platform::save_bytes_via_staging_file(manifest_floor_path(settings_folder), std::to_string(issued));
    }
  }
  return ok_status();
}

UpdateStatus decide_update_outcome(const UpdateCheckJob& job, Manifest release) {
  if (is_newer_version(release.version, kRunningVersion) &&
      (job.user_requested || !job.skipped_version || release.version != *job.skipped_version)) {
    return update_state::Available{std::move(release)};
  }
  if (job.user_requested) return update_state::UpToDate{};
  return update_state::Idle{};
}

}  // namespace

bool automatic_update_check_due(std::optional<std::uint64_t> last_check, std::uint64_t now) {
  if (!last_check) return true;
  const std::uint64_t since = now >= *last_check ? now - *last_check : 0;
  return since >= kAutomaticUpdateCheckIntervalSecs;
}

std::string manifest_address(const UpdateConfig& config) { return "https://" + config.domain + "/latest.signed.json"; }

void start_update_check(const UpdateHandle& handle, bool user_requested, std::optional<std::string> skipped_version,
                        UpdateServices services) {
  if (!services.config) {
    if (user_requested) {
      set_update_status(handle, update_state::Failed{"updates are not configured in this build"});
    } else {
      set_update_status(handle, update_state::Idle{});
    }
    return;
  }
  if (handle.slot->worker_busy.exchange(true)) {
    handle.request_redraw();
    return;
  }
  set_update_status(handle, update_state::Checking{});
  UpdateCheckJob job{manifest_address(*services.config), std::move(skipped_version), handle, user_requested,
                     std::move(services)};
  auto thread =
      spawn_named_thread("update-check", [job = std::move(job)]() mutable { run_update_check(std::move(job)); });
  if (!thread) {
    handle.slot->worker_busy.store(false);
    if (user_requested) {
      set_update_status(handle,
                        update_state::Failed{"could not start the update check (" + thread.error().message + ")"});
    } else {
      set_update_status(handle, update_state::Idle{});
    }
    return;
  }
  thread->detach();  // the worker ends by itself within its time limits
}

void run_update_check(UpdateCheckJob job) {
  UpdateWorkerExitGuard exit_guard(job.handle);
  UpdateStatus outcome;
  auto manifest = job.services.config ? fetch_checked_manifest(job)
                                      : Result<Manifest>(make_error(ErrorCode::invalid,
                                                                    "updates are not configured in this build"));
  Status floor_ok = ok_status();
  if (manifest && job.services.settings_folder) {
    floor_ok = apply_manifest_floor(*job.services.settings_folder, *manifest);
  }
  if (!manifest || !floor_ok) {
    const std::string& message = manifest ? floor_ok.error().message : manifest.error().message;
    if (job.user_requested) {
      outcome = update_state::Failed{message};
    } else {
      outcome = update_state::Idle{};
    }
  } else {
    outcome = decide_update_outcome(job, std::move(*manifest));
  }
  set_update_status(job.handle, std::move(outcome));
}

std::uint64_t parse_manifest_floor(std::string_view text) {
  if (text.size() > 32 || !is_valid_utf8(text)) return 0;
  text = i18n::trim_unicode_white_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  std::uint64_t value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return 0;
  return value;
}

std::filesystem::path manifest_floor_path(const std::filesystem::path& settings_folder) {
  return settings_folder / "updates" / "manifest.floor";
}

std::uint64_t read_manifest_floor(const std::filesystem::path& settings_folder) {
  platform::UniqueFd fd(::open(manifest_floor_path(settings_folder).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return 0;
  char buf[33];
  std::size_t got = 0;
  while (got < sizeof buf) {
    const ssize_t n = ::read(fd.get(), buf + got, sizeof buf - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 0;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return parse_manifest_floor(std::string_view(buf, got));
}

}  // namespace tamsel::app
