// The reference pop-out window: its events through the handler over fake
// windows (drops, Control+V, modal dialogs, geometry, close, redraw pacing),
// and a real window on the Vulkan device that opens, draws and closes.

#include "app/reference_popout.h"
#include "handler_test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>

#include "app/app_handler.h"
#include "app/app_state.h"
#include "app/graphics_setup.h"
#include "gpu/gpu_test_support.h"
#include "support/temp_dir.h"

namespace tamsel::app {
namespace {

using platform::WindowEvent;
using platform::WindowEventKind;

constexpr std::uint32_t kMainId = 7;
constexpr std::uint32_t kPopoutId = 9;

class MainWindowStub final : public HandlerWindow {
 public:
  int raises = 0, redraws = 0;
  std::uint32_t id() const override { return kMainId; }
  void request_redraw() override { ++redraws; }
  void raise() override { ++raises; }
  bool has_focus() const override { return true; }
  void request_attention() override {}
};

class PopoutWindowStub final : public PopoutWindow {
 public:
  bool is_minimised = false;
  std::pair<std::int32_t, std::int32_t> position{100, 200};
  std::pair<std::uint32_t, std::uint32_t> size{300, 400};
  int redraws = 0;
  std::uint32_t id() const override { return kPopoutId; }
  void request_redraw() override { ++redraws; }
  bool minimised() const override { return is_minimised; }
  std::optional<std::pair<std::int32_t, std::int32_t>> outer_position() const override { return position; }
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return size; }
  int brought_to_front = 0;
  void bring_to_front() override { ++brought_to_front; }
};

class PresenterStub final : public PopoutPresenter {
 public:
  std::vector<WindowEventKind> gui_events;
  int draws = 0;
  PopoutDraw next;
  bool gui_event(const WindowEvent& event, std::uint32_t) override {
    gui_events.push_back(event.kind);
    return true;
  }
  void resized(std::uint32_t, std::uint32_t) override {}
  void reconfigure() override {}
  PopoutDraw draw(AppState&) override {
    ++draws;
    return std::exchange(next, PopoutDraw{});
  }
};

struct ImportRecorder final : HandlerServices {
  std::vector<std::filesystem::path> imported;
  void import_reference_image(AppState&, const std::filesystem::path& path) override { imported.push_back(path); }
};

class PopoutEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handler_ = testing_support::make_handed_over_handler(clock_, services_, main_, [this](AppState& app) {
      app.services.execute_command = [this](AppState&, const commands::AppCommand& c) { commands_.push_back(c.code); };
      app.services.save_settings_or_notify = [this](AppState&) { ++saves_; };
    });
    auto presenter = std::make_unique<PresenterStub>();
    presenter_ = presenter.get();
    handler_->open_reference_popout(window_, std::move(presenter));
  }

  AppState& app() { return *handler_->state(); }
  void event(WindowEvent e) {
    e.window = kPopoutId;
    handler_->handle_window_event(loop_, e);
  }
  void event(WindowEventKind kind) { event(WindowEvent(kPopoutId, kind)); }
  void drop(const std::filesystem::path& path) {
    WindowEvent e(kPopoutId, WindowEventKind::file_dropped);
    e.path = path.string();
    event(e);
  }
  void key_v(std::uint32_t modifiers) {
    WindowEvent m(kPopoutId, WindowEventKind::modifiers_changed);
    m.modifiers = modifiers;
    event(m);
    WindowEvent k(kPopoutId, WindowEventKind::key_input);
    k.key = {25, true, false};
    event(k);
  }

  ManualClock clock_{Instant{} + std::chrono::seconds(500)};
  class : public platform::LoopControl {
   public:
    void set_wait() override {}
    void set_wait_until(Instant) override {}
    void exit(int) override {}
  } loop_;
  std::shared_ptr<MainWindowStub> main_ = std::make_shared<MainWindowStub>();
  std::shared_ptr<PopoutWindowStub> window_ = std::make_shared<PopoutWindowStub>();
  std::shared_ptr<ImportRecorder> services_ = std::make_shared<ImportRecorder>();
  PresenterStub* presenter_ = nullptr;
  std::vector<std::uint16_t> commands_;
  int saves_ = 0;
  std::unique_ptr<AppHandler> handler_;
};

// Image files join the board (HEIC too, though the notice does not list it);
// anything else, a folder named like an image included, is refused with a
// notice shown in the main window.
TEST_F(PopoutEventsTest, DropsReachTheBoardOrAreRefusedWithANotice) {
  EXPECT_TRUE(app().shell.reference.popped_out);
  tamsel::testing::TempDir dir;
  std::ofstream(dir / "photo.png") << "x";
  std::ofstream(dir / "scan.HEIC") << "x";
  std::ofstream(dir / "notes.txt") << "x";
  std::filesystem::create_directory(dir / "folder.png");
  app().shell.reference.drop_highlight = true;
  drop(dir / "photo.png");
  drop(dir / "scan.HEIC");
  EXPECT_EQ(services_->imported, (std::vector<std::filesystem::path>{dir / "photo.png", dir / "scan.HEIC"}));
  EXPECT_FALSE(app().shell.reference.drop_highlight);
  EXPECT_FALSE(app().notice);
  EXPECT_EQ(main_->raises, 0);

  drop(dir / "notes.txt");
  ASSERT_TRUE(app().notice);
  EXPECT_EQ(app().notice->title, "Unsupported file");
  EXPECT_EQ(app().notice->body,
            "notes.txt can't be added to the Reference board.\n\nDrop an image (.png, .jpg, .jpeg, .gif, .webp, "
            ".bmp, .tga, .tif, or .tiff).");
  EXPECT_EQ(main_->raises, 1);
  drop(dir / "folder.png");
  EXPECT_EQ(main_->raises, 2);
  EXPECT_EQ(services_->imported.size(), 2u);
}

// Control+V pastes into the board and never reaches the pop-out's GUI (a
// focused text field there would take it); V alone is GUI input.
TEST_F(PopoutEventsTest, ControlVPastesIntoTheBoard) {
  key_v(platform::kModControl);
  EXPECT_EQ(commands_, (std::vector<std::uint16_t>{kCodePasteIntoReferenceBoard}));
  EXPECT_EQ(presenter_->gui_events, (std::vector<WindowEventKind>{WindowEventKind::modifiers_changed}));
  key_v(0);
  EXPECT_EQ(commands_.size(), 1u);
  EXPECT_EQ(presenter_->gui_events.back(), WindowEventKind::key_input);
}

// The geometry follows ordinary events, but not while minimised or placed
// off every screen; a modal dialog keeps input out but not the close, which
// returns the board to the panel and saves the settings.
TEST_F(PopoutEventsTest, GeometryIsRememberedAndCloseReturnsTheBoard) {
  event(WindowEventKind::moved);
  EXPECT_EQ(app().settings.settings.reference_popout_geometry, (settings::ReferencePopoutGeometry{100, 200, 300, 400}));
  window_->is_minimised = true;
  window_->position = {5, 5};
  event(WindowEventKind::moved);
  window_->is_minimised = false;
  window_->position = {-32000, 5};
  event(WindowEventKind::moved);
  EXPECT_EQ(app().settings.settings.reference_popout_geometry->x, 100);

  app().shell.modal_dialog = 1;
  const std::size_t gui_before = presenter_->gui_events.size();
  key_v(platform::kModControl);
  EXPECT_TRUE(commands_.empty());
  EXPECT_EQ(presenter_->gui_events.size(), gui_before);

  window_->position = {120, 220};
  event(WindowEventKind::close_requested);
  EXPECT_EQ(handler_->popout(), nullptr);
  EXPECT_FALSE(handler_->popout_redraw().enabled);
  EXPECT_FALSE(app().shell.reference.popped_out);
  EXPECT_FALSE(app().settings.settings.reference_popped_out);
  EXPECT_EQ(app().settings.settings.reference_popout_geometry, (settings::ReferencePopoutGeometry{120, 220, 300, 400}));
  EXPECT_EQ(saves_, 1);
  EXPECT_TRUE(handler_->main_redraw().wanted);  // the panel shows the board again
}

// A redraw runs the pop-out's pass and its commands; a hold from the
// presentation keeps further redraws back until input marks the window, and
// an occluded window draws nothing.
// Requests once the window exists: another open changes nothing, bring to
// front raises it, close docks the board; without a window, bringing to
// front does nothing.
TEST_F(PopoutEventsTest, RequestsActOnTheOpenWindow) {
  handler_->apply_reference_window_request({0, 0, 0}, nullptr);
  EXPECT_EQ(handler_->popout()->window.get(), window_.get());
  EXPECT_EQ(window_->brought_to_front, 0);
  handler_->apply_reference_window_request({2, 0, 0}, nullptr);
  EXPECT_EQ(window_->brought_to_front, 1);
  app().shell.reference.drop_rect = std::array<float, 4>{1, 2, 3, 4};
  handler_->apply_reference_window_request({3, 0, 0}, nullptr);
  EXPECT_EQ(handler_->popout(), nullptr);
  EXPECT_FALSE(app().shell.reference.popped_out);
  EXPECT_FALSE(app().shell.reference.drop_rect.has_value());
  EXPECT_FALSE(app().settings.settings.reference_popped_out);
  EXPECT_EQ(saves_, 1);
  handler_->apply_reference_window_request({2, 0, 0}, nullptr);
  EXPECT_EQ(window_->brought_to_front, 1);
}

// A window whose surface cannot be set up goes again; the board stays in
// the panel and the notice says why.
TEST_F(PopoutEventsTest, UnusableSurfaceDocksTheBoardWithANotice) {
  presenter_->next.unavailable = "The graphics adapter did not report a usable Reference window configuration. "
                                 "Keep using the Reference panel.";
  event(WindowEventKind::redraw_requested);
  EXPECT_EQ(handler_->popout(), nullptr);
  EXPECT_FALSE(app().shell.reference.popped_out);
  EXPECT_FALSE(app().settings.settings.reference_popped_out);
  ASSERT_TRUE(app().notice.has_value());
  EXPECT_EQ(app().notice->title, "Reference window unavailable");
  EXPECT_EQ(app().notice->body,
            "Your references are still in the Reference panel.\n\nThe graphics adapter did not report a usable "
            "Reference window configuration. Keep using the Reference panel.");
}

TEST_F(PopoutEventsTest, RedrawsRunThePassAndArePaced) {
  presenter_->next.commands = {commands::AppCommand{40, {}}};
  event(WindowEventKind::redraw_requested);
  EXPECT_EQ(presenter_->draws, 1);
  EXPECT_EQ(commands_, (std::vector<std::uint16_t>{40}));

  presenter_->next.hold_reason = 3;
  event(WindowEventKind::redraw_requested);
  EXPECT_EQ(presenter_->draws, 2);
  EXPECT_TRUE(handler_->popout_redraw().held);
  event(WindowEventKind::redraw_requested);
  EXPECT_EQ(presenter_->draws, 2);
  event(WindowEventKind::cursor_moved);
  EXPECT_FALSE(handler_->popout_redraw().held);

  WindowEvent hidden(kPopoutId, WindowEventKind::occluded);
  hidden.occluded = true;
  event(hidden);
  event(WindowEventKind::redraw_requested);
  EXPECT_EQ(presenter_->draws, 2);
  hidden.occluded = false;
  event(hidden);
  event(WindowEventKind::redraw_requested);
  EXPECT_EQ(presenter_->draws, 3);
}

// A real pop-out on the Vulkan device: it opens where it was, draws the board
// with its own GUI context and surface, and remembers its place on close.
TEST(ReferencePopoutWindow, OpensDrawsAndClosesOnTheDevice) {
  auto loop = platform::EventLoop::create();
  if (!loop.ok()) GTEST_SKIP() << "no display: " << loop.error().message;
  auto main_window = (*loop)->create_window("Tamsel", 320, 240, true, true);
  ASSERT_TRUE(main_window.ok()) << main_window.error().message;
  auto errors = std::make_shared<gpu::GraphicsErrorState>();
  {
    AppHandler handler(settings::Settings{}, InstanceGuard{});
    AppState app;
    app.gpu.emplace(create_window_graphics(*main_window, errors, {}));
    gpu::testing::pin_vulkan_driver_libraries();
    ui::ColorImage red{64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 255)};
    for (std::size_t i = 0; i < red.rgba.size(); i += 4) red.rgba[i + 1] = red.rgba[i + 2] = 0;
    ui::ReferenceImage image;
    image.id = 1;
    image.image = std::make_shared<const ui::ColorImage>(std::move(red));
    app.shell.reference.images.push_back(std::move(image));
    app.settings.settings.reference_popout_geometry = settings::ReferencePopoutGeometry{40, 50, 200, 160};
    app.shell.reference.popout_requested = true;
    handler.hand_over(std::make_shared<MainWindowStub>(), std::move(app));

    handler.about_to_wait(**loop);
    ASSERT_NE(handler.popout(), nullptr);
    const std::uint32_t id = handler.popout()->window->id();
    EXPECT_NE(id, kMainId);
    EXPECT_EQ(handler.popout()->window->inner_size(), (std::pair<std::uint32_t, std::uint32_t>{200, 160}));
    EXPECT_TRUE(handler.state()->settings.settings.reference_popped_out);

    for (int frame = 0; frame < 2; ++frame) handler.window_event(**loop, {id, WindowEventKind::redraw_requested});
    EXPECT_FALSE(handler.popout_redraw().held) << "hold reason " << int(handler.popout_redraw().last_hold_reason);
    {
      std::lock_guard lock(errors->mutex);
      EXPECT_FALSE(errors->general.has_value());
      EXPECT_FALSE(errors->validation.has_value());
    }

    handler.window_event(**loop, {id, WindowEventKind::close_requested});
    EXPECT_EQ(handler.popout(), nullptr);
    const settings::Settings& kept = handler.state()->settings.settings;
    EXPECT_FALSE(kept.reference_popped_out);
    ASSERT_TRUE(kept.reference_popout_geometry);
    EXPECT_EQ(kept.reference_popout_geometry->width, 200u);
    EXPECT_EQ(kept.reference_popout_geometry->height, 160u);
  }
}

}  // namespace
}  // namespace tamsel::app
