#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "common/channel.h"
#include "platform/local_socket.h"
#include "platform/process_info.h"
#include "support/temp_dir.h"

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;
using tamsel::testing::TempDir;

TEST(InstanceHash, MatchesFnv1aOverUtf16Units) {
  EXPECT_EQ(instance_hash_text(instance_hash("abc")), "cec64e155111225d");
  EXPECT_EQ(instance_hash_text(0x1), "0000000000000001");
  EXPECT_NE(instance_hash("/opt/tamsel/bin/tamsel"), instance_hash("/home/a/tamsel/bin/tamsel"));
}

TEST(SessionTag, MapsSourcesAsTheTableSays) {
  struct Case {
    std::string source, tag;
  };
  const Case cases[] = {
      {"RDP-Tcp#12", "rdp-tcp_12"},
      {"Console", "console"},
      {"__A__B__", "a_b"},
      {"###", "unknown"},
      {"", "unknown"},
      {std::string(60, 'Q'), std::string(48, 'q')},
      {"1", "1"},
      {"s\xC3\xA9ssion 2", "s_ssion_2"},
  };
  for (const auto& c : cases) EXPECT_EQ(session_tag_from(c.source), c.tag) << c.source;
}

TEST(SessionTag, IsTheUserAndTheDisplay) {
  struct Case {
    const char* x_display;
    const char* wayland_display;
    std::string tag;
  };
  const Case cases[] = {
      {":0", nullptr, "1000-_0"},
      {":0.1", nullptr, "1000-_0"},  // another screen of the same display
      {"unix:0", nullptr, "1000-_0"},
      {"localhost:10.0", nullptr, "1000-localhost_10"},
      {":1", "wayland-0", "1000-_1"},
      {nullptr, "wayland-0", "1000-wayland-0"},
      {"", "", "1000"},
      {nullptr, nullptr, "1000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(session_tag_from(session_tag_source(1000, c.x_display, c.wayland_display)), c.tag)
        << (c.x_display ? c.x_display : "(none)") << " " << (c.wayland_display ? c.wayland_display : "(none)");
  }
}

// Launchers may drop or add a login-session id; two launches of one user on
// one display must still meet at the same lock.
TEST(SessionTag, LoginSessionVariablesTakeNoPart) {
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : {"XDG_SESSION_ID", "SESSIONNAME"}) {
    const char* v = std::getenv(name);
    saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    ::unsetenv(name);
  }
  const std::string plain = session_tag();
  ::setenv("XDG_SESSION_ID", "c7", 1);
  ::setenv("SESSIONNAME", "Console", 1);
  const std::string with_session = session_tag();
  for (const auto& [name, value] : saved) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
  EXPECT_EQ(with_session, plain);
  EXPECT_EQ(plain.rfind(std::to_string(::getuid()), 0), 0u) << plain;
}

TEST(InstanceRequest, EncodesTheDocumentedBytes) {
  std::vector<std::uint8_t> expected{0x6F, 0x70, 0x65, 0x6E, 0x0A, 0x43, 0x00, 0x3A, 0x00, 0x5C, 0x00, 0x61, 0x00};
  EXPECT_EQ(encode_instance_request(OpenFileRequest{"C:\\a"}), expected);
  EXPECT_EQ(encode_instance_request(FocusRequest{}), (std::vector<std::uint8_t>{'f', 'o', 'c', 'u', 's'}));
  // A character beyond the BMP travels as a surrogate pair: 4 bytes.
  EXPECT_EQ(encode_instance_request(OpenFileRequest{"\xF0\x9F\x8E\xA8"}).size(), 5u + 4u);
}

TEST(InstanceRequest, DecodesOnlyWellFormedRequestsWithinTheLimit) {
  auto bytes = [](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  EXPECT_EQ(decode_instance_request(bytes("focus")), InstanceRequest(FocusRequest{}));
  EXPECT_FALSE(decode_instance_request(bytes("focus\n")).has_value());
  EXPECT_FALSE(decode_instance_request(bytes("open\n")).has_value());      // no path: not focus either
  EXPECT_FALSE(decode_instance_request(bytes("open\nabc")).has_value());   // odd number of path bytes
  EXPECT_FALSE(decode_instance_request(bytes("OPEN\nab")).has_value());

  for (std::string path : {"/tmp/a b/\xE6\x97\xA5.tamsel", "/x/\xF0\x9F\x8E\xA8.png", "/bytes/\xFF\xFE"}) {
    auto decoded = decode_instance_request(encode_instance_request(OpenFileRequest{path}));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(std::get<OpenFileRequest>(*decoded).path, path);
  }

}

TEST(InstanceRequest, SizeLimitAcceptsExactlyTheLimit) {
  // "open\n" is 5 bytes, so the longest decodable request is 262,143 bytes; one more pair is over.
  std::vector<std::uint8_t> req{'o', 'p', 'e', 'n', '\n'};
  req.resize(kInstanceRequestLimit - 1, 'a');
  ASSERT_EQ((req.size() - 5) % 2, 0u);
  EXPECT_TRUE(decode_instance_request(req).has_value());
  req.push_back('a');
  req.push_back('a');
  EXPECT_FALSE(decode_instance_request(req).has_value());  // 262,145 bytes
}

TEST(InstanceRequest, ArgumentBecomesAnAbsoluteOpenOrFocus) {
  TempDir dir;
  std::ofstream(dir / "pic.png") << "x";
  std::filesystem::create_directory(dir / "folder");
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path() / "folder");
  InstanceRequest relative = request_for_argument(std::string("../folder/./../pic.png"));
  InstanceRequest folder = request_for_argument(std::string("."));
  InstanceRequest missing = request_for_argument(std::string("nope.png"));
  std::filesystem::current_path(old);

  ASSERT_TRUE(std::holds_alternative<OpenFileRequest>(relative));
  EXPECT_EQ(std::get<OpenFileRequest>(relative).path, (dir.path() / "pic.png").string());
  EXPECT_TRUE(std::holds_alternative<FocusRequest>(folder));
  EXPECT_TRUE(std::holds_alternative<FocusRequest>(missing));
  EXPECT_TRUE(std::holds_alternative<FocusRequest>(request_for_argument(std::nullopt)));
}

// A running instance in this process: the lock held by a first claim and its server on a thread.
class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(dir_.path().c_str(), 0700);
    env_ = default_claim_environment();
    env_.runtime_folder = [this]() -> Result<std::filesystem::path> { return dir_.path(); };
    env_.session_tag = [] { return std::string("test"); };
    env_.show_error = [this](const std::string& text) { errors_.push_back(text); };
    env_.first_phase = 300ms;
    env_.second_phase = 300ms;
  }
  void TearDown() override { stop_server(); }

  void start_server(uid_t allowed) {
    auto [tx, rx] = make_channel<InstanceRequest>();
    received_ = std::move(rx);
    server_ = std::thread([this, tx = std::move(tx), allowed] {
      single_instance_pipe_server(
          socket_path(), [&](InstanceRequest r) { return tx.send(std::move(r)); }, [this] { return !stop_; },
          allowed);
    });
  }
  void stop_server() {
    stop_ = true;
    if (server_.joinable()) server_.join();
  }
  std::filesystem::path socket_path() const {
    return instance_names(dir_.path(), "test", instance_hash(*platform::canonical_executable_path())).socket_path;
  }

  TempDir dir_;
  ClaimEnvironment env_;
  std::vector<std::string> errors_;
  std::thread server_;
  std::atomic<bool> stop_{false};
  Receiver<InstanceRequest> received_;
};

TEST_F(ServerFixture, SecondLaunchHandsItsFileToTheRunningInstance) {
  auto first = claim_single_instance(std::nullopt, env_);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->role, InstanceRole::primary);
  start_server(::getuid());

  std::ofstream(dir_ / "a.png") << "x";
  auto second = claim_single_instance((dir_ / "a.png").string(), env_);
  EXPECT_FALSE(second.has_value());  // delivered: the process would end with status 0
  auto got = received_.recv_timeout(2s);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(std::get<OpenFileRequest>(*got.value).path, (dir_ / "a.png").string());

  EXPECT_FALSE(claim_single_instance(std::nullopt, env_).has_value());
  got = received_.recv_timeout(2s);
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(std::holds_alternative<FocusRequest>(*got.value));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ServerFixture, BadRequestsAndOtherUsersAreDroppedAndTheServerGoesOn) {
  auto first = claim_single_instance(std::nullopt, env_);
  ASSERT_TRUE(first.has_value());
  start_server(::getuid());

  auto send_raw = [&](std::vector<std::uint8_t> bytes) {
    for (int i = 0; i < 100; ++i) {
      auto s = platform::LocalStream::connect(socket_path());
      if (!s) {
        std::this_thread::sleep_for(10ms);
        continue;
      }
      (void)s->write_all(bytes, MonotonicClock::now() + 2s);
      s->shutdown_write();
      (void)s->wait_for_close(MonotonicClock::now() + 2s);
      return;
    }
    FAIL() << "server never listened";
  };
  std::vector<std::uint8_t> oversized{'o', 'p', 'e', 'n', '\n'};
  oversized.resize(kInstanceRequestLimit + 1, 'a');
  send_raw(oversized);
  send_raw({'o', 'p', 'e', 'n', '\n'});
  send_raw({'f', 'o', 'c', 'u', 's'});
  auto got = received_.recv_timeout(2s);
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(std::holds_alternative<FocusRequest>(*got.value));
  EXPECT_EQ(received_.try_recv().status, RecvStatus::empty);
}

TEST_F(ServerFixture, PeerOfAnotherUserIsRefused) {
  auto first = claim_single_instance(std::nullopt, env_);
  ASSERT_TRUE(first.has_value());
  start_server(::getuid() + 1);  // this process plays a peer of another user
  (void)claim_single_instance(std::nullopt, env_);
  // The server hung up without reading: nothing reaches the running instance.
  EXPECT_EQ(received_.recv_timeout(200ms).status, RecvStatus::timeout);
}

TEST_F(ServerFixture, InstanceThatNeverReadsIsReportedNotResponding) {
  auto first = claim_single_instance(std::nullopt, env_);
  ASSERT_TRUE(first.has_value());
  // Listening but never accepting: like an instance that is stopped.
  auto stuck = platform::LocalListener::bind(socket_path());
  ASSERT_TRUE(stuck.ok());
  auto t0 = MonotonicClock::now();
  EXPECT_FALSE(claim_single_instance(std::nullopt, env_).has_value());
  EXPECT_GE(MonotonicClock::now() - t0, 600ms);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0],
            "Tamsel is already running but not responding. Close it from the taskbar or the system monitor, then try "
            "again.");
}

TEST_F(ServerFixture, EndedInstanceLeavesTheLockToTheNextLaunch) {
  {
    auto first = claim_single_instance(std::nullopt, env_);
    ASSERT_TRUE(first.has_value());
  }  // the guard goes as if the process had ended
  auto next = claim_single_instance(std::nullopt, env_);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->role, InstanceRole::primary);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ServerFixture, UnknownExecutablePathIsReported) {
  env_.executable_path = []() -> Result<std::string> { return make_error(ErrorCode::io, "Permission denied"); };
  EXPECT_FALSE(claim_single_instance(std::nullopt, env_).has_value());
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0],
            "Tamsel could not identify its executable path (Permission denied). Try restarting your computer.");
}

}  // namespace
}  // namespace tamsel::app
