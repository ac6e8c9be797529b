// Key presses against the key bindings on a small application state: which
// command reaches the executor (the same entry the menus' commands take, so
// its guards hold for keys too), what the workspace and open windows keep
// from matching, the shortcut recorder, and the bindings' trip through the
// settings file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/app_handler.h"
#include "app/app_state.h"
#include "app/cmd_services.h"
#include "app/command_executor.h"
#include "app/keys_shortcuts.h"
#include "app/shell_preferences.h"
#include "commands/catalogue_entries.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"

namespace tamsel::app {
namespace {

using commands::AppCommand;
using commands::KeyChord;
using K = commands::KeyCode;

struct KeysTestApp {
  AppState app;
  std::vector<AppCommand> executed;
  int saves = 0;

  KeysTestApp() {
    app.services.execute_command = [this](AppState&, const AppCommand& c) { executed.push_back(c); };
    app.services.save_settings_or_notify = [this](AppState&) { ++saves; };
  }
  bool press(std::string_view chord) { return match_key_binding(app, *commands::parse_shortcut_chord(chord)); }
};

AppCommand keys_test_vector(std::string_view id) { return AppCommand{362, std::optional<std::string>(id)}; }

TEST(KeysShortcuts, KeyPressesRunTheirCommandThroughTheExecutor) {
  struct Case {
    std::string_view chord;
    ui::WorkspaceMode mode;
    AppCommand expected;
  };
  const Case cases[] = {
      {"Ctrl+Z", ui::WorkspaceMode::illustration, {68, {}}},
      {"Ctrl+Shift+Z", ui::WorkspaceMode::illustration, {67, {}}},
      {"Ctrl+S", ui::WorkspaceMode::illustration, {50, {}}},
      // Delete Layer runs as the command, so a stroke in progress keeps its layer as it does for the menu.
      {"Shift+Delete", ui::WorkspaceMode::illustration, {73, {}}},
      {"T", ui::WorkspaceMode::illustration, {331, std::int64_t{13}}},
      {"Ctrl+V", ui::WorkspaceMode::illustration, {348, {}}},
      {"Ctrl+G", ui::WorkspaceMode::illustration, {114, {}}},
      {"Ctrl+Shift+M", ui::WorkspaceMode::vector, {507, std::int64_t{2}}},
      {"Alt+N", ui::WorkspaceMode::animation, {510, {}}},
      // In the vector workspace the vector commands come first and fixed actions run as their vector command.
      {"Ctrl+V", ui::WorkspaceMode::vector, keys_test_vector("vector.paste")},
      {"Ctrl+C", ui::WorkspaceMode::vector, keys_test_vector("vector.copy")},
      {"Ctrl+G", ui::WorkspaceMode::vector, keys_test_vector("vector.group")},
      {"B", ui::WorkspaceMode::vector, keys_test_vector("vector.tool_brush")},
      {"Ctrl+Z", ui::WorkspaceMode::vector, {68, {}}},
  };
  for (const Case& c : cases) {
    KeysTestApp t;
    t.app.shell.workspace_mode = c.mode;
    EXPECT_TRUE(t.press(c.chord)) << c.chord;
    ASSERT_EQ(t.executed.size(), 1u) << c.chord;
    EXPECT_EQ(t.executed[0], c.expected) << c.chord << " in mode " << int(c.mode);
  }
}

TEST(KeysShortcuts, HomeScreenAndOpenWindowsLeaveKeysToTheGui) {
  struct Case {
    std::string_view chord;
    std::function<void(AppState&)> setup;
    bool consumed;
  };
  const Case cases[] = {
      {"Ctrl+Z", [](AppState& a) { a.shell.home_visible = true; }, false},
      {"X", [](AppState& a) { a.shell.home_visible = true; }, false},
      {"B", [](AppState& a) { a.shell.home_visible = true; }, false},
      {"Ctrl+S", [](AppState& a) { a.shell.home_visible = true; }, true},
      {"Ctrl+S", [](AppState& a) { a.shell.command_palette_open = true; }, false},
      {"Ctrl+S", [](AppState& a) { a.notice = Notice{"Saved", "body"}; }, false},
      {"Ctrl+S", [](AppState& a) { a.shell.filter_preview_open = true; }, false},
      {"Ctrl+S", [](AppState& a) { a.shell.open_filter_dialog = 3; }, false},
      {"Ctrl+S", [](AppState& a) { a.shell.modal_dialog = 1; }, false},
      {"Ctrl+Alt+Shift+K", [](AppState&) {}, false},
  };
  for (const Case& c : cases) {
    KeysTestApp t;
    c.setup(t.app);
    EXPECT_EQ(t.press(c.chord), c.consumed) << c.chord;
    EXPECT_EQ(t.executed.size(), c.consumed ? 1u : 0u) << c.chord;
  }
}

// Through the real executor: Delete Layer by key is refused while a stroke
// is under way, exactly as the same command from the menu, and runs after it.
TEST(KeysShortcuts, AShortcutMidStrokeIsRefusedLikeTheMenuCommand) {
  struct KeysRecordingOperations : CommandServices {
    std::vector<CommandOperation> performed;
    bool perform(CommandOperation op, AppState&, const AppCommand&) override {
      performed.push_back(op);
      return true;
    }
  };
  struct {
    AppState app;
    std::shared_ptr<KeysRecordingOperations> services = std::make_shared<KeysRecordingOperations>();
  } t;
  t.app.command_services = t.services;
  document::Document doc;
  doc.grid_columns = 1;
  doc.grid_tile_count = 1;
  doc.layers.push_back(document::new_raster_layer(1, "Layer 1", 1, 1));
  doc.layers.push_back(document::new_raster_layer(2, "Layer 2", 1, 1));
  doc.active_layer = 1;
  doc.selected_layers = {1};
  t.app.documents.document.emplace(std::move(doc));
  t.app.documents.document_open = true;
  const KeyChord shift_delete{false, true, false, K::Delete};

  t.app.hub.live_stroke.stroke_in_progress = true;
  EXPECT_TRUE(match_key_binding(t.app, shift_delete));
  (void)execute_app_command(t.app, AppCommand{73, {}});
  EXPECT_TRUE(t.services->performed.empty());

  t.app.hub.live_stroke.stroke_in_progress = false;
  EXPECT_TRUE(match_key_binding(t.app, shift_delete));
  EXPECT_EQ(t.services->performed, (std::vector<CommandOperation>{CommandOperation::delete_active_layer}));
}

TEST(KeysShortcuts, TheRecorderTakesOneNamedKey) {
  KeysTestApp t;
  const auto redo = commands::ShortcutAction::fixed(commands::shortcut::redo);
  const commands::KeyBindings before = t.app.key_bindings;
  begin_shortcut_capture(t.app, redo);
  EXPECT_TRUE(capture_shortcut_key(t.app, K::ShiftLeft, false, true, false));
  EXPECT_TRUE(capture_shortcut_key(t.app, K::Numpad1, true, false, false));
  EXPECT_TRUE(t.app.shortcut_capture_target);
  EXPECT_TRUE(capture_shortcut_key(t.app, K::Escape, false, false, false));
  EXPECT_FALSE(t.app.shortcut_capture_target);
  EXPECT_FALSE(t.app.shell.shortcut_capture_active);
  EXPECT_EQ(t.app.key_bindings, before);
  EXPECT_EQ(t.saves, 0);

  begin_shortcut_capture(t.app, redo);
  EXPECT_TRUE(capture_shortcut_key(t.app, K::KeyZ, true, false, false));
  EXPECT_EQ(t.saves, 1);
  EXPECT_FALSE(capture_shortcut_key(t.app, K::KeyQ, false, false, false)) << "no recording runs";
  EXPECT_TRUE(t.press("Ctrl+Z"));
  EXPECT_EQ(t.executed.back(), (AppCommand{67, {}}));
  EXPECT_FALSE(commands::first_binding_of(t.app.key_bindings, commands::ShortcutAction::fixed(commands::shortcut::undo))
                   ->chord);
}

TEST(KeysShortcuts, HandlerChordsDecode) {
  EXPECT_EQ(key_chord_from_packed(key_chord(platform::key::z, false, true, true)),
            (KeyChord{true, true, false, K::KeyZ}));
  EXPECT_EQ(key_chord_from_packed(key_chord(76, true, false, false)), (KeyChord{false, false, true, K::Delete}));
}

// The bindings go into "shortcuts" as differences only, the file reads back
// to the same bindings, and a plain TOML reader sees the sorted table.
TEST(KeysShortcuts, BindingsRoundTripThroughTheSettingsFile) {
  AppState app;
  const auto blend = commands::ShortcutAction::custom("vector.blend");
  commands::assign_key_chord(app.key_bindings, blend, {true, true, true, K::KeyB});
  commands::assign_key_chord(app.key_bindings, commands::ShortcutAction::select_tool(0), {false, false, false, K::F2});
  for (commands::KeyBinding& b : app.key_bindings) {
    if (b.action == commands::ShortcutAction::fixed(commands::shortcut::new_layer)) b.chord.reset();
  }
  settings::Settings s;
  record_shell_in_settings(app, s);
  const std::map<std::string, std::string> expected = {
      {"new_layer", ""}, {"tool_brush", "F2"}, {"vector.blend", "Ctrl+Shift+Alt+B"}};
  EXPECT_EQ(s.shortcuts, expected);

  tamsel::testing::TempDir dir;
  const std::filesystem::path file = dir / "settings.toml";
  ASSERT_TRUE(settings::write_settings_file(s, file).ok());
  const settings::SettingsLoadOutcome loaded = settings::load_settings_file(file);
  ASSERT_EQ(loaded.kind, settings::SettingsLoadOutcome::Kind::Loaded) << loaded.message;
  AppState restored;
  ShellPreferenceOwners owners;
  owners.restore_shortcut_bindings(restored, loaded.settings.shortcuts);
  EXPECT_EQ(restored.key_bindings, app.key_bindings);

  const std::filesystem::path out = dir / "read.txt";
  const std::string script = "import sys, tomllib; t = tomllib.load(open(sys.argv[1], 'rb'))['shortcuts']; "
                             "open(sys.argv[2], 'w').write('|'.join(k + '=' + v for k, v in t.items()))";
  const std::string command = "python3 -c \"" + script + "\" '" + file.string() + "' '" + out.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream read(out);
  std::string text((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "new_layer=|tool_brush=F2|vector.blend=Ctrl+Shift+Alt+B");
}

TEST(KeysShortcuts, PaletteViewShowsShortcutsAndReasons) {
  AppState app;
  install_command_catalog(app);
  const commands::CommandCatalogView view = app.services.ui_inputs.command_catalog(app);
  ASSERT_EQ(view.entries.size(), commands::kCatalogEntryCount);
  const auto* undo = commands::find_catalog_entry(view.entries, "undo");
  const auto* below = commands::find_catalog_entry(view.entries, "add_layer_below");
  ASSERT_TRUE(undo && below);
  EXPECT_EQ(view.shortcut_label(*undo), "Ctrl+Z");
  EXPECT_FALSE(view.shortcut_label(*below)) << "commands show no shortcut";
  EXPECT_EQ(view.unavailable_reason(*below), std::string(i18n::translate("cmd.reason.no_doc")));
  EXPECT_FALSE(view.unavailable_reason(*commands::find_catalog_entry(view.entries, "open")));
}

}  // namespace
}  // namespace tamsel::app
