// The running application under a real X display: a pointer drag made with
// xdotool over the canvas reaches the canvas tools as mouse samples in order
// (press, moves, release, at full pressure), a drag over the top bar goes to
// the GUI instead, and files dropped on the window become one open request
// of the dropped kind. Needs a display, xdotool and a Vulkan device.

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <any>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app_handler.h"
#include "app/gui_pass.h"
#include "app/program_services.h"
#include "gpu/gpu_test_support.h"
#include "support/private_display.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;
using platform::PointerPhase;

// The program's services, with the canvas tools and the open flow recorded.
class RecordingProgramServices final : public ProgramServices {
 public:
  void dispatch_tool_press(AppState&, bool pen, const platform::CanvasPointerSample& s) override {
    std::lock_guard lock(mutex);
    presses.push_back(s);
    pen_presses += pen;
  }
  void run_open_request(AppState&, const OpenRequest& r) override {
    std::lock_guard lock(mutex);
    opens.push_back(r);
  }
  template <class F>
  auto read(F f) {
    std::lock_guard lock(mutex);
    return f();
  }

  std::mutex mutex;
  std::vector<platform::CanvasPointerSample> presses;
  int pen_presses = 0;
  std::vector<OpenRequest> opens;
};

// Ends the driven loop.
struct EndDrive {};

// Runs the application handler in the real loop and tells the driving thread
// where the window is once the first frame has run.
class DrivenHandler final : public platform::ApplicationHandler {
 public:
  explicit DrivenHandler(AppHandler& app) : app_(app) {}
  void resumed(platform::EventLoop& loop) override { app_.resumed(loop); }
  void window_event(platform::EventLoop& loop, const platform::WindowEvent& e) override { app_.window_event(loop, e); }
  void user_event(platform::EventLoop& loop, std::any e) override {
    if (std::any_cast<EndDrive>(&e)) return loop.exit(0);
    app_.user_event(loop, std::move(e));
  }
  void new_events(platform::EventLoop& loop) override { app_.new_events(loop); }
  void about_to_wait(platform::EventLoop& loop) override {
    app_.about_to_wait(loop);
    // Ready once the GUI has laid out its top bar.
    const double scale = app_.window() ? app_.window().scale_factor() : 1.0;
    if (!ready && app_.state() && app_.state()->gui && app_.state()->gui->is_screen_point_over_ui(300 * scale, 12 * scale)) {
      int x = 0, y = 0;
      SDL_GetWindowPosition(app_.window().native(), &x, &y);
      window_x = x;
      window_y = y;
      ready = true;
    }
  }
  // The window's place on the screen, once the first frame has run.
  std::atomic<int> window_x{0}, window_y{0};
  std::atomic<bool> ready{false};

 private:
  AppHandler& app_;
};

// Waits until `done` holds or the time runs out.
bool wait_for_drag_step(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

int run_drag_xdotool(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()); }

TEST(PointerDrag, XPointerDragReachesTheCanvasInOrderAndDroppedFilesOpen) {
  if (!tamsel::testing::tool_on_path("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  // A display of its own: no other test's window lies over the pointer's path.
  const auto display = tamsel::testing::PrivateDisplay::start(1600, 1000);
  if (!display) GTEST_SKIP() << "Xvfb did not start";
  tamsel::testing::ScopedEnv display_env("DISPLAY", display->name());
  auto loop = platform::EventLoop::create();
  if (!loop.ok()) GTEST_SKIP() << "no display: " << loop.error().message;
  tamsel::testing::TempDir home;
  tamsel::testing::ScopedEnv config("XDG_CONFIG_HOME", (home / "config").string());
  tamsel::testing::ScopedEnv data("XDG_DATA_HOME", (home / "data").string());
  tamsel::testing::ScopedEnv cache("XDG_CACHE_HOME", (home / "cache").string());
  const std::filesystem::path dropped = home / "dropped.tamsel";
  std::ofstream(dropped) << "x";

  auto services = std::make_shared<RecordingProgramServices>();
  AppHandlerOptions options;
  options.services = services;
  // The home screen would cover the canvas: the program starts on the document.
  settings::Settings settings;
  settings.show_home_on_startup = false;
  settings.windows_ink_notice_seen = true;  // nor does the first start's pen-input notice
  AppHandler app(std::move(settings), InstanceGuard{}, options);
  DrivenHandler driven(app);
  platform::EventProxy proxy = (*loop)->create_proxy();

  // Window coordinates (points; the test display is not scaled). The canvas
  // lies below the 26-point top bar.
  const std::vector<int> canvas_xs = {400, 410, 425, 445, 470, 500};
  std::string failure;
  std::thread driver([&] {
    const auto fail = [&](std::string why) {
      failure = std::move(why);
      proxy.send(std::any(EndDrive{}));
    };
    if (!wait_for_drag_step([&] { return driven.ready.load(); }, 300s)) return fail("the first frame never ran");
    const auto at = [&](int x, int y) {
      return " mousemove " + std::to_string(driven.window_x + x) + " " + std::to_string(driven.window_y + y);
    };
    // A drag over the top bar: the GUI takes it.
    run_drag_xdotool(at(300, 12) + " mousedown 1" + at(320, 12) + " mouseup 1");
    // A drag over the canvas.
    run_drag_xdotool(at(canvas_xs.front(), 300) + " mousedown 1");
    for (std::size_t i = 1; i < canvas_xs.size(); ++i) run_drag_xdotool(at(canvas_xs[i], 300));
    run_drag_xdotool("mouseup 1");
    const auto released = [&] {
      return services->read([&] { return !services->presses.empty() && services->presses.back().phase == PointerPhase::release; });
    };
    if (!wait_for_drag_step(released, 60s)) return fail("the release never reached the canvas");

    // A drop of a folder and a file.
    const Uint32 window_id = app.window().id();
    const auto push = [&](Uint32 type, const char* file) {
      SDL_Event e{};
      e.type = type;
      e.drop.windowID = window_id;
      e.drop.file = file ? SDL_strdup(file) : nullptr;
      SDL_PushEvent(&e);
    };
    push(SDL_DROPBEGIN, nullptr);
    push(SDL_DROPFILE, home.path().c_str());
    push(SDL_DROPFILE, dropped.c_str());
    push(SDL_DROPCOMPLETE, nullptr);
    if (!wait_for_drag_step([&] { return services->read([&] { return !services->opens.empty(); }); }, 60s)) {
      return fail("the drop never became an open request");
    }
    proxy.send(std::any(EndDrive{}));
  });
  EXPECT_EQ((*loop)->run(driven), 0);
  driver.join();
  gpu::testing::pin_vulkan_driver_libraries();
  ASSERT_TRUE(failure.empty()) << failure;

  const auto presses = services->presses;
  ASSERT_EQ(presses.size(), canvas_xs.size() + 1) << "press, one sample per move, release; nothing from the top bar";
  EXPECT_EQ(services->pen_presses, 0);
  const double scale = app.window().scale_factor();
  for (std::size_t i = 0; i < presses.size(); ++i) {
    const auto& p = presses[i];
    const std::size_t at = std::min(i, canvas_xs.size() - 1);
    EXPECT_EQ(p.phase, i == 0 ? PointerPhase::press : i + 1 == presses.size() ? PointerPhase::release : PointerPhase::move)
        << i;
    EXPECT_DOUBLE_EQ(p.x, canvas_xs[at] * scale) << i;
    EXPECT_DOUBLE_EQ(p.y, 300 * scale) << i;
    if (p.phase != PointerPhase::release) {
      EXPECT_FLOAT_EQ(p.pressure, 1.0f) << i;
    }
  }
  ASSERT_EQ(services->opens.size(), 1u);
  EXPECT_EQ(services->opens[0], (OpenRequest{OpenRequest::Kind::dropped, {dropped}}));
}

}  // namespace
}  // namespace tamsel::app
