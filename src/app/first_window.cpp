#include "app/first_window.h"

#include <SDL.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <system_error>

#include "app/app_handler.h"
#include "app/command_executor.h"
#include "app/crash_log.h"
#include "app/frame_presenter.h"
#include "app/graphics_setup.h"
#include "app/gui_pass.h"
#include "app/hub_steps.h"
#include "app/pending_edits.h"
#include "app/preference_restore.h"
#include "app/reference_popout.h"
#include "app/shell_preferences.h"
#include "app/update_check.h"
#include "app/startup_graphics.h"
#include "common/named_thread.h"
#include "common/parallel.h"
#include "common/panic.h"
#include "gpu/graphics_init_failure.h"
#include "paint/builtin_presets.h"
#include "platform/x11_clipboard.h"
#include "platform/xinput_pen.h"
#include "settings/settings_file.h"

namespace tamsel::app {

namespace {

namespace fs = std::filesystem;

// The main window as the handler sees it.
class SdlHandlerWindow final : public HandlerWindow {
 public:
  explicit SdlHandlerWindow(platform::Window* window) : window_(window) {}
  std::uint32_t id() const override { return window_->id(); }
  void request_redraw() override { window_->request_redraw(); }
  void raise() override { window_->raise(); }
  bool has_focus() const override { return window_->has_focus(); }
  void request_attention() override { window_->request_attention(); }

 private:
  platform::Window* window_;
};

}  // namespace

// The renderer's resources, compiled on a worker while the loop runs.
struct AppHandler::StartupBuild {
  std::optional<gpu::GpuContext> gpu;
  StartupGraphicsInputs inputs;
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false;
  std::optional<render::StartupResources> resources;
  std::thread thread;

  ~StartupBuild() {
    cancelled = true;
    if (thread.joinable()) thread.join();
  }
  void wait() {
    std::unique_lock lock(mutex);
    done_signal.wait(lock, [&] { return done; });
  }
};

AppHandler::AppHandler(settings::Settings settings, InstanceGuard guard, AppHandlerOptions options)
    : clock_(options.clock ? options.clock : &system_clock()),
      arguments_(std::move(options.arguments)),
      services_(options.services ? std::move(options.services) : std::make_shared<HandlerServices>()),
      pen_source_(std::move(options.pen_source)),
      pending_settings_(std::move(settings)),
      guard_(std::move(guard)) {}

AppHandler::~AppHandler() {
  // The pop-out and the state (and its device) go before the window they draw into.
  popout_.reset();
  state_.reset();
  build_.reset();
}

void AppHandler::cancel_startup_build() {
  if (build_) build_->cancelled = true;
}

AppState build_app_state(gpu::GpuContext gpu, std::shared_ptr<gpu::GraphicsErrorState> errors,
                         render::StartupResources resources, const Clock& clock) {
  AppState app;
  app.clock = &clock;
  app.graphics_errors = std::move(errors);
  gpu::Device device = gpu.device;
  app.gpu.emplace(std::move(gpu));
  // The GUI context with the UI fonts and the default theme, and its renderer
  // on the device.
  app.gui = std::make_shared<GuiPass>(device, clock);
  app.services.ui_pass = app.gui;
  install_startup_graphics(app, device, std::move(resources));

  // The first document: what the window shows when the home screen is off.
  if (Status made = start_new_document(app, document::kFirstCanvasSide, document::kFirstCanvasSide,
                                       document::LinearRgba{1.0, 1.0, 1.0, 1.0}, document::kFirstCanvasDpi);
      !made.ok()) {
    panic("first document: " + made.error().message);
  }

  // The system font scan starts with the text tools.
  app.brush.presets = paint::builtin_brush_presets();
  app.brush.builtin_count = app.brush.presets.size();
  app.brush.selected_preset = paint::select_default_preset(app.brush.presets);
  app.brush.eraser_brush = paint::default_eraser_brush();
  app.brush.smudge_brush = paint::default_mixing_tool_brush("Smudge");
  app.brush.blur_brush = paint::default_mixing_tool_brush("Blur");
  install_shell_services(app);
  return app;
}

std::optional<std::uint64_t> unreported_crash(std::string_view log_text, std::optional<std::uint64_t> reported) {
  const std::optional<std::uint64_t> time = last_panic_time(log_text);
  if (!time || (reported && *reported == *time)) return std::nullopt;
  return time;
}

std::optional<std::string> read_crash_log_tail(std::uint64_t max_bytes) {
  const std::optional<fs::path> path = crash_log_location();
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  const std::streamoff start = size > static_cast<std::streamoff>(max_bytes) ? size - max_bytes : 0;
  in.seekg(start);
  std::string text(static_cast<std::size_t>(size - start), '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) return std::nullopt;
  return text;
}

void apply_startup_settings(AppState& app, settings::Settings loaded, HandlerServices& services,
                            const std::optional<std::string>& crash_log_text) {
  // The seeded swatch palette of a first start is saved by the first frame.
  if (restore_preferences(app, std::move(loaded), services.preference_owners()).save_now) app.settings.dirty = true;
  app.settings.applied = true;
  const settings::Settings& s = app.settings.settings;
  if (s.playback_policy) {
    app.playback.policy = *s.playback_policy == settings::PlaybackPolicy::EveryFrame
                              ? animation::PlaybackPolicy::every_frame
                              : animation::PlaybackPolicy::real_time;
  }
  if (crash_log_text) {
    if (const auto marker = unreported_crash(*crash_log_text, s.crash_log_reported)) {
      app.crash_report = CrashReport{crash_log_location().value_or(fs::path()), *marker};
    }
  }
  // Start-up notices are queued so that none hides another: the user learns
  // both that brush edits and that preference edits are kept elsewhere.
  if (const auto note = settings::settings_recovery_note(s.recovery)) {
    queue_notice(app, "Settings recovery", *note);
  } else if (!s.windows_ink_notice_seen) {
    app.shell.show_pen_input_notice = true;
  }
}

void start_daily_update_check(AppState& app, HandlerServices& services, std::uint64_t now_seconds) {
  settings::Settings& s = app.settings.settings;
  if (!app.settings.applied || !s.update_check_enabled.value_or(false)) return;
  if (!automatic_update_check_due(s.update_last_check, now_seconds)) return;
  s.update_last_check = now_seconds;
  (void)settings::save_settings(s);
  services.start_update_check(app);
}

MainWindowSize main_window_size(const settings::Settings* s) {
  if (!s || !s->window_width || !s->window_height) return {};
  return {std::max<std::uint32_t>(*s->window_width, 640), std::max<std::uint32_t>(*s->window_height, 480),
          s->window_size_is_logical};
}

std::optional<std::string> startup_file_argument(const std::vector<std::string>& arguments,
                                                 const HandlerServices& services) {
  for (const std::string& argument : arguments) {
    std::error_code ec;
    const fs::file_status link = fs::symlink_status(argument, ec);
    if (ec || !fs::exists(link) || fs::is_directory(link) || fs::is_symlink(link)) continue;
    if (services.is_inside_autosave_dir(argument)) continue;
    return argument;
  }
  return std::nullopt;
}

void AppHandler::resumed(platform::EventLoop& loop) {
  if (check_graphics_failures()) return;
  if (main_window_) {
    // A later resume: the surfaces come back.
    if (state_ && state_->gpu && state_->gpu->surface.is_valid()) {
      state_->gpu->surface.configure(state_->gpu->device, state_->gpu->surface_config);
    }
    request_window_redraw(main_record_, main_window_.get(), now());
    if (popout_) {
      popout_->presenter->reconfigure();
      redraw_popout();
    }
    return;
  }
  if (build_) return;

  const MainWindowSize size = main_window_size(pending_settings_ ? &*pending_settings_ : nullptr);
  const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
  auto window = loop.create_window("Tamsel", width, height, true, true);
  if (!window) {
    // SDL refuses a Vulkan-capable window when no Vulkan driver can present:
    // the same end as a surface that cannot be made.
    auto failure = gpu::surface_creation_failure(window.error().message);
    gpu::show_graphics_init_failure(failure.detail, failure.guidance);
  }
  window_ = std::move(window).value();
  SDL_SetWindowMinimumSize(window_.native(), 480, 360);
  if (!size.logical) {
    // Stored in physical pixels; the window system sizes windows in logical units.
    const double scale = window_.scale_factor();
    if (scale > 1.0) {
      SDL_SetWindowSize(window_.native(), static_cast<int>(width / scale), static_cast<int>(height / scale));
    }
  }
  main_redraw_target_ = std::make_shared<WindowRedrawTarget>(window_.id());
  // File drops and the pen.
  drops_ = std::make_shared<platform::SharedDropState>();
  drop_target_.emplace(drops_, window_.id(), [this] { redraw_main(); });
  if (!pen_source_) pen_source_ = std::make_shared<platform::XInputPenSource>();
  pen_source_->attach_pen_input(window_);

  build_ = std::make_unique<StartupBuild>();
  build_->gpu.emplace(create_window_graphics(window_, graphics_errors_, main_redraw_target_));
  const WindowMetrics metrics = window_metrics(window_);
  build_->inputs = {build_->gpu->device, build_->gpu->queue, build_->gpu->surface_config.format, {}};
  build_->inputs.resources.window_width = metrics.width;
  build_->inputs.resources.window_height = metrics.height;
  build_->inputs.resources.scale = metrics.scale;
  StartupBuild* b = build_.get();
  platform::EventProxy proxy = loop.create_proxy();
  auto thread = spawn_named_thread("startup-gpu", [b, proxy] {
    render::StartupResources made = build_startup_resources(b->inputs, &b->cancelled);
    {
      std::lock_guard lock(b->mutex);
      b->resources.emplace(std::move(made));
      b->done = true;
    }
    b->done_signal.notify_all();
    proxy.send(std::any(StartupBuildReady{}));
  });
  if (!thread) panic("spawn start-up graphics build: " + thread.error().message);
  build_->thread = std::move(thread).value();
}

void AppHandler::finish_startup_now(platform::LoopControl& loop) {
  if (!build_) return;
  build_->wait();
  complete_first_window(loop);
}

void AppHandler::complete_first_window(platform::LoopControl&) {
  if (!build_) return;
  build_->wait();
  build_->thread.join();
  std::unique_ptr<StartupBuild> build = std::move(build_);
  if (build->cancelled) return;

  AppState app = build_app_state(std::move(*build->gpu), graphics_errors_, std::move(*build->resources), *clock_);
  app.window_scale = window_.scale_factor();
  // The system clipboard for images; without an X display the program runs without it.
  app.clipboard.system = platform::open_x11_clipboard();
  auto backend = std::make_shared<GpuFrameBackend>(
      window_.native(), gpu::GraphicsErrorReporter{graphics_errors_, main_redraw_target_},
      window_surface_factory(window_.native()));
  backend->attach(app);
  app.services.backend = backend;
  app.services.drain_brush_replies = drain_brush_replies_step;
  app.services.refresh_layer_thumbnails = refresh_layer_thumbnails_step;
  // Undo and redo cancel an open canvas interaction instead of stepping.
  app.services.ui_inputs.has_pending_canvas_edit = [](const AppState& a) { return has_active_interaction(a); };
  app.services.ui_inputs.load_home_thumbnail_texture = [](AppState& a, const HomeThumbnailMessage& message) {
    if (a.gui) ui::load_home_thumbnail_message(a.thumbnails, a.gui->context().textures(), message);
  };
  app.update = make_update_handle(main_redraw_target_);
  app.services.save_settings_or_notify = [](AppState& a) {
    if (Status saved = save_app_settings(a); !saved.ok() && a.settings.settings.recovery) {
      std::string body = saved.error().message;
      if (auto note = settings::settings_recovery_note(a.settings.settings.recovery)) body += "\n\n" + *note;
      set_notice(a, "Settings recovery could not be saved", std::move(body));
    }
  };

  if (pending_settings_) {
    apply_startup_settings(app, std::move(*pending_settings_), *services_, read_crash_log_tail());
    pending_settings_.reset();
  }

  // The first file named on the command line, then the recovery candidates.
  const std::optional<std::string> file = startup_file_argument(arguments_, *services_);
  const bool candidates = services_->scan_autosave_folder(app);
  if (file) services_->run_open_request(app, OpenRequest{OpenRequest::Kind::forwarded, {fs::path(*file)}});
  const bool start_choice = !candidates && !file;

  // The data-parallel pool starts its threads now rather than in the first stroke.
  parallel_for_rows(pool_thread_count(), 1, [](std::size_t, std::size_t) {});

  start_daily_update_check(app, *services_, unix_time_seconds());

  // The reference board's own window, when it was open at the last exit,
  // opens once the loop is about to wait; the main window then comes first.
  const bool reopen_popout = app.settings.applied && app.settings.settings.reference_popped_out;
  hand_over(std::make_shared<SdlHandlerWindow>(&window_), std::move(app), start_choice);
  if (reopen_popout) {
    state_->shell.reference.popout_requested = true;
    raise_main_after_popout_ = true;
  }
  if (window_) {
    SDL_RaiseWindow(window_.native());
  }
}

}  // namespace tamsel::app
