#include "app/update_installer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/update_download.h"
#include "app/update_rules.h"
#include "support/temp_dir.h"
#include "test_update_support.h"

namespace tamsel::app {
namespace {

using tamsel::testing::CountingRedrawTarget;

// Answers with fixed exit codes and output, and keeps the environment it was given.
class FixedVerifier final : public InstallerVerifier {
 public:
  std::optional<std::string> signature_error;
  int signature_exit = 0;
  std::optional<std::string> version_error;
  int version_exit = 0;
  std::string version_output = "1.0\n";
  std::vector<std::pair<std::string, std::string>> seen_environment;

  Result<InstallerCheckAnswer> check_signature(const InstallerCheckRequest& request) override {
    seen_environment = request.environment;
    if (signature_error) return make_error(ErrorCode::io, *signature_error);
    return InstallerCheckAnswer{signature_exit, {}};
  }
  Result<InstallerCheckAnswer> read_version(const InstallerCheckRequest&) override {
    if (version_error) return make_error(ErrorCode::io, *version_error);
    return InstallerCheckAnswer{version_exit, version_output};
  }
};

TEST(UpdateInstaller, CheckAnswersBecomeMessages) {
  struct Case {
    std::optional<std::string> signature_error;
    int signature_exit;
    std::optional<std::string> version_error;
    int version_exit;
    std::string version_output;
    std::optional<std::string> message;
  };
  const Case cases[] = {
      {"no such program", 0, {}, 0, "1.0", "could not run the signature check (no such program)"},
      {{}, 1, {}, 0, "1.0", "the download's signature could not be verified; it was not run"},
      {{}, 2, {}, 0, "1.0", "the download is not validly signed; it was not run"},
      {{}, 3, {}, 0, "1.0", "the download is signed by an unexpected publisher; it was not run"},
      {{}, 9, {}, 0, "1.0", "the download's signature could not be verified; it was not run"},
      {{}, 0, "no such program", 0, "1.0", "could not read the download's version (no such program)"},
      {{}, 0, {}, 1, "1.0", "the download does not declare a version; it was not run"},
      {{}, 0, {}, 0, " \r\n", "the download does not declare a version; it was not run"},
      {{}, 0, {}, 0, "0.9.0\n",
       "the downloaded app is version 0.9.0, which is not newer than the installed 0.9.0; it was not used"},
      {{}, 0, {}, 0, "0.9.0.5",
       "the downloaded app is version 0.9.0.5, which is not newer than the installed 0.9.0; it was not used"},
      {{}, 0, {}, 0, "0.9.1\r\n", std::nullopt},
      {{}, 0, {}, 0, "1.0", std::nullopt},
  };
  const Manifest release;
  for (const Case& c : cases) {
    FixedVerifier v;
    v.signature_error = c.signature_error;
    v.signature_exit = c.signature_exit;
    v.version_error = c.version_error;
    v.version_exit = c.version_exit;
    v.version_output = c.version_output;
    EXPECT_EQ(verify_downloaded_installer("/staged/Tamsel-Update.exe", release, v), c.message)
        << c.signature_exit << " " << c.version_output;
    // The check sees the installer through its one variable and nothing else.
    const std::vector<std::pair<std::string, std::string>> only_path = {
        {"TAMSEL_UPDATE_PATH", "/staged/Tamsel-Update.exe"}};
    EXPECT_EQ(v.seen_environment, only_path);
  }
  FixedVerifier v;
  EXPECT_EQ(verify_downloaded_installer("/staged/line\nbreak", release, v), "internal: unsafe update path");
}

void write_staged_bytes(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(UpdateInstaller, ThisPlatformsVerifierTiesTheFileToItsSignedRelease) {
  tamsel::testing::TempDir dir;
  const auto path = dir / "Tamsel-Update.exe";
  auto verifier = make_installer_verifier();
  Manifest release;
  release.version = "1.0";
  const std::string program = tamsel::testing::program_bytes("the program");
  write_staged_bytes(path, program);
  release.sha256 = sha256_hex(sha256_of(program));
  EXPECT_EQ(verify_downloaded_installer(path, release, *verifier), std::nullopt);

  write_staged_bytes(path, program + "!");
  EXPECT_EQ(verify_downloaded_installer(path, release, *verifier), "the download is not validly signed; it was not run");
  const std::string script = "#!/bin/sh\necho hi\n";
  write_staged_bytes(path, script);
  release.sha256 = sha256_hex(sha256_of(script));
  EXPECT_EQ(verify_downloaded_installer(path, release, *verifier), "the download is not validly signed; it was not run");
  EXPECT_EQ(verify_downloaded_installer(dir / "missing", release, *verifier),
            "the download's signature could not be verified; it was not run");
  release.sha256 = sha256_hex(sha256_of(program));
  release.version = "0.9.0";
  write_staged_bytes(path, program);
  EXPECT_EQ(verify_downloaded_installer(path, release, *verifier),
            "the downloaded app is version 0.9.0, which is not newer than the installed 0.9.0; it was not used");
}

TEST(UpdateInstaller, InstallerEnvironmentIsMinimal) {
  const std::vector<std::string> env = {"HOME=/home/u", "LD_PRELOAD=/tmp/evil.so", "PATH=/tmp/bin:/usr/bin",
                                        "DISPLAY=:0",   "LANG=de_DE.UTF-8",        "TAMSEL_UPDATE_PATH=/x",
                                        "HOMEX=1"};
  const std::vector<std::string> expected = {"HOME=/home/u", "LANG=de_DE.UTF-8", "DISPLAY=:0",
                                             "PATH=/usr/local/bin:/usr/bin:/bin"};
  EXPECT_EQ(minimal_installer_environment(env), expected);
}

class StagedInstall : public ::testing::Test {
 protected:
  // Stages `bytes` as a verified installer of `release`.
  void stage(const std::string& bytes) {
    write_staged_bytes(installer, bytes);
    release.version = "2.0";
    release.sha256 = sha256_hex(sha256_of(bytes));
    set_update_status(handle, update_state::Ready{release, installer});
  }

  StagedInstallerOutcome quit(bool marked = true) {
    bool mark = marked;
    auto outcome = run_staged_installer(mark, handle, *verifier, notice);
    EXPECT_FALSE(mark);
    return outcome;
  }

  tamsel::testing::TempDir dir;
  std::filesystem::path installer = dir / "updates" / kInstallerFileName;
  Manifest release;
  std::shared_ptr<CountingRedrawTarget> window = std::make_shared<CountingRedrawTarget>();
  UpdateHandle handle = make_update_handle(window);
  std::shared_ptr<InstallerVerifier> verifier = make_installer_verifier();
  std::optional<Notice> notice;
};

TEST_F(StagedInstall, NothingHappensWithoutTheMark) {
  stage(tamsel::testing::program_bytes("x"));
  EXPECT_TRUE(quit(false).may_exit);
  EXPECT_EQ(update_status_snapshot(*handle.slot).index(), 6u);
  EXPECT_FALSE(notice.has_value());
}

// Asked to install, but a later check replaced the staged status: the quit is
// called off with a notice instead of exiting as if the update had started.
TEST_F(StagedInstall, AMarkWithNothingStagedKeepsTheApplicationOpen) {
  stage(tamsel::testing::program_bytes("x"));
  set_update_status(handle, update_state::UpToDate{});
  const StagedInstallerOutcome outcome = quit();
  EXPECT_FALSE(outcome.may_exit);
  EXPECT_EQ(notice, (Notice{"Update", "Could not start the installer: no verified update is staged."}));
  EXPECT_TRUE(std::filesystem::exists(installer));
  EXPECT_EQ(update_status_snapshot(*handle.slot).index(), 0u);
}

TEST_F(StagedInstall, AFileChangedAfterVerificationIsRefusedAndRemoved) {
  stage(tamsel::testing::program_bytes("verified bytes"));
  write_staged_bytes(installer, tamsel::testing::program_bytes("other bytes"));
  const int redraws = window->count();
  const StagedInstallerOutcome outcome = quit();
  EXPECT_FALSE(outcome.may_exit);
  EXPECT_EQ(notice, (Notice{"Update", "Could not start the installer: the staged installer changed since it was "
                                      "verified; it was not run."}));
  EXPECT_FALSE(std::filesystem::exists(installer));
  EXPECT_EQ(update_status_snapshot(*handle.slot).index(), 0u);
  EXPECT_GT(window->count(), redraws);
}

// A real program (the system's `env`) staged as the installer runs detached
// from the checked private copy, with the minimal environment: it prints that
// environment to the standard output it inherits.
TEST_F(StagedInstall, TheCheckedCopyStartsWithAMinimalEnvironment) {
  std::ifstream in("/usr/bin/env", std::ios::binary);
  const std::string program((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(program.empty());
  stage(program);
  ::setenv("TAMSEL_TEST_PRIVATE", "must not reach the installer", 1);

  const auto output_path = dir / "installer-output.txt";
  const int saved_stdout = ::dup(STDOUT_FILENO);
  const int out = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(out, 0);
  ::fflush(stdout);
  ::dup2(out, STDOUT_FILENO);
  const StagedInstallerOutcome outcome = quit();
  ::dup2(saved_stdout, STDOUT_FILENO);
  ::close(saved_stdout);
  ::close(out);
  ::unsetenv("TAMSEL_TEST_PRIVATE");

  ASSERT_TRUE(outcome.may_exit) << (notice ? notice->body : "");
  ASSERT_GT(outcome.installer_pid, 0);
  int wstatus = 0;
  ASSERT_EQ(::waitpid(outcome.installer_pid, &wstatus, 0), outcome.installer_pid);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  std::ifstream printed(output_path);
  const std::string env((std::istreambuf_iterator<char>(printed)), {});
  EXPECT_NE(env.find("PATH=/usr/local/bin:/usr/bin:/bin\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("TAMSEL_TEST_PRIVATE"), std::string::npos) << env;
  EXPECT_EQ(env.find("ASAN_OPTIONS"), std::string::npos) << env;
  EXPECT_TRUE(std::filesystem::exists(installer));  // the staged file is not consumed
  EXPECT_EQ(update_status_snapshot(*handle.slot).index(), 0u);
  EXPECT_FALSE(notice.has_value());
}

}  // namespace
}  // namespace tamsel::app
