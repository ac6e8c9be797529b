#include "app/update_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "app/update_https.h"
#include "app/update_installer.h"
#include "app/update_rules.h"
#include "common/named_thread.h"
#include "platform/staging_file.h"
#include "platform/system_error_text.h"
#include "platform/unique_fd.h"

namespace tamsel::app {
namespace {

// Streams the installer's body into a new file and its digest.
class InstallerBodySink final : public HttpsBodySink {
 public:
  InstallerBodySink(std::filesystem::path path, const Clock& clock) : path_(std::move(path)), clock_(clock) {}

  bool on_head(const HttpsAnswerHead& head) override {
    if (head.status >= 400) return fail(describe_request_failure(RequestFailure{head.status, {}}));
    if (head.status < 200 || head.status > 299) {
      return fail("the download server returned HTTP " + std::to_string(head.status));
    }
    if (!is_safe_update_address(head.final_address)) {
      return fail("the download server redirected to an unsafe address");
    }
    // A new file: an earlier one that could not be removed makes this fail.
    file_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file_.valid()) return fail("could not write the download (" + platform::errno_text(errno) + ")");
    deadline_ = checked_add(clock_.now(), std::chrono::seconds(kDownloadBudgetSecs));
    return true;
  }

  bool on_body(std::string_view piece) override {
    if (past_deadline()) return fail("the download took too long; it was not completed");
    if (piece.size() > kMaxInstallerBytes - total_) {
      return fail("the download was too large; it was not completed");  // this piece is neither hashed nor written
    }
    total_ += piece.size();
    digest_.update(piece);
    if (Status s = platform::write_all(file_.get(), piece); !s) {
      return fail("could not write the download (" + s.error().message + ")");
    }
    return true;
  }

  // After the last piece: the same time check as before any read.
  bool finish_body() {
    if (past_deadline()) return fail("the download took too long; it was not completed");
    if (::close(file_.release()) != 0) {
      return fail("could not write the download (" + platform::errno_text(errno) + ")");
    }
    return true;
  }

  bool fail(std::string message) {
    failure = std::move(message);
    return false;
  }

  Sha256Digest digest() { return digest_.finish(); }

  std::optional<std::string> failure;

 private:
  bool past_deadline() const { return deadline_ && clock_.now() >= *deadline_; }

  std::filesystem::path path_;
  const Clock& clock_;
  platform::UniqueFd file_;
  std::optional<Instant> deadline_;
  std::uint64_t total_ = 0;
  Sha256 digest_;
};

UpdateStatus download_installer(const UpdateDownloadJob& job) {
  if (!job.services.settings_folder) return update_state::Failed{"no config directory"};
  auto folder = ensure_updates_folder(*job.services.settings_folder);
  if (!folder) return update_state::Failed{"could not create the updates folder (" + folder.error().message + ")"};
  const std::filesystem::path path = *folder / kInstallerFileName;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);  // usually there is none

  std::optional<InstallerBodySink> sink;  // closed before the file is removed
  const auto failed = [&](std::string message) -> UpdateStatus {
    sink.reset();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return update_state::Failed{std::move(message)};
  };
  if (!is_safe_update_address(job.release.url)) return failed("the download address was unsafe");

  HttpsRequestLimits limits;
  limits.connect_timeout = std::chrono::seconds(10);
  limits.read_timeout = std::chrono::seconds(60);
  sink.emplace(path, *job.services.clock);
  const HttpsOutcome outcome = job.services.https->get(job.release.url, limits, *sink);
  if (sink->failure) return failed(*sink->failure);
  if (outcome.end == HttpsOutcome::End::failed) {
    if (!outcome.head_seen) return failed(describe_request_failure(RequestFailure{std::nullopt, outcome.kind}));
    return failed("the download was interrupted (" + outcome.detail + ")");
  }
  if (!sink->finish_body()) return failed(*sink->failure);
  set_update_status(job.handle, update_state::Verifying{});

  if (!checksum_matches(job.release.sha256, sink->digest())) {
    return failed("the download did not match its checksum; it was not run");
  }
  if (auto refused = verify_downloaded_installer(path, job.release, *job.services.verifier)) return failed(*refused);
  return update_state::Ready{job.release, path};
}

}  // namespace

void start_update_download(const UpdateHandle& handle, UpdateServices services) {
  std::optional<Manifest> release;
  {
    std::lock_guard lock(handle.slot->mutex);
    if (const auto* available = std::get_if<update_state::Available>(&handle.slot->status)) {
      release = available->release;
    }
  }
  if (!release) return;
  if (handle.slot->worker_busy.exchange(true)) {
    handle.request_redraw();
    return;
  }
  set_update_status(handle, update_state::Downloading{});
  UpdateDownloadJob job{std::move(*release), handle, std::move(services)};
  auto thread =
      spawn_named_thread("update-download", [job = std::move(job)]() mutable { run_update_download(std::move(job)); });
  if (!thread) {
    handle.slot->worker_busy.store(false);
    set_update_status(handle,
                      update_state::Failed{"could not start the update download (" + thread.error().message + ")"});
    return;
  }
  thread->detach();  // the worker ends by itself within its time limits
}

void run_update_download(UpdateDownloadJob job) {
  UpdateWorkerExitGuard exit_guard(job.handle);
  set_update_status(job.handle, download_installer(job));
}

}  // namespace tamsel::app
