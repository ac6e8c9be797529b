// Compiled on its own (never in a unity batch): it includes the X headers.
#include "platform/x11_clipboard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "platform/clipboard_png.h"
#include "support/private_display.h"
#include "support/temp_dir.h"

#include <X11/Xlib.h>

namespace tamsel::platform {
namespace {

using namespace std::chrono_literals;

struct TestImage {
  const char* name;
  std::uint32_t width, height;
  std::vector<std::uint8_t> rgba;
};

// Noise does not compress: 700 x 700 is about 2 MB of PNG data, which goes
// through the X server in pieces (INCR) both ways.
std::vector<TestImage> exchange_images() {
  std::vector<std::uint8_t> noise(700u * 700u * 4u);
  std::mt19937 random(17);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  return {{"small", 3, 2, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40, 50, 60, 70, 80, 1, 1, 1, 1}},
          {"incremental", 700, 700, std::move(noise)}};
}

std::vector<std::string> x_env(const std::string& display) {
  std::vector<std::string> env = {"DISPLAY=" + display};
  if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
  return env;
}

class X11ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::tool_on_path("xclip")) GTEST_SKIP() << "xclip is not installed";
    server_ = testing::PrivateDisplay::start(320, 240);
    if (!server_) GTEST_SKIP() << "Xvfb did not start";
  }
  void TearDown() override {
    clipboard_.reset();
    if (owner_pid_ > 0) {
      ::kill(owner_pid_, SIGKILL);
      ::waitpid(owner_pid_, nullptr, 0);
    }
  }

  SystemClipboard& open(X11ClipboardOptions options = {}) {
    clipboard_ = open_x11_clipboard(server_->name(), options);
    EXPECT_NE(clipboard_, nullptr);
    return *clipboard_;
  }

  // `xclip -o` for `target`: its output, or none when it failed.
  std::optional<std::vector<std::uint8_t>> xclip_out(const std::string& target) {
    const auto file = dir_ / "out";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid =
        testing::spawn_process({"xclip", "-selection", "clipboard", "-t", target, "-o"}, x_env(server_->name()), fd, true);
    ::close(fd);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return std::nullopt;
      }
      std::this_thread::sleep_for(10ms);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  // Starts xclip as the clipboard's owner of `bytes` as `target`, and waits
  // until it owns the clipboard.
  void xclip_offers(const std::vector<std::uint8_t>& bytes, const std::string& target) {
    const auto file = dir_ / "in";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    if (owner_pid_ > 0) {
      ::kill(owner_pid_, SIGKILL);
      ::waitpid(owner_pid_, nullptr, 0);
    }
    owner_pid_ = testing::spawn_process({"xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i", file},
                                        x_env(server_->name()), -1, true);
    ASSERT_GT(owner_pid_, 0);
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
      auto targets = xclip_out("TARGETS");
      if (targets && std::string(targets->begin(), targets->end()).find(target) != std::string::npos) return;
      std::this_thread::sleep_for(20ms);
    }
    FAIL() << "xclip did not take the clipboard";
  }

  std::optional<testing::PrivateDisplay> server_;
  testing::TempDir dir_;
  std::unique_ptr<SystemClipboard> clipboard_;
  pid_t owner_pid_ = -1;
};

TEST_F(X11ClipboardTest, AnotherProgramReadsOurImageWholeAndInPieces) {
  SystemClipboard& clipboard = open();
  for (const TestImage& image : exchange_images()) {
    SCOPED_TRACE(image.name);
    ASSERT_TRUE(clipboard.set_image(image.width, image.height, image.rgba).ok());
    auto targets = xclip_out("TARGETS");
    ASSERT_TRUE(targets);
    EXPECT_NE(std::string(targets->begin(), targets->end()).find("image/png"), std::string::npos);
    auto png = xclip_out("image/png");
    ASSERT_TRUE(png);
    auto read = decode_clipboard_png(*png);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read->width, image.width);
    EXPECT_EQ(read->height, image.height);
    EXPECT_TRUE(read->rgba == image.rgba);
    // While we own the clipboard our own pixels come back.
    auto own = clipboard.get_image();
    ASSERT_TRUE(own.ok());
    EXPECT_TRUE(own->rgba == image.rgba);
  }
}

TEST_F(X11ClipboardTest, WeReadAnotherProgramsImageWholeAndInPieces) {
  SystemClipboard& clipboard = open();
  for (const TestImage& image : exchange_images()) {
    SCOPED_TRACE(image.name);
    auto png = encode_clipboard_png(image.width, image.height, image.rgba);
    ASSERT_TRUE(png.ok());
    xclip_offers(*png, "image/png");
    auto read = clipboard.get_image();
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read->width, image.width);
    EXPECT_EQ(read->height, image.height);
    EXPECT_TRUE(read->rgba == image.rgba);
  }
}

TEST_F(X11ClipboardTest, ForeignOffersAreCheckedBeforeDecoding) {
  std::vector<std::uint8_t> noise(200u * 200u * 4u);
  std::mt19937 random(5);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  const std::vector<std::uint8_t> big_noise = exchange_images()[1].rgba;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    const char* target;
    ErrorCode error;  // unknown: an image past the edge limit, not decoded
  };
  const Case cases[] = {
      {"too wide", *encode_clipboard_png(8193, 2, std::vector<std::uint8_t>(8193u * 2u * 4u, 200)), "image/png",
       ErrorCode::unknown},
      {"not a PNG", std::vector<std::uint8_t>(3000, 'x'), "image/png", ErrorCode::parse},
      {"text only", std::vector<std::uint8_t>{'h', 'i'}, "UTF8_STRING", ErrorCode::not_found},
      {"over the cap whole", *encode_clipboard_png(200, 200, noise), "image/png", ErrorCode::limit},
      {"over the cap in pieces", *encode_clipboard_png(700, 700, big_noise), "image/png", ErrorCode::limit},
  };
  X11ClipboardOptions options;
  options.max_transfer_bytes = 64 * 1024;
  SystemClipboard& clipboard = open(options);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xclip_offers(c.data, c.target);
    auto read = clipboard.get_image();
    if (c.error == ErrorCode::unknown) {
      ASSERT_TRUE(read.ok());
      EXPECT_TRUE(read->over_edge_limit);
      EXPECT_EQ(read->width, 8193u);
      EXPECT_TRUE(read->rgba.empty());
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().code, c.error) << read.error().message;
    }
  }
}

TEST_F(X11ClipboardTest, OwnerThatNeverAnswersEndsTheFetchInTime) {
  X11ClipboardOptions options;
  options.fetch_timeout = 300ms;
  SystemClipboard& clipboard = open(options);
  Display* silent = XOpenDisplay(server_->name().c_str());
  ASSERT_NE(silent, nullptr);
  const Window window = XCreateSimpleWindow(silent, DefaultRootWindow(silent), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(silent, XInternAtom(silent, "CLIPBOARD", False), window, CurrentTime);
  XSync(silent, False);
  const auto start = std::chrono::steady_clock::now();
  auto read = clipboard.get_image();
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().code, ErrorCode::timeout);
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 1500ms);
  XCloseDisplay(silent);
}

TEST_F(X11ClipboardTest, ClearAndAnotherOwnerWithdrawOurImage) {
  SystemClipboard& clipboard = open();
  const TestImage image = exchange_images()[0];
  ASSERT_TRUE(clipboard.set_image(image.width, image.height, image.rgba).ok());
  ASSERT_TRUE(clipboard.clear().ok());
  EXPECT_FALSE(xclip_out("image/png"));
  EXPECT_EQ(clipboard.get_image().error().code, ErrorCode::not_found);

  ASSERT_TRUE(clipboard.set_image(image.width, image.height, image.rgba).ok());
  xclip_offers({'h', 'i'}, "UTF8_STRING");
  // Ours is gone: the clipboard now holds text, not our old image.
  EXPECT_EQ(clipboard.get_image().error().code, ErrorCode::not_found);
}

}  // namespace
}  // namespace tamsel::platform
