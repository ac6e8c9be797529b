#include "gpu/graphics_errors.h"

#include <gtest/gtest.h>

#include "gpu_test_support.h"

namespace tamsel::gpu {
namespace {

struct CountingWindow : RedrawTarget {
  int redraws = 0;
  void request_redraw() override { ++redraws; }
};

struct Recorder {
  std::shared_ptr<GraphicsErrorState> state = std::make_shared<GraphicsErrorState>();
  std::shared_ptr<CountingWindow> window = std::make_shared<CountingWindow>();
  GraphicsErrorReporter reporter{state, window};
};

TEST(GraphicsErrors, FirstFailureOfEachSlotWinsAndOnlyItAsksForARedraw) {
  Recorder r;
  record_graphics_error(r.reporter, {"first", GraphicsFailureKind::validation});
  record_graphics_error(r.reporter, {"second", GraphicsFailureKind::validation});
  EXPECT_EQ(r.window->redraws, 1);
  record_graphics_error(r.reporter, {"lost", GraphicsFailureKind::device_loss});
  EXPECT_EQ(r.window->redraws, 2);
  EXPECT_EQ(r.state->validation->detail, "first");
  EXPECT_EQ(r.state->general->detail, "lost");
  // The general slot is taken first; the validation slot waits.
  EXPECT_EQ(r.state->take_pending()->detail, "lost");
  EXPECT_EQ(r.state->take_pending()->detail, "first");
  EXPECT_EQ(r.state->take_pending(), std::nullopt);
  // A closed window gets no request and recording still works.
  r.window.reset();
  record_graphics_error(r.reporter, {"late", GraphicsFailureKind::memory_exhaustion});
  EXPECT_EQ(r.state->general->detail, "late");
  EXPECT_STREQ(graphics_failure_kind_name(GraphicsFailureKind::color_contract), "presentation color contract failure");
}

TEST(GraphicsErrors, SurfaceReplacementFailuresBecomeTheirDetails) {
  using K = SurfaceReplaceError::Kind;
  struct Case {
    const char* label;
    SurfaceReplaceError error;
    std::string detail;
    GraphicsFailureKind kind;
  };
  const Case cases[] = {
      {"main", {K::unsupported_format, "", TextureFormat::bgra8_unorm_srgb},
       "main surface recreation failed: replacement surface does not support active format Bgra8UnormSrgb",
       GraphicsFailureKind::validation},
      {"reference", {K::no_alpha_mode, "", TextureFormat::undefined},
       "reference surface recreation failed: replacement surface exposes no alpha mode", GraphicsFailureKind::validation},
      {"main", {K::no_present_mode, "", TextureFormat::undefined},
       "main surface recreation failed: replacement surface exposes no present mode", GraphicsFailureKind::validation},
      {"main", {K::color_contract, "not sRGB\n", TextureFormat::undefined},
       "main surface color contract failed: not sRGB ", GraphicsFailureKind::color_contract},
  };
  for (const auto& c : cases) {
    Recorder r;
    EXPECT_TRUE(report_graphics_error(r.reporter, c.label, c.error));
    const auto taken = r.state->take_pending();
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->detail, c.detail);
    EXPECT_EQ(taken->kind, c.kind);
  }
  Recorder r;
  EXPECT_FALSE(report_graphics_error(r.reporter, "main", {K::create_surface, "gone", TextureFormat::undefined}));
  EXPECT_FALSE(r.state->general || r.state->validation);
  EXPECT_EQ(r.window->redraws, 0);
  report_graphics_error_message(r.reporter, "reference");
  EXPECT_EQ(r.state->validation->detail, "reference surface acquisition returned Validation");
}

// The device callbacks wired to a real device: an injected out-of-memory and
// loss arrive as the right kinds with their details.
class GraphicsErrorsDeviceTest : public testing::GpuTest {};

TEST_F(GraphicsErrorsDeviceTest, DeviceCallbacksRecordKindsAndDetails) {
  Recorder r;
  device_.set_uncaptured_error_callback(uncaptured_error_recorder(r.reporter));
  device_.set_device_lost_callback(device_lost_recorder(r.reporter));
  device_.inject_fault(InjectedFault::validation);
  device_.inject_fault(InjectedFault::out_of_memory);
  (void)device_.create_buffer({"b", 16, BufferUsage::copy_dst});
  EXPECT_EQ(r.state->take_pending(), (GraphicsFailure{"Out of Memory", GraphicsFailureKind::memory_exhaustion}));
  EXPECT_EQ(r.state->take_pending(), (GraphicsFailure{"injected validation error", GraphicsFailureKind::validation}));
  device_.inject_fault(InjectedFault::device_lost);
  EXPECT_EQ(r.state->take_pending(),
            (GraphicsFailure{"reason=Unknown injected device loss", GraphicsFailureKind::device_loss}));
  EXPECT_EQ(r.window->redraws, 3);
}

}  // namespace
}  // namespace tamsel::gpu
