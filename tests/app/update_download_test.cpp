#include "app/update_download.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/update_https.h"
#include "app/update_installer.h"
#include "app/update_rules.h"
#include "support/temp_dir.h"
#include "test_https_server.h"
#include "test_update_support.h"

namespace tamsel::app {
namespace {

using tamsel::testing::CountingRedrawTarget;
using tamsel::testing::TestHttpsRoute;

// Accepts any installer as version 9.0.
class AcceptingVerifier final : public InstallerVerifier {
 public:
  Result<InstallerCheckAnswer> check_signature(const InstallerCheckRequest&) override {
    return InstallerCheckAnswer{0, {}};
  }
  Result<InstallerCheckAnswer> read_version(const InstallerCheckRequest&) override {
    return InstallerCheckAnswer{0, "9.0"};
  }
};

// Delivers a scripted answer, moving a manual clock between pieces.
class ScriptedClient final : public HttpsClient {
 public:
  // `pieces` < 0: no answer at all; `fail_after`: the connection breaks after the pieces.
  ScriptedClient(std::shared_ptr<ManualClock> clock, int pieces, bool fail_after)
      : clock_(std::move(clock)), pieces_(pieces), fail_after_(fail_after) {}
  HttpsOutcome get(const std::string& address, const HttpsRequestLimits&, HttpsBodySink& sink) override {
    HttpsOutcome out;
    if (pieces_ < 0) {
      out.end = HttpsOutcome::End::failed;
      out.kind = "Dns Failed";
      return out;
    }
    out.head_seen = true;
    if (!sink.on_head(HttpsAnswerHead{200, address})) return stopped(out);
    for (int i = 0; i < pieces_; ++i) {
      if (!sink.on_body("piece")) return stopped(out);
      clock_->advance(std::chrono::hours(1));
    }
    if (fail_after_) {
      out.end = HttpsOutcome::End::failed;
      out.kind = "Network Error";
      out.detail = "Connection reset by peer";
    }
    return out;
  }

 private:
  static HttpsOutcome stopped(HttpsOutcome out) {
    out.end = HttpsOutcome::End::stopped;
    return out;
  }
  std::shared_ptr<ManualClock> clock_;
  int pieces_;
  bool fail_after_;
};

class UpdateDownload : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.ready()); }

  UpdateServices services() {
    UpdateServices s;
    s.settings_folder = settings.path();
    s.https = make_https_client_trusting(server.ca_pem());
    s.clock = std::shared_ptr<const Clock>(&system_clock(), [](const Clock*) {});
    s.verifier = make_installer_verifier();
    return s;
  }

  Manifest release_of(const std::string& bytes, const std::string& version = "2.0") {
    Manifest m;
    m.version = version;
    m.url = server.address("/Tamsel-Update.exe");
    m.sha256 = sha256_hex(sha256_of(bytes));
    m.issued_at = 1;
    return m;
  }

  void serve(TestHttpsRoute route) { server.set_route("/Tamsel-Update.exe", std::move(route)); }

  UpdateStatus download(Manifest release, UpdateServices s = {}) {
    if (!s.https) s = services();
    handle.slot->worker_busy = true;
    run_update_download(UpdateDownloadJob{std::move(release), handle, std::move(s)});
    EXPECT_FALSE(handle.slot->worker_busy);
    return update_status_snapshot(*handle.slot);
  }

  std::string failure_of(Manifest release, UpdateServices s = {}) {
    const UpdateStatus status = download(std::move(release), std::move(s));
    const auto* failed = std::get_if<update_state::Failed>(&status);
    return failed ? failed->message : "state " + std::to_string(status.index());
  }

  std::filesystem::path installer() const { return settings.path() / "updates" / kInstallerFileName; }

  void leave_old_installer() {
    std::filesystem::create_directories(installer().parent_path());
    std::ofstream(installer()) << "from an earlier download";
  }

  tamsel::testing::TestHttpsServer server;
  tamsel::testing::TempDir settings;
  std::shared_ptr<CountingRedrawTarget> window = std::make_shared<CountingRedrawTarget>();
  UpdateHandle handle = make_update_handle(window);
};

TEST_F(UpdateDownload, TheCommandDownloadsVerifiesAndStagesTheInstaller) {
  const std::string program = tamsel::testing::program_bytes("payload");
  serve(TestHttpsRoute{200, program, 0, {}});
  leave_old_installer();
  Manifest release = release_of(program);
  for (char& c : release.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  release.sha256 = " " + release.sha256 + "\n";  // still matches

  start_update_download(handle, services());  // not Available: nothing happens
  EXPECT_EQ(update_status_snapshot(*handle.slot).index(), 0u);
  EXPECT_EQ(server.requests_served(), 0);

  set_update_status(handle, update_state::Available{release});
  start_update_download(handle, services());
  ASSERT_TRUE(window->wait_until([&] { return !handle.slot->worker_busy; }));
  const UpdateStatus status = update_status_snapshot(*handle.slot);
  ASSERT_EQ(status.index(), 6u) << (status.index() == 7 ? std::get<update_state::Failed>(status).message : "");
  const auto& ready = std::get<update_state::Ready>(status);
  EXPECT_EQ(ready.installer, installer());
  EXPECT_EQ(ready.release, release);
  std::ifstream in(installer(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), program);
}

TEST_F(UpdateDownload, MissingFoldersAreMadePrivate) {
  const std::string program = tamsel::testing::program_bytes("payload");
  serve(TestHttpsRoute{200, program, 0, {}});
  UpdateServices s = services();
  s.settings_folder = settings.path() / "config" / "Tamsel";
  ASSERT_EQ(download(release_of(program), s).index(), 6u);
  for (const auto& folder : {settings.path() / "config", *s.settings_folder, *s.settings_folder / "updates"}) {
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all) << folder;
  }
}

TEST_F(UpdateDownload, FailuresLeaveNoInstallerBehind) {
  const std::string program = tamsel::testing::program_bytes("payload");
  struct Case {
    TestHttpsRoute route;
    Manifest release;
    std::string message;
  };
  Manifest unsafe = release_of(program);
  unsafe.url = "http://127.0.0.1/Tamsel-Update.exe";
  Manifest wrong_sum = release_of(program);
  wrong_sum.sha256 = std::string(64, 'a');
  const Case cases[] = {
      {{302, "", 0, {"Location: " + server.address("/elsewhere")}}, release_of(program),
       "the download server returned HTTP 302"},
      {{404, "", 0, {}}, release_of(program), "the update server returned HTTP 404"},
      {{200, program, 0, {}}, unsafe, "the download address was unsafe"},
      {{200, program, 0, {}}, wrong_sum, "the download did not match its checksum; it was not run"},
      {{200, "#!/bin/sh\n", 0, {}}, release_of("#!/bin/sh\n"), "the download is not validly signed; it was not run"},
      {{200, program, 0, {}}, release_of(program, "0.9.0"),
       "the downloaded app is version 0.9.0, which is not newer than the installed 0.9.0; it was not used"},
  };
  for (const Case& c : cases) {
    serve(c.route);
    leave_old_installer();
    EXPECT_EQ(failure_of(c.release), c.message);
    EXPECT_FALSE(std::filesystem::exists(installer())) << c.message;
  }

  UpdateServices no_folder = services();
  no_folder.settings_folder.reset();
  EXPECT_EQ(failure_of(release_of(program), no_folder), "no config directory");
}

TEST_F(UpdateDownload, TransportFailuresAndTheTimeBudget) {
  const auto with_client = [&](int pieces, bool fail_after, std::shared_ptr<ManualClock> clock) {
    UpdateServices s = services();
    s.clock = clock;
    s.https = std::make_shared<ScriptedClient>(clock, pieces, fail_after);
    return s;
  };
  const Manifest release = release_of("piecepiece");
  EXPECT_EQ(failure_of(release, with_client(-1, false, std::make_shared<ManualClock>())),
            "could not reach the update server (Dns Failed)");
  EXPECT_EQ(failure_of(release, with_client(1, true, std::make_shared<ManualClock>())),
            "the download was interrupted (Connection reset by peer)");
  EXPECT_FALSE(std::filesystem::exists(installer()));
  // Two hours after the answer arrived, the next piece is refused.
  EXPECT_EQ(failure_of(release, with_client(3, false, std::make_shared<ManualClock>())),
            "the download took too long; it was not completed");
  EXPECT_FALSE(std::filesystem::exists(installer()));
  // ... and so is the end of a body that arrives after the deadline.
  EXPECT_EQ(failure_of(release, with_client(2, false, std::make_shared<ManualClock>())),
            "the download took too long; it was not completed");
}

// A body of exactly 1 GiB passes the size check and goes on to the checksum;
// one byte more is refused and leaves no file. The server makes the zeros as it
// sends them.
TEST_F(UpdateDownload, ExactlyOneGibibyteIsAllowed) {
  Manifest release = release_of("");
  release.sha256 = "49bc20df15e412a64472421e13fe86ff1c5165e18b2afccf160d4dc19fe68a14";  // 2^30 zero bytes
  UpdateServices s = services();
  s.verifier = std::make_shared<AcceptingVerifier>();

  serve(TestHttpsRoute{200, "", kMaxInstallerBytes + 1, {}});
  EXPECT_EQ(failure_of(release, s), "the download was too large; it was not completed");
  EXPECT_FALSE(std::filesystem::exists(installer()));

  serve(TestHttpsRoute{200, "", kMaxInstallerBytes, {}});
  const UpdateStatus status = download(release, s);
  ASSERT_EQ(status.index(), 6u) << (status.index() == 7 ? std::get<update_state::Failed>(status).message : "");
  EXPECT_EQ(std::filesystem::file_size(installer()), kMaxInstallerBytes);
  std::filesystem::remove(installer());
}

}  // namespace
}  // namespace tamsel::app
