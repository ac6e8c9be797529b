#pragma once
// The UI benchmarks' toolkit context: the program's fonts and dark theme,
// built once per process, and the input of one frame on a screen of a size.

#include "ui/context.h"
#include "ui/fonts.h"
#include "ui/widgets/theme.h"

namespace tamsel::bench {

inline ui::Context& themed_ui_context() {
  static ui::Context* ctx = [] {
    auto* c = new ui::Context();
    c->set_fonts(ui::install_ui_fonts());
    ui::apply_theme_palette_to_style(ui::default_theme_palette(), *c);
    return c;
  }();
  return *ctx;
}

inline ui::RawInput screen_frame_input(ui::Vec2 screen, ui::Pos2 pointer, double time) {
  ui::RawInput raw;
  raw.screen_size = screen;
  raw.time = time;
  raw.events.push_back(ui::PointerMoved{pointer});
  return raw;
}

}  // namespace tamsel::bench
