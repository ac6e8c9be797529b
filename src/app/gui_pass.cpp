#include "app/gui_pass.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <variant>

#include "i18n/language.h"
#include "ui/fonts.h"
#include "ui/shell/modal_host.h"
#include "ui/shell/root_ui.h"
#include "ui/shell/root_ui_pass.h"
#include "ui/shell/shell_icons.h"
#include "ui/input.h"
#include "ui/window_input.h"
#include "ui/ui.h"
#include "ui/widgets/theme.h"

namespace tamsel::app {

namespace {

// Events kept for a pass that has not run yet (the window may be hidden
// for long); the oldest go first beyond this.
constexpr std::size_t kMaxPendingGuiEvents = 8192;

// A repaint delay from the toolkit; an unusable one waits for input.
std::optional<Duration> gui_repaint_delay(std::optional<double> seconds) {
  if (!seconds || !std::isfinite(*seconds)) return std::nullopt;
  const double s = std::clamp(*seconds, 0.0, 86'400.0);
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

// Adds one frame's texture changes to those not yet given to a renderer. A
// release drops an upload of the same texture still waiting, so a released
// texture is never made again.
void merge_texture_changes(ui::TexturesDelta& into, ui::TexturesDelta&& more) {
  for (ui::TextureId id : more.free) {
    std::erase_if(into.set, [id](const ui::TextureUpload& up) { return up.id == id; });
    into.free.push_back(id);
  }
  for (ui::TextureUpload& up : more.set) {
    std::erase_if(into.set, [&up](const ui::TextureUpload& old) { return old.id == up.id; });
    into.set.push_back(std::move(up));
  }
}

// The position a pointer event carries, if any.
std::optional<ui::Pos2> gui_event_position(const ui::InputEvent& e) {
  if (const auto* m = std::get_if<ui::PointerMoved>(&e)) return m->pos;
  if (const auto* b = std::get_if<ui::PointerButtonEvent>(&e)) return b->pos;
  return std::nullopt;
}

SDL_SystemCursor sdl_system_cursor(ui::CursorIcon icon) {
  switch (icon) {
    case ui::CursorIcon::text: return SDL_SYSTEM_CURSOR_IBEAM;
    case ui::CursorIcon::crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case ui::CursorIcon::pointing_hand: return SDL_SYSTEM_CURSOR_HAND;
    case ui::CursorIcon::grab:
    case ui::CursorIcon::grabbing:
    case ui::CursorIcon::move: return SDL_SYSTEM_CURSOR_SIZEALL;
    case ui::CursorIcon::resize_horizontal: return SDL_SYSTEM_CURSOR_SIZEWE;
    case ui::CursorIcon::resize_vertical: return SDL_SYSTEM_CURSOR_SIZENS;
    case ui::CursorIcon::resize_nwse: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case ui::CursorIcon::resize_nesw: return SDL_SYSTEM_CURSOR_SIZENESW;
    case ui::CursorIcon::not_allowed: return SDL_SYSTEM_CURSOR_NO;
    case ui::CursorIcon::arrow:
    case ui::CursorIcon::none: break;
  }
  return SDL_SYSTEM_CURSOR_ARROW;
}

bool is_paste_key(const ui::KeyEvent& k) {
  return k.pressed && ((k.key == ui::Key::v && k.modifiers.ctrl) || (k.key == ui::Key::insert && k.modifiers.shift));
}

}  // namespace

RootUi shell_root_ui(ui::shell::RootHooks hooks) {
  return [hooks = std::move(hooks)](ui::Context& ctx, const ui::UiPassInputs& inputs) {
    ui::shell::RootFrameContext frame = ui::shell::make_root_frame_context(inputs, ui::theme_palette(ctx));
    // A dialog that holds the window keeps every click from the panels under
    // it, from the frame it is first drawn in.
    if (inputs.shell) {
      frame.dialogs_hold_input =
          ui::shell::hosted_dialogs_hold_input(*inputs.shell, ui::shell::dialog_frame_values(inputs));
    }
    ui::shell::show_main_window_ui(ctx, frame, hooks);
    RootUiLayout layout;
    if (inputs.shell) {
      ui::shell::store_root_frame_results(frame, *inputs.shell);
      if (hooks.finish_pass) layout.repaint_now = hooks.finish_pass(ctx, frame, *inputs.shell);
    }
    layout.covered = std::move(frame.covered);
    layout.commands = std::move(frame.commands);
    layout.link_to_open = std::move(frame.link_to_open);
    if (frame.canvas_area.is_positive()) layout.canvas_area = frame.canvas_area;
    return layout;
  };
}

void open_link_in_browser(const std::string& address) {
  if (SDL_OpenURL(address.c_str()) != 0) {
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "could not open a link in the browser: %s", SDL_GetError());
  }
}

GuiPass::GuiPass(gpu::Device device, const Clock& clock, RootUi root, LinkOpener open_link)
    : device_(std::move(device)),
      clock_(&clock),
      start_(clock.now()),
      root_(std::move(root)),
      open_link_(std::move(open_link)) {
  reinstall_ui_fonts();
  set_palette(ui::default_theme_palette());
}

void GuiPass::reinstall_ui_fonts() {
  ctx_.set_fonts(ui::install_ui_fonts());
  ctx_.preload_glyphs(ui::shell::shell_icon_codepoints());
}

void GuiPass::set_palette(const ui::ThemePalette& palette) {
  if (palette_ && *palette_ == palette) return;
  palette_ = palette;
  ui::apply_theme_palette_to_style(palette, ctx_);
  const std::array<float, 3> c = ui::backdrop_clear_color(palette);
  backdrop_ = {c[0], c[1], c[2], 1.0};
}

GuiPass::~GuiPass() {
  for (SDL_Cursor* cursor : cursors_) {
    if (cursor) SDL_FreeCursor(cursor);
  }
}

void GuiPass::apply_cursor_icon(ui::CursorIcon icon) {
  if (applied_cursor_ == icon) return;
  // Without a video subsystem (headless runs) there is no cursor to set.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  applied_cursor_ = icon;
  if (icon == ui::CursorIcon::none) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_Cursor*& cursor = cursors_[static_cast<std::size_t>(icon)];
  if (!cursor) cursor = SDL_CreateSystemCursor(sdl_system_cursor(icon));
  if (cursor) SDL_SetCursor(cursor);
  SDL_ShowCursor(SDL_ENABLE);
}

ui::UiPassOutput GuiPass::run(const ui::UiPassInputs& inputs) {
  const float system_ppp =
      std::isfinite(inputs.pixels_per_point) && inputs.pixels_per_point > 0.0f ? inputs.pixels_per_point : 1.0f;
  // The interface scale multiplies the system's scale; a changed scale takes
  // effect in the pass that sees it.
  const float ppp = system_ppp * (inputs.shell ? ui::shell::clamp_interface_scale(inputs.shell->ui_scale) : 1.0f);
  pixels_per_point_ = ppp;
  ui::RawInput raw;
  raw.screen_size = {static_cast<float>(inputs.surface_width) / ppp, static_cast<float>(inputs.surface_height) / ppp};
  raw.pixels_per_point = ppp;
  raw.time = std::chrono::duration<double>(clock_->now() - start_).count();
  raw.modifiers = modifiers_;
  raw.events = std::exchange(pending_events_, {});
  if (inputs.pen_calibration_open) {
    // The calibration window alone answers: no keys, text or scrolling reach
    // the UI, and the first such pass lets go of any press or drag in progress.
    if (!calibration_latch_) {
      ctx_.reset_pointer_state();
      press_on_ui_ = false;
    }
    calibration_escape_ = ui::shell::filter_calibration_input(raw);
  } else {
    calibration_escape_ = false;
  }
  if (inputs.shell) inputs.shell->calibration_escape_pressed = calibration_escape_;
  calibration_latch_ = inputs.pen_calibration_open;
  std::optional<Duration> notice_repaint;
  if (inputs.shell) {
    const ui::shell::SizeDialogRequests size_requests{inputs.image_size_request, inputs.canvas_size_request,
                                                      inputs.canvas.canvas_width, inputs.canvas.canvas_height,
                                                      inputs.canvas_dpi};
    notice_repaint =
        ui::shell::prepare_shell_pass(*inputs.shell, inputs.shortcut_bindings, size_requests, clock_->now());
  }
  // The draw data of the previous pass goes with its frame.
  output_.reset();
  ui::FrameOutput out = ctx_.run(std::move(raw), [&](ui::Context& c) { layout_ = root_(c, inputs); });
  merge_texture_changes(pending_textures_, std::move(out.textures));
  if (!out.copied_text.empty()) SDL_SetClipboardText(out.copied_text.c_str());
  apply_cursor_icon(out.cursor_icon.value_or(ui::CursorIcon::arrow));
  // Addresses the UI asked to open: only secure web links reach the browser.
  for (const std::string& url : out.open_urls) {
    if (url.starts_with("https://") && open_link_) open_link_(url);
  }
  // A link the dialog host took from the shell state and let through.
  if (layout_.link_to_open && open_link_) open_link_(*layout_.link_to_open);
  wants_pointer_ = out.wants_pointer_input;
  wants_keyboard_ = out.wants_keyboard_input;

  ui::UiPassOutput result;
  result.canvas_rect = inputs.default_canvas_rect;
  result.commands = std::move(layout_.commands);
  layout_.commands.clear();
  if (layout_.canvas_area) {
    const ui::Rect& a = *layout_.canvas_area;
    result.canvas_rect = {a.min.x * ppp, a.min.y * ppp, a.width() * ppp, a.height() * ppp};
  }
  result.repaint_after = layout_.repaint_now ? std::optional<Duration>(Duration::zero())
                                            : gui_repaint_delay(out.repaint_after_seconds);
  // The canvas notice goes when its time is up, without other input.
  if (notice_repaint && (!result.repaint_after || *notice_repaint < *result.repaint_after)) {
    result.repaint_after = notice_repaint;
  }
  output_ = std::move(out);
  output_width_ = inputs.surface_width;
  output_height_ = inputs.surface_height;
  output_ppp_ = ppp;
  return result;
}

std::vector<gpu::CommandBuffer> GuiPass::paint(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                                               std::uint32_t width, std::uint32_t height) {
  if (!output_ || !device_.is_valid() || !target.is_valid()) return {};
  if (!renderer_ || renderer_format_ != target.format()) {
    // A new renderer starts from every live texture.
    renderer_.emplace(device_, target.format());
    renderer_format_ = target.format();
    pending_textures_ = {};
    renderer_->update_textures(ctx_.all_textures());
  } else {
    renderer_->update_textures(std::exchange(pending_textures_, {}));
  }
  renderer_->prepare(output_->draw);
  gpu::RenderPassEncoder pass =
      encoder.begin_render_pass({"gui", {{target, gpu::LoadOp::load, gpu::StoreOp::store, {}}}});
  renderer_->record(pass, width, height);
  pass.end();
  return {};
}

bool GuiPass::previous_output_valid(std::uint32_t width, std::uint32_t height, float pixels_per_point) const {
  return output_.has_value() && width == output_width_ && height == output_height_ && pixels_per_point == output_ppp_;
}

gpu::Color GuiPass::backdrop_color() const { return backdrop_; }

void GuiPass::release_gpu_resources() {
  renderer_.reset();
  pending_textures_ = {};
}

void GuiPass::use_device(gpu::Device device) {
  if (device.owner() == device_.owner()) return;
  device_ = std::move(device);
  release_gpu_resources();
}

bool GuiPass::over_ui_points(ui::Pos2 p) const {
  return std::any_of(layout_.covered.begin(), layout_.covered.end(), [p](const ui::Rect& r) { return r.contains(p); }) ||
         ctx_.is_layer_at(p, ui::shell::kCanvasOverlayAreaId);
}

bool GuiPass::is_screen_point_over_ui(double x, double y) const {
  const auto p = ui::Pos2{static_cast<float>(x / pixels_per_point_), static_cast<float>(y / pixels_per_point_)};
  return press_on_ui_ || over_ui_points(p) || wants_pointer_;
}

bool GuiPass::any_popup_open() const { return ctx_.any_modal_open(); }

GuiEventResponse GuiPass::window_event(const platform::WindowEvent& event) {
  if (event.kind == platform::WindowEventKind::modifiers_changed) window_modifiers_ = event.modifiers;
  if (event.kind == platform::WindowEventKind::cursor_moved) {
    last_pointer_ = ui::Pos2{static_cast<float>(event.x / pixels_per_point_),
                             static_cast<float>(event.y / pixels_per_point_)};
  }
  std::vector<ui::InputEvent> events = ui::gui_input_from_window_event(
      event, pixels_per_point_, window_modifiers_, last_pointer_.value_or(ui::Pos2{-1.0f, -1.0f}));
  if (events.empty()) return {};
  bool consumed = false;
  for (const ui::InputEvent& e : events) {
    if (const auto pos = gui_event_position(e)) {
      last_pointer_ = *pos;
      consumed = consumed || press_on_ui_ || wants_pointer_ || over_ui_points(*pos);
    } else if (std::holds_alternative<ui::ScrollEvent>(e)) {
      consumed = consumed || wants_pointer_ || (last_pointer_ && over_ui_points(*last_pointer_));
    } else if (const auto* k = std::get_if<ui::KeyEvent>(&e)) {
      modifiers_ = k->modifiers;
      consumed = consumed || wants_keyboard_;
      if (is_paste_key(*k)) {
        if (char* text = SDL_GetClipboardText()) {
          ctx_.set_clipboard_text(text);
          SDL_free(text);
        }
      }
    } else if (std::holds_alternative<ui::TextEvent>(e)) {
      consumed = consumed || wants_keyboard_;
    }
    if (const auto* b = std::get_if<ui::PointerButtonEvent>(&e)) {
      modifiers_ = b->modifiers;
      track_press(*b);
    }
  }
  if (pending_events_.size() + events.size() > kMaxPendingGuiEvents) {
    pending_events_.erase(pending_events_.begin(),
                          pending_events_.begin() + static_cast<std::ptrdiff_t>(pending_events_.size() / 2));
  }
  for (ui::InputEvent& e : events) pending_events_.push_back(std::move(e));
  return {consumed, true};
}

void GuiPass::track_press(const ui::PointerButtonEvent& b) {
  const int bit = 1 << static_cast<int>(b.button);
  if (b.pressed) {
    // A press that starts on the UI keeps the pointer there until every button is up.
    if (buttons_down_ == 0) press_on_ui_ = wants_pointer_ || over_ui_points(b.pos);
    buttons_down_ |= bit;
  } else {
    buttons_down_ &= ~bit;
    if (buttons_down_ == 0) press_on_ui_ = false;
  }
}

void GuiPass::pen_event(const GuiPointerEvent& event) {
  const ui::Pos2 pos{event.x, event.y};
  ui::InputEvent e = ui::PointerGone{};
  switch (event.kind) {
    case GuiPointerEvent::Kind::moved:
      e.emplace<ui::PointerMoved>(ui::PointerMoved{pos});
      break;
    case GuiPointerEvent::Kind::pressed:
    case GuiPointerEvent::Kind::released:
      e.emplace<ui::PointerButtonEvent>(
          ui::PointerButtonEvent{pos, ui::PointerButton::primary, event.kind == GuiPointerEvent::Kind::pressed, {}});
      track_press(std::get<ui::PointerButtonEvent>(e));
      break;
    case GuiPointerEvent::Kind::gone:
      break;
  }
  pending_events_.push_back(std::move(e));
}

}  // namespace tamsel::app
