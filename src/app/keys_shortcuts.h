#pragma once
// Shortcut actions on the application state: the command each action stands
// for (every action that changes something runs as a command through the one
// executor, so the executor's guards hold for a key exactly as for the menu),
// key presses matched against the bindings, the shortcut recorder, and the
// facts the catalogue's availability tests read.
//
// UI thread only.

#include <optional>

#include "commands/catalogue_availability.h"
#include "commands/keys_bindings.h"

namespace tamsel::app {

struct AppState;

// The command an action runs now, or none for an action that runs no
// command in this state (or whose operation has no command).
std::optional<commands::AppCommand> shortcut_action_command(const AppState& app,
                                                            const commands::ShortcutAction& action);

// Performs the action: refused while a live preview, a filter dialog or the
// pressure calibration is open, and where the page manager or the home
// screen refuses it; in the vector workspace an action a vector command
// stands for runs as that command (code 362).
void run_shortcut_action(AppState& app, const commands::ShortcutAction& action);

// The chord of the handler's packed form (`key_chord`: the scan code in the
// top byte, then Alt, Shift and Ctrl bytes).
commands::KeyChord key_chord_from_packed(std::uint32_t packed);

// A notice, an open filter dialog or live preview, the command palette, a
// pending save or export, a running Book export, or a modal window is open.
bool modal_state_open(const AppState& app);

// Matches a key press against `app.key_bindings` and runs the action; false
// (not consumed: the key goes on to the GUI) when nothing matches or the
// workspace refuses the action.
bool match_key_binding(AppState& app, const commands::KeyChord& chord);

// While a shortcut is being recorded: modifier keys and keys without a name
// are ignored, Escape ends the recording, any other key becomes the target's
// chord and the settings are saved. Returns whether a recording was running.
bool capture_shortcut_key(AppState& app, commands::KeyCode key, bool ctrl, bool shift, bool alt);

// Starts recording a chord for `action`.
void begin_shortcut_capture(AppState& app, const commands::ShortcutAction& action);

// The state the availability tests read.
commands::CommandFacts gather_command_facts(const AppState& app);

// Installs the catalogue view the command palette and Quick Access read.
void install_command_catalog(AppState& app);

}  // namespace tamsel::app
