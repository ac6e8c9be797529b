#include "app/frame_presenter.h"

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

using gpu::CompositeAlphaMode;
using gpu::PresentMode;
using gpu::TextureFormat;
using Kind = gpu::SurfaceReplaceError::Kind;

struct ModesCase {
  const char* name;
  std::vector<TextureFormat> formats;
  std::vector<PresentMode> present;
  std::vector<CompositeAlphaMode> alpha;
  std::optional<SurfaceModes> chosen;
  Kind error = Kind::create_surface;
};

// The stored configuration against a new surface: keep what is offered, else
// vertical sync, else the first mode; refuse a lost format or empty lists.
TEST(SurfaceModes, StoredModesWithFallbacks) {
  const auto fmt = TextureFormat::bgra8_unorm_srgb;
  const ModesCase cases[] = {
      {"all kept", {fmt}, {PresentMode::mailbox, PresentMode::fifo}, {CompositeAlphaMode::opaque},
       SurfaceModes{PresentMode::mailbox, CompositeAlphaMode::opaque}},
      {"present mode falls back to vertical sync", {fmt}, {PresentMode::immediate, PresentMode::fifo},
       {CompositeAlphaMode::opaque}, SurfaceModes{PresentMode::fifo, CompositeAlphaMode::opaque}},
      {"then to the first mode", {fmt}, {PresentMode::immediate}, {CompositeAlphaMode::inherit},
       SurfaceModes{PresentMode::immediate, CompositeAlphaMode::inherit}},
      {"format lost", {TextureFormat::rgba8_unorm}, {PresentMode::fifo}, {CompositeAlphaMode::opaque},
       std::nullopt, Kind::unsupported_format},
      {"no present mode", {fmt}, {}, {CompositeAlphaMode::opaque}, std::nullopt, Kind::no_present_mode},
      {"no alpha mode", {fmt}, {PresentMode::fifo}, {}, std::nullopt, Kind::no_alpha_mode},
  };
  gpu::SurfaceConfiguration stored;
  stored.format = fmt;
  stored.present_mode = PresentMode::mailbox;
  stored.alpha_mode = CompositeAlphaMode::opaque;
  for (const ModesCase& c : cases) {
    SCOPED_TRACE(c.name);
    gpu::SurfaceCapabilities caps{c.formats, c.present, c.alpha, gpu::TextureUsage::render_attachment};
    const auto chosen = choose_surface_modes(caps, stored);
    if (c.chosen) {
      ASSERT_TRUE(std::holds_alternative<SurfaceModes>(chosen));
      EXPECT_EQ(std::get<SurfaceModes>(chosen), *c.chosen);
    } else {
      ASSERT_TRUE(std::holds_alternative<gpu::SurfaceReplaceError>(chosen));
      EXPECT_EQ(std::get<gpu::SurfaceReplaceError>(chosen).kind, c.error);
    }
  }
}

// Each acquisition outcome, what it leads to and the frame's code.
TEST(SurfaceAcquisition, OutcomeDecidesActionAndCode) {
  using S = gpu::SurfaceTexture::Status;
  const struct {
    S status;
    bool failure_pending;
    AcquireAction action;
    FrameCode code;
  } cases[] = {
      {S::success, false, AcquireAction::draw, FrameCode::presented},
      {S::suboptimal, false, AcquireAction::draw_then_reconfigure, FrameCode::presented},
      {S::timeout, false, AcquireAction::skip, FrameCode::acquire_timed_out},
      {S::outdated, false, AcquireAction::reconfigure, FrameCode::surface_reconfigured},
      {S::lost, false, AcquireAction::recreate, FrameCode::surface_reconfigured},
      {S::lost, true, AcquireAction::wait_for_recovery, FrameCode::surface_reconfigured},
      {S::error, false, AcquireAction::report_validation, FrameCode::graphics_failure},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(acquisition_action(c.status, c.failure_pending), c.action) << int(c.status);
    EXPECT_EQ(acquisition_code(c.action), c.code) << int(c.status);
  }
}

}  // namespace
}  // namespace tamsel::app
