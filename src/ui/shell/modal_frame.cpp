#include "ui/shell/modal_frame.h"

#include <algorithm>

namespace tamsel::ui::shell {

namespace {

// Where a body's close request waits until its frame reads it.
constexpr Id kModalCloseRequestId = Id::from_name("tamsel.modal.close_request");

}  // namespace

float dialog_min_width(float nominal_width, float screen_width) {
  const float room = screen_width - 32.0f;
  // NaN widths count as no room at all.
  if (!(room > 0.0f)) return 0.0f;
  if (!(nominal_width > 0.0f)) return 0.0f;
  return std::min(nominal_width, room);
}

bool show_backdrop(Context& ctx, Id id, std::uint8_t alpha) {
  bool clicked = false;
  const Rect screen = ctx.input().screen_rect();
  ctx.area(id, screen.min, Order::foreground, [&](Ui& ui) {
    const Response r = ui.allocate_rect(screen, Sense::click_and_drag());
    ui.painter().with_clip_rect(screen).rect_filled(screen, CornerRadius{},
                                                    Color32::from_rgba_unmultiplied(0, 0, 0, alpha));
    clicked = r.clicked();
  });
  return clicked;
}

WindowOptions fixed_centred_window_options() {
  WindowOptions options;
  options.resizable = false;
  options.collapsible = false;
  options.auto_size = true;
  options.anchor = Align2::center_center();
  options.pivot = Align2::center_center();
  options.movable = false;
  options.foreground = true;
  return options;
}

bool show_modal_frame(Context& ctx, const ModalFrame& frame, const std::function<void(Ui&)>& body) {
  const bool backdrop_clicked = show_backdrop(ctx, frame.id.with("backdrop"), kModalBackdropAlpha);
  const float min_width = dialog_min_width(frame.nominal_width, ctx.input().screen_rect().width());
  ctx.memory().insert(kModalCloseRequestId, false);
  WindowOptions options = fixed_centred_window_options();
  options.title_bar = false;
  ctx.window(frame.id, "", options, [&](Ui& ui) {
    ui.set_min_width(min_width);
    body(ui);
  });
  const bool* asked = ctx.memory().get<bool>(kModalCloseRequestId);
  const bool close_requested = asked && *asked;
  ctx.memory().remove(kModalCloseRequestId);
  bool escape = false;
  if (frame.topmost && !ctx.any_popup_open()) escape = consume_escape(ctx);
  return backdrop_clicked || close_requested || escape;
}

void request_dialog_close(Ui& ui) { ui.memory().insert(kModalCloseRequestId, true); }

Id tool_window_id(const ToolWindowSettings& settings) {
  return settings.own_id ? *settings.own_id : Id::from_name("tamsel.tool_window").with(settings.title);
}

bool show_tool_window(Context& ctx, const ToolWindowSettings& settings, bool* open,
                      const std::function<void(Ui&)>& body) {
  const Rect screen = ctx.input().screen_rect();
  WindowOptions options;
  options.resizable = settings.resizable;
  options.collapsible = false;
  options.auto_size = !settings.resizable;
  options.open = open;
  options.foreground = settings.foreground;
  options.default_width = settings.default_width;
  options.max_width = settings.max_width;
  switch (settings.placement) {
    case ToolWindowPlacement::top_centre_default:
      options.default_pos = Pos2{screen.center().x, screen.min.y + 48.0f};
      options.pivot = {Align::center, Align::min};
      break;
    case ToolWindowPlacement::anchored_top_centre:
      options.anchor = Align2{Align::center, Align::min};
      options.anchor_offset = {0.0f, 80.0f};
      options.pivot = {Align::center, Align::min};
      break;
    case ToolWindowPlacement::anchored_centre:
      options.anchor = Align2::center_center();
      options.pivot = Align2::center_center();
      break;
  }
  bool ran = false;
  ctx.window(tool_window_id(settings), settings.title, options, [&](Ui& ui) {
    ran = true;
    body(ui);
  });
  return ran;
}

bool consume_escape(Context& ctx) { return ctx.input().consume_key(Modifiers{}, Key::escape); }

}  // namespace tamsel::ui::shell
