#include "app/interface_scale.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/app_state.h"

namespace tamsel::app {
namespace {

TEST(InterfaceScaleTest, StepsWithinTheRangeAndResets) {
  const struct {
    std::optional<float> stored;
    std::uint32_t mode;
    float step;
    float want;
  } cases[] = {
      {1.95f, 1, 0.1f, 2.0f},  {0.65f, 1, -0.1f, 0.6f}, {5.0f, 1, -0.1f, 1.9f},
      {std::nanf(""), 1, 0.1f, 1.1f}, {std::nullopt, 1, 0.1f, 1.1f}, {1.7f, 0, 0.1f, 1.0f},
      {0.2f, 7, 0.0f, 1.0f},
  };
  for (const auto& c : cases) {
    AppState app;
    int saves = 0;
    app.settings.applied = true;
    app.services.save_settings_or_notify = [&](AppState&) { ++saves; };
    app.settings.settings.ui_scale = c.stored;
    adjust_ui_scale(app, c.mode, c.step);
    EXPECT_NEAR(app.shell.ui_scale, c.want, 1e-6);
    ASSERT_TRUE(app.settings.settings.ui_scale);
    EXPECT_NEAR(*app.settings.settings.ui_scale, c.want, 1e-6);
    EXPECT_EQ(saves, 1);
  }
}

}  // namespace
}  // namespace tamsel::app
