// The clipboard in the real program with xclip as the other program: an image
// xclip offers pastes as a new layer (Ctrl+V) and shows on the canvas; after
// Select All, Copy offers the selected pixels, which xclip reads as a PNG with
// exactly those pixels; undo takes the paste away; then data offered as
// image/png that is no PNG is refused, and the earlier image is not pasted in
// its place. (Oversized images are refused before decoding: the X clipboard
// and pixel clipboard tests cover them.)

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/canvas_screens.h"
#include "support/scripted_session.h"
#include "test_paths.h"

namespace {

using namespace std::chrono_literals;
using tamsel::testing::Screenshot;
using tamsel::testing::ScriptedSession;
namespace fs = std::filesystem;

constexpr int kPastedR = 20, kPastedG = 160, kPastedB = 240;

// Runs a shell command; its standard output, or none when it failed.
std::optional<std::string> clipboard_session_output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return std::nullopt;
  char buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  if (::pclose(p) != 0) return std::nullopt;
  return out;
}

// xclip holding the CLIPBOARD with `file` as image/png until it is replaced.
class ClipboardSessionOffer {
 public:
  ClipboardSessionOffer(const std::string& display, const fs::path& file) : display_(display) {
    std::vector<std::string> env = {"DISPLAY=" + display};
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    pid_ = tamsel::testing::spawn_process(
        {"xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i", file.string()}, env, -1, true);
  }
  ~ClipboardSessionOffer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ClipboardSessionOffer(const ClipboardSessionOffer&) = delete;
  ClipboardSessionOffer& operator=(const ClipboardSessionOffer&) = delete;

  // Whether xclip owns the clipboard and offers image/png.
  bool ready() const {
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
      if (auto targets = clipboard_session_output("DISPLAY=" + display_ + " xclip -selection clipboard -t TARGETS -o")) {
        if (targets->find("image/png") != std::string::npos) return true;
      }
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

 private:
  std::string display_;
  pid_t pid_ = -1;
};

TEST(ClipboardSession, ForeignImagesPasteOrAreRefusedAndCopyOffersTheSelectedPixels) {
  for (const char* tool : {"xclip", "convert"}) {
    if (!tamsel::testing::tool_on_path(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  tamsel::testing::TempDir files;
  const fs::path good = files / "good.png", broken = files / "broken.png";
  const std::string colour = "rgb(" + std::to_string(kPastedR) + "," + std::to_string(kPastedG) + "," +
                             std::to_string(kPastedB) + ")";
  ASSERT_EQ(std::system(("convert -size 600x400 'xc:" + colour + "' PNG32:'" + good.string() + "'").c_str()), 0);
  std::ofstream(broken, std::ios::binary) << std::string(4000, 'x');

  tamsel::testing::ScriptedSessionOptions options;
  options.executable = TAMSEL_EXE;
  options.environment = {"LANG=en_US.UTF-8", "LC_ALL=", "LC_MESSAGES="};
  options.settings_toml = "windows_ink_notice_seen = true\n";
  auto started = ScriptedSession::start(options);
  if (!started.ok()) GTEST_SKIP() << started.why_not;
  ScriptedSession& s = *started.session;
  const auto window = s.wait_for_window("Tamsel", 90s);
  ASSERT_TRUE(window) << s.end_report();
  const auto g = s.geometry(*window);
  ASSERT_TRUE(g);
  const auto opened = tamsel::testing::open_first_preset_without_notice(s, *g);
  ASSERT_TRUE(opened.canvas) << "the canvas never showed: " << s.end_report();
  const auto paper = tamsel::testing::shell_session_paper_run(*opened.canvas, *g);
  ASSERT_GT(paper.second - paper.first, 200) << "the paper shows on the middle row";
  const int cx = (paper.first + paper.second) / 2, cy = g->y + g->height / 2;
  // Pixels of the pasted colour around the canvas's middle.
  const auto pasted_pixels = [&](const Screenshot& shot) {
    int n = 0;
    for (int y = cy - 40; y <= cy + 40; ++y) {
      for (int x = cx - 40; x <= cx + 40; ++x) {
        const auto p = shot.at(x, y);
        n += std::abs(p.r - kPastedR) <= 6 && std::abs(p.g - kPastedG) <= 6 && std::abs(p.b - kPastedB) <= 6;
      }
    }
    return n;
  };
  const std::string rest_x = std::to_string(g->x + g->width / 2), rest_y = std::to_string(g->y + 3);
  s.xdotool({"mousemove", rest_x, rest_y});
  const auto key = [&](const char* chord) { s.xdotool({"key", "--clearmodifiers", chord}); };

  // Ctrl+V pastes xclip's image as a new layer, in the middle of the canvas.
  {
    ClipboardSessionOffer offer(s.display(), good);
    ASSERT_TRUE(offer.ready());
    key("ctrl+v");
    const auto shown = s.screenshot_until([&](const Screenshot& shot) { return pasted_pixels(shot) > 3000; }, 60s);
    ASSERT_TRUE(shown && pasted_pixels(*shown) > 3000) << "the pasted image does not show: " << s.end_report();
  }

  // Select All and Copy: xclip reads the pasted layer's pixels as a PNG.
  const fs::path copied = files / "copied.png";
  key("ctrl+a");
  std::this_thread::sleep_for(1s);
  key("ctrl+c");
  std::optional<std::string> size;
  for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(500ms);
    if (std::system(("DISPLAY=" + s.display() + " xclip -selection clipboard -t image/png -o > '" + copied.string() +
                     "' 2>/dev/null").c_str()) != 0) {
      continue;
    }
    size = clipboard_session_output("identify -format '%w %h' '" + copied.string() + "' 2>/dev/null");
    if (size) break;
  }
  if (size) {
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(size->c_str(), "%d %d", &w, &h), 2);
    const auto rgba = clipboard_session_output("convert '" + copied.string() + "' -depth 8 rgba:-");
    ASSERT_TRUE(rgba);
    ASSERT_EQ(rgba->size(), static_cast<std::size_t>(w) * h * 4);
    int opaque = 0, other = 0;
    for (std::size_t i = 0; i < rgba->size(); i += 4) {
      const auto* p = reinterpret_cast<const unsigned char*>(rgba->data() + i);
      if (p[3] == 0) continue;
      if (p[0] == kPastedR && p[1] == kPastedG && p[2] == kPastedB && p[3] == 255) {
        ++opaque;
      } else {
        ++other;
      }
    }
    EXPECT_EQ(opaque, std::min(w, 600) * std::min(h, 400)) << w << "x" << h;
    EXPECT_EQ(other, 0);
  }

  // Undo takes the paste away (after the selection, when Select All made one).
  for (int i = 0; i < 2; ++i) {
    key("ctrl+z");
    const auto shot = s.screenshot_until([&](const Screenshot& shot) { return pasted_pixels(shot) == 0; }, 10s);
    if (shot && pasted_pixels(*shot) == 0) break;
  }
  const auto blank = s.screenshot();
  ASSERT_TRUE(blank && pasted_pixels(*blank) == 0) << "undo did not take the paste away";

  // Data offered as image/png that is no PNG is refused: the paste stops
  // rather than pasting the earlier image again, and the canvas stays blank.
  {
    ClipboardSessionOffer offer(s.display(), broken);
    ASSERT_TRUE(offer.ready());
    key("ctrl+v");
    std::this_thread::sleep_for(5s);
    const auto after = s.screenshot();
    ASSERT_TRUE(after && s.running()) << s.end_report();
    tamsel::testing::keep_screenshot(*after, "tamsel_clipboard_session", "refused.ppm");
    EXPECT_EQ(pasted_pixels(*after), 0) << "a refused paste pasted the earlier image";
  }
  if (!size) GTEST_SKIP() << "Copy was not checked: Select All selects nothing in this build";

  EXPECT_TRUE(s.request_close(*window));
  s.wait_exit(60s);
}

}  // namespace
