#include "app/app_handler.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/graphics_setup.h"
#include "gpu/gpu_test_support.h"

namespace tamsel::app {
namespace {

std::vector<std::string> take_lines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  std::filesystem::remove(path);
  return lines;
}

// The first window brings up the renderer's state, and graphics failures
// injected into its device reach the user through the handler's entries: one
// controlled retry, then the stopped state with its dialog, retitled window
// and a dialog again on a close request. Needs a display and a Vulkan device.
TEST(AppHandlerGraphics, FirstWindowStateAndInjectedFailures) {
  auto loop = platform::EventLoop::create();
  if (!loop.ok()) GTEST_SKIP() << "no display: " << loop.error().message;
  const std::filesystem::path sink =
      std::filesystem::temp_directory_path() / ("tamsel-handler-sink-" + std::to_string(::getpid()));
  std::filesystem::remove(sink);
  ::setenv("TAMSEL_MESSAGE_SINK", sink.c_str(), 1);
  {
    AppHandler handler(settings::Settings{}, InstanceGuard{});
    handler.resumed(**loop);
    handler.finish_startup_now(**loop);
    gpu::testing::pin_vulkan_driver_libraries();
    ASSERT_TRUE(handler.state());
    const AppState& state = *handler.state();
    ASSERT_TRUE(state.gpu && state.canvas.resources && state.canvas.tile_store.device);
    EXPECT_EQ(state.canvas.resources->canvas.size().width, 2048u);
    EXPECT_EQ(state.canvas.resources->canvas_mip_groups.size(), 4u);
    EXPECT_EQ(state.canvas.tile_store.device->stats().live_pages, 0u);
    EXPECT_FLOAT_EQ(state.canvas.placement.area_x, 56.0f * static_cast<float>(window_metrics(handler.window()).scale));
    EXPECT_TRUE(take_lines(sink).empty()) << "start-up drew a graphics failure";

    gpu::Device device = state.gpu->device;
    device.inject_fault(gpu::InjectedFault::validation);
    handler.about_to_wait(**loop);
    EXPECT_EQ(take_lines(sink),
              std::vector<std::string>{std::string(render::kGraphicsRecoveryTitle) + "\t" +
                                       std::string(render::kGraphicsRecoveryText)});
    EXPECT_FALSE(handler.graphics_failures().graphics_stopped());

    device.inject_fault(gpu::InjectedFault::device_lost);
    const std::uint32_t id = handler.window().id();
    handler.window_event(**loop, {id, platform::WindowEventKind::redraw_requested});
    ASSERT_TRUE(handler.graphics_failures().graphics_stopped());
    EXPECT_EQ(handler.graphics_failures().graphics_stopped()->kind, gpu::GraphicsFailureKind::device_loss);
    auto dialog = take_lines(sink);
    ASSERT_EQ(dialog.size(), 1u);
    EXPECT_TRUE(dialog[0].starts_with("Tamsel graphics stopped\tTamsel stopped drawing after graphics device loss."))
        << dialog[0];
    EXPECT_EQ(std::string(SDL_GetWindowTitle(handler.window().native())), render::kGraphicsStoppedWindowTitle);

    // Stopped: a close request shows the dialog again, other entries nothing.
    handler.window_event(**loop, {id, platform::WindowEventKind::close_requested});
    EXPECT_EQ(take_lines(sink).size(), 1u);
    handler.window_event(**loop, {id, platform::WindowEventKind::redraw_requested});
    handler.new_events(**loop);
    handler.about_to_wait(**loop);
    EXPECT_TRUE(take_lines(sink).empty());
  }
  ::unsetenv("TAMSEL_MESSAGE_SINK");
}

}  // namespace
}  // namespace tamsel::app
