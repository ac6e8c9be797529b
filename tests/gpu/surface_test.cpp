#include <vulkan/vulkan.h>

#include <SDL.h>
#include <SDL_vulkan.h>

#include <cstdlib>

#include "gpu/graphics_context.h"
#include "gpu/surface.h"
#include "gpu_test_support.h"

namespace tamsel::gpu {
namespace {

using testing::kTestPollTimeout;

// A window under X (Xvfb in CI) with a Vulkan surface configured on the test
// device.
class SurfaceTest : public testing::GpuTest {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("surface", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 48,
                               SDL_WINDOW_VULKAN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    GpuTest::SetUp();
    if (HasFatalFailure()) return;
    auto surface = Surface::create(instance_, [this](void* instance) -> Result<std::uint64_t> {
      VkSurfaceKHR s = VK_NULL_HANDLE;
      if (!SDL_Vulkan_CreateSurface(window_, static_cast<VkInstance>(instance), &s)) {
        return make_error(ErrorCode::unsupported, SDL_GetError());
      }
      return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(s));
    });
    ASSERT_TRUE(surface.ok()) << surface.error().message;
    surface_ = *surface;
  }

  void TearDown() override {
    surface_ = Surface();
    if (window_ != nullptr) {
      GpuTest::TearDown();
      SDL_DestroyWindow(window_);
      SDL_Quit();
    }
  }

  std::vector<std::string> instance_extensions() override {
    unsigned count = 0;
    SDL_Vulkan_GetInstanceExtensions(window_, &count, nullptr);
    std::vector<const char*> names(count);
    SDL_Vulkan_GetInstanceExtensions(window_, &count, names.data());
    return {names.begin(), names.end()};
  }

  SDL_Window* window_ = nullptr;
  Surface surface_;
};

TEST_F(SurfaceTest, FramesAreClearedReadAndPresented) {
  ASSERT_TRUE(surface_.is_supported_by(adapter_));
  const SurfaceCapabilities caps = surface_.get_capabilities(adapter_);
  ASSERT_FALSE(caps.formats.empty());
  ASSERT_FALSE(caps.alpha_modes.empty());
  EXPECT_NE(std::find(caps.present_modes.begin(), caps.present_modes.end(), PresentMode::fifo),
            caps.present_modes.end());
  // The first sRGB format, as the device set-up chooses it.
  auto srgb = std::find_if(caps.formats.begin(), caps.formats.end(), is_srgb);
  ASSERT_NE(srgb, caps.formats.end());

  SurfaceConfiguration config;
  config.usage = TextureUsage::render_attachment | TextureUsage::copy_src;
  config.format = *srgb;
  config.width = 64;
  config.height = 48;
  config.present_mode = PresentMode::fifo;
  config.alpha_mode = caps.alpha_modes.front();
  surface_.configure(device_, config);

  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE(frame);
    SurfaceTexture current = surface_.get_current_texture();
    ASSERT_EQ(current.status, SurfaceTexture::Status::success);
    ASSERT_TRUE(current.texture.is_valid());
    EXPECT_EQ(current.texture.size().width, 64u);
    CommandEncoder encoder = device_.create_command_encoder("frame");
    encoder
        .begin_render_pass(
            {"frame", {{current.texture.create_view(), LoadOp::clear, StoreOp::store, {1.0, 0.0, 0.0, 1.0}}}})
        .end();
    queue_.submit({encoder.finish()});
    const auto pixel = read_texture(current.texture, 0, {1, 1, 1}, {10, 10, 0});
    ASSERT_EQ(pixel.size(), 4u);
    const bool bgra = *srgb == TextureFormat::bgra8_unorm_srgb;
    EXPECT_EQ(pixel[bgra ? 2 : 0], 255);
    EXPECT_EQ(pixel[1], 0);
    surface_.present();
  }

  // Configured again (as after a resize; the window system fixes the size, so
  // the present mode changes instead): the old swapchain goes, frames go on.
  if (std::find(caps.present_modes.begin(), caps.present_modes.end(), PresentMode::immediate) !=
      caps.present_modes.end()) {
    config.present_mode = PresentMode::immediate;
  }
  surface_.configure(device_, config);
  SurfaceTexture again = surface_.get_current_texture();
  ASSERT_EQ(again.status, SurfaceTexture::Status::success);
  EXPECT_EQ(again.texture.size().width, 64u);
  surface_.present();
  ASSERT_TRUE(device_.poll(PollType::wait, kTestPollTimeout).ok());
}

TEST_F(SurfaceTest, BadConfigurationsAndUnpairedPresentsAreRefused) {
  const SurfaceCapabilities caps = surface_.get_capabilities(adapter_);
  ASSERT_FALSE(caps.formats.empty());
  SurfaceConfiguration config;
  config.width = 64;
  config.height = 48;
  config.format = TextureFormat::rgba16_float;
  surface_.configure(device_, config);
  expect_one_error(ErrorType::validation, "is not offered");
  config.format = caps.formats.front();
  config.width = 0;
  surface_.configure(device_, config);
  expect_one_error(ErrorType::validation, "a side is zero");
  // The window system fixes the size to the window's.
  config.width = 640;
  config.height = 480;
  surface_.configure(device_, config);
  expect_one_error(ErrorType::validation, "outside the surface's range");
  config.width = 64;
  config.height = 48;
  surface_.configure(device_, config);
  EXPECT_TRUE(take_errors().empty());
  surface_.present();
  expect_one_error(ErrorType::validation, "no texture was acquired");
  ASSERT_EQ(surface_.get_current_texture().status, SurfaceTexture::Status::success);
  EXPECT_EQ(surface_.get_current_texture().status, SurfaceTexture::Status::error);
  expect_one_error(ErrorType::validation, "not presented");
  surface_.present();
}

// The whole first-window set-up against a real window: a configured surface
// that presents, with failures recorded into the shared state.
TEST_F(SurfaceTest, GraphicsContextComesUpForTheWindow) {
  auto state = std::make_shared<GraphicsErrorState>();
  GraphicsSetupOptions options;
  options.instance_extensions = instance_extensions();
  options.validation = true;
  options.width = 64;
  options.height = 48;
  options.reporter.state = state;
  options.create_surface = [this](void* instance) -> Result<std::uint64_t> {
    VkSurfaceKHR s = VK_NULL_HANDLE;
    if (!SDL_Vulkan_CreateSurface(window_, static_cast<VkInstance>(instance), &s)) {
      return make_error(ErrorCode::unsupported, SDL_GetError());
    }
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(s));
  };
  auto made = create_graphics_context(options);
  ASSERT_TRUE(std::holds_alternative<GpuContext>(made)) << std::get<GraphicsInitFailure>(made).detail;
  GpuContext& context = std::get<GpuContext>(made);
  EXPECT_TRUE(is_srgb(context.surface_config.format));
  EXPECT_EQ(context.surface_config.width, 64u);
  SurfaceTexture frame = context.surface.get_current_texture();
  ASSERT_EQ(frame.status, SurfaceTexture::Status::success);
  CommandEncoder encoder = context.device.create_command_encoder();
  encoder.begin_render_pass({"f", {{frame.texture.create_view(), LoadOp::clear, StoreOp::store, {0, 0, 0, 1}}}}).end();
  context.queue.submit({encoder.finish()});
  context.surface.present();
  EXPECT_TRUE(context.device.poll(PollType::wait, kTestPollTimeout).ok());
  EXPECT_EQ(state->take_pending(), std::nullopt);
  for (const auto& m : context.instance.take_unclaimed_messages()) ADD_FAILURE() << m;

  // A window system that cannot make the surface ends with the surface failure.
  options.create_surface = [](void*) -> Result<std::uint64_t> {
    return make_error(ErrorCode::unsupported, "no window");
  };
  auto failed = create_graphics_context(options);
  ASSERT_TRUE(std::holds_alternative<GraphicsInitFailure>(failed));
  EXPECT_EQ(std::get<GraphicsInitFailure>(failed).detail, "create_surface: no window");
  EXPECT_EQ(std::get<GraphicsInitFailure>(failed).guidance, surface_creation_failure("").guidance);
}

}  // namespace
}  // namespace tamsel::gpu
