#include "app/update_check.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/update_https.h"
#include "app/update_installer.h"
#include "support/temp_dir.h"
#include "test_https_server.h"
#include "test_update_support.h"

namespace tamsel::app {
namespace {

using tamsel::testing::CountingRedrawTarget;
using tamsel::testing::TestHttpsRoute;
using tamsel::testing::TestSigningKey;

std::string read_floor_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_floor_text(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.ready()); }

  UpdateServices services() {
    UpdateServices s;
    s.config = tamsel::testing::test_update_config(k1, k2);
    s.settings_folder = settings.path();
    s.https = make_https_client_trusting(server.ca_pem());
    s.clock = std::shared_ptr<const Clock>(&system_clock(), [](const Clock*) {});
    s.verifier = make_installer_verifier();
    return s;
  }

  std::string manifest(const std::string& version, std::int64_t issued_at = 1000) {
    return "{\"version\":\"" + version + "\",\"url\":\"" + server.address("/Tamsel-Update.exe") + "\",\"sha256\":\"" +
           std::string(64, '0') + "\",\"issued_at\":" + std::to_string(issued_at) + "}";
  }

  void publish(const std::string& body, int status = 200) {
    server.set_route("/latest.signed.json", TestHttpsRoute{status, body, 0, {}});
  }
  void publish_manifest(const std::string& version, std::int64_t issued_at = 1000) {
    publish(tamsel::testing::signed_envelope(manifest(version, issued_at), k1));
  }

  // Runs one check on this thread, as the worker would.
  UpdateStatus check(bool user_requested, std::optional<std::string> skipped = std::nullopt, UpdateServices s = {}) {
    if (!s.https) s = services();
    handle.slot->worker_busy = true;
    const int redraws = window->count();
    run_update_check(UpdateCheckJob{server.address("/latest.signed.json"), std::move(skipped), handle, user_requested,
                                    std::move(s)});
    EXPECT_FALSE(handle.slot->worker_busy);
    EXPECT_GE(window->count(), redraws + 2);  // the status change and the exit guard
    return update_status_snapshot(*handle.slot);
  }

  std::string failure_of(bool user_requested, UpdateServices s = {}) {
    const UpdateStatus status = check(user_requested, std::nullopt, std::move(s));
    const auto* failed = std::get_if<update_state::Failed>(&status);
    return failed ? failed->message : "state " + std::to_string(status.index());
  }

  tamsel::testing::TestHttpsServer server;
  tamsel::testing::TempDir settings;
  TestSigningKey k1 = TestSigningKey::generate();
  TestSigningKey k2 = TestSigningKey::generate();
  std::shared_ptr<CountingRedrawTarget> window = std::make_shared<CountingRedrawTarget>();
  UpdateHandle handle = make_update_handle(window);
};

constexpr std::size_t kCheckIdle = 0, kCheckUpToDate = 2, kCheckAvailable = 3, kCheckFailed = 7;

TEST_F(UpdateCheck, OutcomeFollowsVersionRequestAndSkippedVersion) {
  struct Case {
    const char* found;
    bool user_requested;
    std::optional<std::string> skipped;
    std::size_t state;
  };
  const Case cases[] = {
      {"0.9.0", true, std::nullopt, kCheckUpToDate},
      {"0.9.0", false, std::nullopt, kCheckIdle},
      {"0.9.1", false, std::nullopt, kCheckAvailable},
      {"v1.0", false, std::nullopt, kCheckAvailable},
      {"0.10.0", false, std::nullopt, kCheckAvailable},
      {"1.0.0", false, "1.0.0", kCheckIdle},
      {"1.0.1", false, "1.0.0", kCheckAvailable},
      {"1.0.0", true, "1.0.0", kCheckAvailable},
      {"1.0.0", false, "v1.0.0", kCheckAvailable},  // compared as text
  };
  for (const Case& c : cases) {
    publish_manifest(c.found);
    const UpdateStatus status = check(c.user_requested, c.skipped);
    EXPECT_EQ(status.index(), c.state) << c.found << " user " << c.user_requested;
    if (const auto* available = std::get_if<update_state::Available>(&status)) {
      EXPECT_EQ(available->release.version, c.found);
    }
  }
}

TEST_F(UpdateCheck, FailuresAreShownOnlyToAUserRequest) {
  publish("", 404);
  EXPECT_EQ(failure_of(true), "the update server returned HTTP 404");
  EXPECT_EQ(check(false).index(), kCheckIdle);

  server.set_route("/latest.signed.json",
                   TestHttpsRoute{301, "", 0, {"Location: " + server.address("/elsewhere.json")}});
  EXPECT_EQ(failure_of(true), "the update server returned HTTP 301");

  publish(tamsel::testing::signed_envelope(manifest("2.0"), TestSigningKey::generate()));
  EXPECT_EQ(failure_of(true), "the update info was not signed by Tamsel");
  publish("\xff" + tamsel::testing::signed_envelope(manifest("2.0"), k1));
  EXPECT_EQ(failure_of(true), "the update info was not signed by Tamsel");

  std::string bad_checksum = manifest("2.0");
  bad_checksum.replace(bad_checksum.find(std::string(64, '0')), 64, "xyz");
  publish(tamsel::testing::signed_envelope(bad_checksum, k1));
  EXPECT_EQ(failure_of(true), "the update info contained an invalid checksum");

  // A client that trusts only the system's authorities refuses the test server.
  UpdateServices untrusted = services();
  untrusted.https = make_https_client();
  EXPECT_EQ(failure_of(true, untrusted), "could not reach the update server (Connection Failed)");
}

TEST_F(UpdateCheck, BodyLimitIs65536Bytes) {
  // White space around the envelope is removed, so padding makes a body of any size.
  const std::string envelope = tamsel::testing::signed_envelope(manifest("2.0"), k1);
  publish(envelope + std::string(kMaxManifestBytes - envelope.size(), ' '));
  EXPECT_EQ(check(true).index(), kCheckAvailable);
  publish(envelope + std::string(kMaxManifestBytes + 1 - envelope.size(), ' '));
  EXPECT_EQ(failure_of(true), "the update info exceeded 65536 bytes");
}

TEST_F(UpdateCheck, AnUnsafeAddressIsNeverRequested) {
  publish_manifest("2.0");
  UpdateServices s = services();
  handle.slot->worker_busy = true;
  run_update_check(UpdateCheckJob{"http://127.0.0.1/latest.signed.json", std::nullopt, handle, true, s});
  const UpdateStatus status = update_status_snapshot(*handle.slot);
  ASSERT_EQ(status.index(), kCheckFailed);
  EXPECT_EQ(std::get<update_state::Failed>(status).message, "the update address must use HTTPS");
  EXPECT_EQ(server.requests_served(), 0);
}

TEST_F(UpdateCheck, IssueTimeFloorOnlyGrows) {
  const auto floor_file = manifest_floor_path(settings.path());
  write_floor_text(floor_file, "+500\n");
  publish_manifest("2.0", 499);
  EXPECT_EQ(failure_of(true), "the update info is older than one already seen; it was ignored");
  EXPECT_EQ(check(false).index(), kCheckIdle);
  publish_manifest("2.0", 500);
  EXPECT_EQ(check(false).index(), kCheckAvailable);
  EXPECT_EQ(read_floor_text(floor_file), "+500\n");  // equal: not rewritten
  publish_manifest("0.9.0", 501);               // not newer than this program, and still raises the floor
  EXPECT_EQ(check(true).index(), kCheckUpToDate);
  EXPECT_EQ(read_floor_text(floor_file), "501");

  // A failed check leaves the floor alone.
  std::string bad = manifest("2.0", 900);
  bad.replace(bad.find("\"version\":\"2.0\""), 15, "\"version\":\"x\"");
  publish(tamsel::testing::signed_envelope(bad, k1));
  EXPECT_EQ(failure_of(true), "the update info contained an invalid version");
  EXPECT_EQ(read_floor_text(floor_file), "501");

  // Without a settings folder nothing is read or written and the check goes on.
  UpdateServices no_folder = services();
  no_folder.settings_folder.reset();
  publish_manifest("2.0", 1);
  EXPECT_EQ(check(false, std::nullopt, no_folder).index(), kCheckAvailable);
  EXPECT_EQ(read_floor_text(floor_file), "501");
}

TEST(UpdateCheckFloor, FloorTextReadsAsANumberOrZero) {
  struct Case {
    std::string text;
    std::uint64_t floor;
  };
  const Case cases[] = {
      {"42", 42},          {"+42\n", 42},       {" \t42\r\n", 42},          {"0042", 42},
      {"abc", 0},          {"-5", 0},           {"+", 0},                   {"", 0},
      {"++1", 0},          {"4 2", 0},          {"\xff", 0},                {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", 0},              {std::string(30, ' ') + "42", 42},
      {std::string(31, ' ') + "42", 0},  // 33 bytes
  };
  for (const Case& c : cases) EXPECT_EQ(parse_manifest_floor(c.text), c.floor) << c.text;
  tamsel::testing::TempDir none;
  EXPECT_EQ(read_manifest_floor(none.path()), 0u);
}

TEST_F(UpdateCheck, StartingTakesTheWorkerFlagOnce) {
  publish_manifest("2.0");
  handle.slot->worker_busy = true;  // a download runs
  set_update_status(handle, update_state::Downloading{});
  const int redraws = window->count();
  start_update_check(handle, true, std::nullopt, services());
  EXPECT_EQ(update_status_snapshot(*handle.slot).index(), 4u);
  EXPECT_EQ(window->count(), redraws + 1);
  EXPECT_EQ(server.requests_served(), 0);

  // The worker runs on its own thread and releases the flag. The configured
  // domain's address has no port, so it reaches nothing here.
  handle.slot->worker_busy = false;
  start_update_check(handle, true, std::nullopt, services());
  ASSERT_TRUE(window->wait_until([&] { return !handle.slot->worker_busy; }));
  const UpdateStatus status = update_status_snapshot(*handle.slot);
  ASSERT_EQ(status.index(), kCheckFailed);
  EXPECT_EQ(std::get<update_state::Failed>(status).message.rfind("could not reach the update server (", 0), 0u);
}

TEST_F(UpdateCheck, WithoutConfigurationNothingIsContacted) {
  UpdateServices unconfigured = services();
  unconfigured.config.reset();
  start_update_check(handle, true, std::nullopt, unconfigured);
  const UpdateStatus status = update_status_snapshot(*handle.slot);
  ASSERT_EQ(status.index(), kCheckFailed);
  EXPECT_EQ(std::get<update_state::Failed>(status).message, "updates are not configured in this build");
  start_update_check(handle, false, std::nullopt, unconfigured);
  EXPECT_EQ(update_status_snapshot(*handle.slot).index(), kCheckIdle);
  EXPECT_FALSE(handle.slot->worker_busy);
  EXPECT_EQ(server.requests_served(), 0);
}

TEST(UpdateCheckSchedule, AutomaticCheckAtMostOncePerDay) {
  EXPECT_TRUE(automatic_update_check_due(std::nullopt, 0));
  EXPECT_FALSE(automatic_update_check_due(100'000, 100'000 + 23 * 3600));
  EXPECT_TRUE(automatic_update_check_due(100'000, 100'000 + 24 * 3600));
  EXPECT_FALSE(automatic_update_check_due(100'000, 50'000));  // the clock went back
}

}  // namespace
}  // namespace tamsel::app
