#include "app/interface_scale.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "platform/event_loop.h"

namespace tamsel::app {

void adjust_ui_scale(AppState& app, std::uint32_t mode, float step) {
  std::optional<float>& stored = app.settings.settings.ui_scale;
  const float current =
      stored && std::isfinite(*stored) ? std::clamp(*stored, kMinInterfaceScale, kMaxInterfaceScale) : 1.0f;
  float wanted = 1.0f;
  if (mode == 1) {
    const float stepped = current + step;
    wanted = std::isfinite(stepped) ? std::clamp(stepped, kMinInterfaceScale, kMaxInterfaceScale) : current;
  }
  stored = wanted;
  app.shell.ui_scale = wanted;
  save_settings_now(app);
  app.frame.redraw_requested = true;
}

void toggle_fullscreen(platform::Window& window) { window.set_fullscreen(!window.fullscreen()); }

}  // namespace tamsel::app
