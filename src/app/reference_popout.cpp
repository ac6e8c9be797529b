#include "app/reference_popout.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/app_handler.h"
#include "app/app_state.h"
#include "app/frame_presenter.h"
#include "app/graphics_setup.h"
#include "app/gui_pass.h"
#include "app/reference_placement.h"
#include "app/window_redraw.h"
#include "commands/tool_names.h"
#include "platform/file_drop.h"
#include "ui/painter.h"
#include "ui/ui.h"
#include "ui/window_input.h"

namespace tamsel::app {

namespace {

class SdlPopoutWindow final : public PopoutWindow {
 public:
  explicit SdlPopoutWindow(platform::Window window) : window_(std::move(window)) {}
  std::uint32_t id() const override { return window_.id(); }
  void request_redraw() override { window_.request_redraw(); }
  bool minimised() const override { return window_.minimised(); }
  std::optional<std::pair<std::int32_t, std::int32_t>> outer_position() const override {
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_.native(), &x, &y);
    // The window frame's extent above and left of the inner area.
    int top = 0, left = 0;
    if (SDL_GetWindowBordersSize(window_.native(), &top, &left, nullptr, nullptr) == 0) {
      x -= left;
      y -= top;
    }
    return std::pair{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
  }
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override {
    std::uint32_t w = 0, h = 0;
    window_.inner_size(w, h);
    return {w, h};
  }
  void bring_to_front() override {
    SDL_Window* native = window_.native();
    SDL_RestoreWindow(native);
    SDL_RaiseWindow(native);
    // Its taskbar entry flashes until it comes to the foreground.
    if ((SDL_GetWindowFlags(native) & SDL_WINDOW_INPUT_FOCUS) == 0) SDL_FlashWindow(native, SDL_FLASH_UNTIL_FOCUSED);
  }

 private:
  platform::Window window_;
};

class GpuPopoutPresenter final : public PopoutPresenter {
 public:
  GpuPopoutPresenter(const platform::Window& window, const gpu::GpuContext& gpu,
                     std::shared_ptr<gpu::GraphicsErrorState> errors)
      : window_(window.native()),
        instance_(gpu.instance),
        adapter_(gpu.adapter),
        device_(gpu.device),
        queue_(gpu.queue),
        redraw_(std::make_shared<WindowRedrawTarget>(window.id())),
        reporter_{std::move(errors), redraw_},
        renderer_(gpu.device, gpu.surface_config.format) {
    config_ = gpu.surface_config;
    config_.width = 1;
    config_.height = 1;
    ctx_.set_fonts(ui::install_ui_fonts());
  }

  bool gui_event(const platform::WindowEvent& event, std::uint32_t modifiers) override {
    modifiers_ = modifiers;
    const float ppp = pixels_per_point();
    if (event.kind == platform::WindowEventKind::cursor_moved) {
      pointer_ = {static_cast<float>(event.x) / ppp, static_cast<float>(event.y) / ppp};
    }
    std::vector<ui::InputEvent> input = ui::gui_input_from_window_event(event, ppp, modifiers, pointer_);
    if (input.empty()) return false;
    pending_.insert(pending_.end(), std::make_move_iterator(input.begin()), std::make_move_iterator(input.end()));
    return true;
  }

  void resized(std::uint32_t width, std::uint32_t height) override {
    config_.width = width;
    config_.height = height;
    if (surface_.is_valid()) surface_.configure(device_, config_);
  }

  // A fresh surface for the window, configured as before where it still can
  // be: the format must be offered, the present and alpha modes fall back as
  // the main window's do. A failure keeps the old surface and is reported.
  void reconfigure() override {
    if (!surface_.is_valid()) return;
    (void)reconfigure_popout_surface();
  }

  PopoutDraw draw(AppState& app) override {
    PopoutDraw out;
    if (!surface_.is_valid()) {
      // The window's first surface: a failure means the window cannot be had.
      if (auto reason = configure_popout_surface(configured_once_ ? nullptr : &out.unavailable)) {
        out.hold_reason = *reason;
        return out;
      }
    }
    const ui::ThemePalette& palette = app.current_palette;
    ui::apply_theme_palette_to_style(palette, ctx_);
    sync_textures(app.shell.reference.images);

    ReferenceBoardView view;
    view.palette = &palette;
    view.interactive = !app.shell.modal_dialog.has_value();
    view.textures = &textures_;
    view.order = &order_;
    view.document_open = app.documents.document_open;
    view.pick_wanted = app.tools.active_tool == commands::kToolEyedropper || app.shell.reference.pick_requested;
    view.drop_highlight = app.shell.reference.drop_highlight;

    const float ppp = pixels_per_point();
    ui::RawInput input;
    input.pixels_per_point = ppp;
    input.screen_size = {static_cast<float>(config_.width) / ppp, static_cast<float>(config_.height) / ppp};
    input.time = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    input.modifiers = {(modifiers_ & platform::kModControl) != 0, (modifiers_ & platform::kModShift) != 0,
                       (modifiers_ & platform::kModAlt) != 0, (modifiers_ & platform::kModSuper) != 0};
    input.events = std::move(pending_);
    pending_.clear();
    ui::FrameOutput frame = ctx_.run(std::move(input), [&](ui::Context& c) {
      show_popout_root_ui(palette, c, [&](ui::Ui& ui) { show_reference_board_content(ui, view, out.commands); });
    });
    if (frame.repaint_after_seconds) {
      out.repaint_after = std::chrono::duration_cast<Duration>(
          std::chrono::duration<double>(std::max(0.0, *frame.repaint_after_seconds)));
    }
    // Uploads and releases go to the renderer even when nothing is drawn.
    renderer_.update_textures(frame.textures);
    out.hold_reason = present(frame, palette);
    return out;
  }

 private:
  float pixels_per_point() const {
    int logical = 0, physical = 0;
    SDL_GetWindowSize(window_, &logical, nullptr);
    SDL_GetWindowSizeInPixels(window_, &physical, nullptr);
    return logical > 0 && physical > 0 ? static_cast<float>(physical) / static_cast<float>(logical) : 1.0f;
  }

  void configure_surface() {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    if (w > 0 && h > 0) {
      config_.width = static_cast<std::uint32_t>(w);
      config_.height = static_cast<std::uint32_t>(h);
    }
    surface_.configure(device_, config_);
  }

  // A surface on the window, configured; nothing on success, else the hold
  // reason (4 when the failure was recorded). With `unavailable`, a failure
  // is not recorded but described there for the notice.
  std::optional<std::uint8_t> configure_popout_surface(std::optional<std::string>* unavailable = nullptr) {
    auto surface = gpu::Surface::create(instance_, window_surface_factory(window_));
    if (!surface.ok()) {
      if (unavailable) {
        *unavailable = "create_surface: " + surface.error().message;
        return 1;
      }
      const gpu::SurfaceReplaceError error{gpu::SurfaceReplaceError::Kind::create_surface, surface.error().message, {}};
      return gpu::report_graphics_error(reporter_, "reference", error) ? 4 : 1;
    }
    Result<ReferenceSurfaceChoice> choice = choose_reference_surface(surface->get_capabilities(adapter_));
    if (!choice.ok()) {
      if (unavailable) *unavailable = choice.error().message;
      return 1;
    }
    // The GUI renderer draws in the surface's format; it has drawn nothing
    // before the first configuration, so it is rebuilt for another format then.
    if (!configured_once_ && choice->format != config_.format) renderer_ = ui::GuiRenderer(device_, choice->format);
    if (!configured_once_) config_.format = choice->format;
    config_.alpha_mode = choice->alpha_mode;
    config_.present_mode = gpu::PresentMode::fifo;
    config_.desired_maximum_frame_latency = 2;
    config_.view_formats.clear();
    surface_ = std::move(surface).value();
    configure_surface();
    configured_once_ = true;
    return std::nullopt;
  }

  std::optional<gpu::SurfaceReplaceError> reconfigure_popout_surface() {
    auto surface = gpu::Surface::create(instance_, window_surface_factory(window_));
    std::optional<gpu::SurfaceReplaceError> error;
    if (!surface.ok()) {
      error = gpu::SurfaceReplaceError{gpu::SurfaceReplaceError::Kind::create_surface, surface.error().message, {}};
    } else {
      const auto chosen = choose_surface_modes(surface->get_capabilities(adapter_), config_);
      if (const auto* failed = std::get_if<gpu::SurfaceReplaceError>(&chosen)) {
        error = *failed;
      } else {
        config_.present_mode = std::get<SurfaceModes>(chosen).present_mode;
        config_.alpha_mode = std::get<SurfaceModes>(chosen).alpha_mode;
        surface_ = std::move(surface).value();
        configure_surface();
        return std::nullopt;
      }
    }
    (void)gpu::report_graphics_error(reporter_, "reference", *error);
    return error;
  }

  // The board's textures: those of removed images go, new images get one.
  void sync_textures(const std::vector<ui::ReferenceImage>& images) {
    order_.clear();
    for (const ui::ReferenceImage& image : images) order_.push_back(image.id);
    std::erase_if(textures_, [&](const auto& entry) {
      return std::find(order_.begin(), order_.end(), entry.first) == order_.end();
    });
    for (const ui::ReferenceImage& image : images) {
      if (textures_.contains(image.id) || !image.image || !image.image->is_well_formed()) continue;
      textures_.emplace(image.id, ctx_.textures().load("reference_popout", *image.image, image.options));
    }
  }

  std::uint8_t present(const ui::FrameOutput& frame, const ui::ThemePalette& palette) {
    gpu::SurfaceTexture acquired = surface_.get_current_texture();
    using S = gpu::SurfaceTexture::Status;
    switch (acquired.status) {
      case S::success:
      case S::suboptimal:
        render(acquired.texture, frame, palette);
        if (acquired.status == S::suboptimal) configure_surface();
        return 0;
      case S::timeout:
        return 2;
      case S::outdated:
        configure_surface();
        return 1;
      case S::lost: {
        bool pending = false;
        if (reporter_.state) {
          std::lock_guard lock(reporter_.state->mutex);
          pending = reporter_.state->general.has_value() || reporter_.state->validation.has_value();
        }
        if (pending) return 1;
        surface_ = gpu::Surface();
        return configure_popout_surface().value_or(1);
      }
      case S::error:
        gpu::report_graphics_error_message(reporter_, "reference");
        return 4;
    }
    return 4;
  }

  void render(const gpu::Texture& texture, const ui::FrameOutput& frame, const ui::ThemePalette& palette) {
    renderer_.prepare(frame.draw);
    const std::array<float, 3> clear = ui::backdrop_clear_color(palette);
    gpu::TextureView view = texture.create_view();
    gpu::CommandEncoder encoder = device_.create_command_encoder("reference");
    {
      gpu::RenderPassEncoder pass = encoder.begin_render_pass(
          {"reference", {{view, gpu::LoadOp::clear, gpu::StoreOp::store, gpu::Color{clear[0], clear[1], clear[2], 1.0}}}});
      renderer_.record(pass, config_.width, config_.height);
      pass.end();
    }
    std::vector<gpu::CommandBuffer> buffers;
    buffers.push_back(encoder.finish());
    queue_.submit(buffers);
    surface_.present();
    (void)device_.poll(gpu::PollType::poll);
  }

  SDL_Window* window_;
  gpu::Instance instance_;
  gpu::Adapter adapter_;
  gpu::Device device_;
  gpu::Queue queue_;
  std::shared_ptr<WindowRedrawTarget> redraw_;
  gpu::GraphicsErrorReporter reporter_;
  gpu::Surface surface_;
  gpu::SurfaceConfiguration config_;
  ui::Context ctx_;
  ui::GuiRenderer renderer_;
  std::unordered_map<std::uint64_t, ui::TextureHandle> textures_;
  std::vector<std::uint64_t> order_;
  std::vector<ui::InputEvent> pending_;
  ui::Pos2 pointer_{-1.0f, -1.0f};
  std::uint32_t modifiers_ = 0;
  bool configured_once_ = false;
};

}  // namespace

void show_popout_root_ui(const ui::ThemePalette& palette, ui::Context& ctx,
                         const std::function<void(ui::Ui&)>& content) {
  ctx.background([&](ui::Ui& root) {
    const ui::Rect frame = root.max_rect();
    ui::Color32 fill = palette.panel_bg;
    fill.a = 255;
    root.painter().rect_filled(frame, {}, fill);
    root.painter().rect_stroke(frame, {}, ui::Stroke{1.0f, palette.separator}, ui::StrokeKind::inside);
    ui::Ui inner = root.child_ui(frame.shrink(8.0f), ui::Layout::top_down());
    content(inner);
  });
}

void show_reference_board_content(ui::Ui& ui, const ReferenceBoardView& view,
                                  std::vector<commands::AppCommand>&) {
  if (view.drop_highlight && view.palette) {
    ui.painter().rect_stroke(ui.max_rect(), {}, ui::Stroke{2.0f, view.palette->accent}, ui::StrokeKind::inside);
  }
  if (!view.textures || !view.order) return;
  const float width = std::max(ui.available_width(), 1.0f);
  for (const std::uint64_t id : *view.order) {
    const auto found = view.textures->find(id);
    if (found == view.textures->end()) continue;
    const ui::Vec2 size = found->second.size();
    if (size.x <= 0.0f || size.y <= 0.0f) continue;
    const float scale = std::min(1.0f, width / size.x);
    ui.image(found->second.id(), {size.x * scale, size.y * scale});
  }
}

std::string unsupported_reference_drop_body(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string name = p.has_filename() ? p.filename().string() : path;
  return name +
         " can't be added to the Reference board.\n\nDrop an image (.png, .jpg, .jpeg, .gif, .webp, .bmp, .tga, .tif, "
         "or .tiff).";
}

std::unique_ptr<PopoutPresenter> make_gpu_popout_presenter(const platform::Window& window, const gpu::GpuContext& gpu,
                                                           std::shared_ptr<gpu::GraphicsErrorState> errors) {
  return std::make_unique<GpuPopoutPresenter>(window, gpu, std::move(errors));
}

std::shared_ptr<PopoutWindow> make_sdl_popout_window(platform::Window window) {
  return std::make_shared<SdlPopoutWindow>(std::move(window));
}

// ---- the handler's side

namespace {

// While a modal dialog is open, only these reach the pop-out; the close
// request among them, since the dialog belongs to the main window and the
// pop-out must still close.
bool passes_modal_popout(platform::WindowEventKind kind) {
  using K = platform::WindowEventKind;
  return kind == K::close_requested || kind == K::resized || kind == K::moved || kind == K::focused || kind == K::cursor_left ||
         kind == K::scale_factor_changed || kind == K::occluded || kind == K::redraw_requested;
}

constexpr platform::KeyCode kKeyV = 25;

}  // namespace

void AppHandler::redraw_popout() {
  request_window_redraw(popout_record_, popout_ ? popout_->window.get() : nullptr, now());
}

void AppHandler::issue_popout() { issue_redraw(popout_record_, popout_ ? popout_->window.get() : nullptr, now()); }

void AppHandler::open_reference_popout(std::shared_ptr<PopoutWindow> window,
                                       std::unique_ptr<PopoutPresenter> presenter) {
  popout_ = std::make_unique<ReferencePopout>();
  popout_->window = std::move(window);
  popout_->presenter = std::move(presenter);
  popout_record_.reset(true);
  popout_record_.enabled = true;
  if (state_) {
    ui::ReferenceBoardState& board = state_->shell.reference;
    board.popout_requested = false;
    board.popped_out = true;
    board.drop_rect.reset();
    board.drop_highlight = false;
    state_->settings.settings.reference_popped_out = true;
  }
  issue_popout();
  // The Reference panel no longer shows the board.
  redraw_main();
}

namespace {

// The monitors as the window system lists them, and the primary's work area.
std::vector<MonitorArea> reference_monitor_areas() {
  std::vector<MonitorArea> out;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds{}, usable{};
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
    const auto rect = [](const SDL_Rect& r) {
      return ScreenRect{r.x, r.y, static_cast<std::uint32_t>(std::max(r.w, 0)),
                        static_cast<std::uint32_t>(std::max(r.h, 0))};
    };
    out.push_back({rect(bounds), rect(usable)});
  }
  return out;
}

int reference_window_extent(std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 16384)); }

}  // namespace

void dock_reference_board(AppState& app) {
  ui::ReferenceBoardState& board = app.shell.reference;
  board.popped_out = false;
  board.drop_rect.reset();
  board.drop_highlight = false;
  app.settings.settings.reference_popped_out = false;
}

void AppHandler::fail_reference_window(const std::string& detail) {
  if (state_) {
    dock_reference_board(*state_);
    set_notice(*state_, kReferenceUnavailableTitle, reference_unavailable_body(detail));
  }
  raise_main_after_popout_ = false;
  redraw_main();
}

void AppHandler::open_requested_popout(platform::EventLoop& loop) {
  if (!state_) return;
  std::optional<ReferenceWindowRequest> request = std::exchange(state_->reference_window_request, std::nullopt);
  if (std::exchange(state_->shell.reference.popout_requested, false) && !request) request = ReferenceWindowRequest{};
  if (request) apply_reference_window_request(*request, &loop);
}

void AppHandler::apply_reference_window_request(const ReferenceWindowRequest& request, platform::EventLoop* loop) {
  switch (reference_request_kind(request.tag)) {
    case ReferenceRequestKind::bring_to_front:
      if (popout_) {
        popout_->window->bring_to_front();
        redraw_popout();
      }
      return;
    case ReferenceRequestKind::close:
      if (popout_) close_popout();
      return;
    case ReferenceRequestKind::open:
    case ReferenceRequestKind::open_at_pointer:
      break;
  }
  if (popout_ || !state_ || !state_->gpu || loop == nullptr) return;

  int client_x = 0, client_y = 0;
  if (window_) SDL_GetWindowPosition(window_.native(), &client_x, &client_y);
  const float ppp = state_->gui ? state_->gui->pixels_per_point() : static_cast<float>(state_->window_scale);
  const std::vector<MonitorArea> monitors = reference_monitor_areas();
  const std::optional<ScreenRect> primary =
      monitors.empty() ? std::nullopt : std::optional<ScreenRect>(monitors.front().work_area);
  const ReferencePlacement placement =
      place_reference_window(request, {client_x, client_y}, ppp, state_->settings.settings.reference_popout_geometry,
                             monitors, primary);

  const std::uint32_t width = placement.outer_size ? (*placement.outer_size)[0] : kReferenceDefaultWidth;
  const std::uint32_t height = placement.outer_size ? (*placement.outer_size)[1] : kReferenceDefaultHeight;
  auto window = loop->create_window("Reference", reference_window_extent(width), reference_window_extent(height),
                                   true, true);
  if (!window) {
    fail_reference_window("create_window: " + window.error().message);
    return;
  }
  SDL_Window* native = window->native();
  if (placement.outer_size) {
    // The computed size is the outer size: leave room for the frame.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(native, &top, &left, &bottom, &right) == 0) {
      int inner_w = 0, inner_h = 0;
      SDL_GetWindowSize(native, &inner_w, &inner_h);
      const auto inner = reference_inner_size_for_outer(
          *placement.outer_size, {static_cast<std::uint32_t>(std::max(inner_w, 0)), static_cast<std::uint32_t>(std::max(inner_h, 0))},
          {static_cast<std::uint32_t>(std::max(inner_w + left + right, 0)),
           static_cast<std::uint32_t>(std::max(inner_h + top + bottom, 0))});
      SDL_SetWindowSize(native, reference_window_extent(inner[0]), reference_window_extent(inner[1]));
    }
  }
  if (placement.position) SDL_SetWindowPosition(native, (*placement.position)[0], (*placement.position)[1]);
  std::unique_ptr<PopoutPresenter> presenter = make_gpu_popout_presenter(*window, *state_->gpu, graphics_errors_);
  open_reference_popout(make_sdl_popout_window(std::move(window).value()), std::move(presenter));
  remember_popout_geometry();
  if (std::exchange(raise_main_after_popout_, false) && window_ && !window_.minimised()) {
    SDL_RaiseWindow(window_.native());
  }
}

void AppHandler::remember_popout_geometry() {
  if (!popout_ || !state_ || popout_->window->minimised()) return;
  const auto position = popout_->window->outer_position();
  if (!position || position->first < -31999 || position->second < -31999) return;
  const auto [width, height] = popout_->window->inner_size();
  const settings::ReferencePopoutGeometry geometry{position->first, position->second, width, height};
  settings::SettingsSession& session = state_->settings;
  if (session.settings.reference_popout_geometry == geometry) return;
  session.settings.reference_popout_geometry = geometry;
  session.dirty = true;
}

void AppHandler::popout_window_event(const platform::WindowEvent& event, bool quitting) {
  using K = platform::WindowEventKind;
  RedrawRecord& record = popout_record_;
  if (event.kind == K::occluded) {
    const bool visible = !event.occluded;
    if (visible != record.enabled) {
      record.reset(true);
      record.enabled = visible;
    }
    if (visible) issue_popout();
  } else if (event.kind != K::redraw_requested) {
    mark_redraw_wanted(record);
  }
  if (quitting && event.kind == K::redraw_requested) {
    (void)answer_redraw(record);  // nothing is drawn while quitting
    return;
  }
  if (state_ && state_->shell.modal_dialog && !passes_modal_popout(event.kind)) {
    popout_->modifiers = 0;
    return;
  }
  switch (event.kind) {
    case K::close_requested:
      close_popout();
      break;
    case K::file_dropped:
      popout_drop(event.path);
      break;
    case K::redraw_requested:
      draw_popout();
      break;
    case K::occluded:
      break;
    default:
      popout_other_event(event);
      break;
  }
}

void AppHandler::close_popout() {
  remember_popout_geometry();
  popout_.reset();
  popout_record_.reset();
  popout_record_.enabled = false;
  if (state_) {
    dock_reference_board(*state_);
    if (state_->services.save_settings_or_notify) {
      state_->services.save_settings_or_notify(*state_);
    } else {
      state_->settings.dirty = true;
    }
  }
  // The board shows in the Reference panel again.
  redraw_main();
}

void AppHandler::popout_drop(const std::string& path) {
  if (state_) {
    AppState& app = *state_;
    app.shell.reference.drop_highlight = false;
    if (platform::has_importable_image_extension(path) && platform::is_regular_file_path(path)) {
      services_->import_reference_image(app, path);
    } else {
      set_notice(app, "Unsupported file", unsupported_reference_drop_body(path));
      // The notice shows in the main window.
      if (main_window_) main_window_->raise();
    }
  }
  redraw_popout();
  redraw_main();
}

void AppHandler::draw_popout() {
  RedrawRecord& record = popout_record_;
  if (!answer_redraw(record) || !state_) return;
  PopoutDraw drawn = popout_->presenter->draw(*state_);
  if (drawn.unavailable) {
    // The window never got a usable surface: it goes, the board stays docked.
    popout_.reset();
    popout_record_.reset();
    popout_record_.enabled = false;
    fail_reference_window(*drawn.unavailable);
    return;
  }
  if (!drawn.commands.empty()) {
    if (state_->services.execute_command) {
      for (const commands::AppCommand& command : drawn.commands) state_->services.execute_command(*state_, command);
    }
    redraw_popout();
    redraw_main();
  }
  schedule_repaint(record, now(), RepaintRequest{drawn.repaint_after, drawn.hold_reason});
  issue_popout();
}

void AppHandler::popout_other_event(const platform::WindowEvent& event) {
  using K = platform::WindowEventKind;
  ReferencePopout& popout = *popout_;
  if (event.kind == K::key_input && event.key.pressed && event.key.code == kKeyV &&
      (popout.modifiers & platform::kModControl) != 0 && state_) {
    // Pastes into the board even while a text field of the pop-out has the focus.
    if (state_->services.execute_command) {
      state_->services.execute_command(*state_, commands::AppCommand{kCodePasteIntoReferenceBoard, {}});
    }
    redraw_popout();
    redraw_main();
    return;
  }
  if (event.kind == K::modifiers_changed) popout.modifiers = event.modifiers;
  if (event.kind == K::resized && event.width > 0 && event.height > 0) {
    popout.presenter->resized(static_cast<std::uint32_t>(event.width), static_cast<std::uint32_t>(event.height));
  }
  if (state_ && popout.presenter->gui_event(event, popout.modifiers)) mark_redraw_wanted(popout_record_);
  issue_popout();
  remember_popout_geometry();
}

}  // namespace tamsel::app
