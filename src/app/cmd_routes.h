#pragma once
// Which family of commands owns each command code, and the code sets the
// executor's guards test. Every code from 0 to 700 belongs to exactly one
// family, except the few numbers no command uses (`kUnownedCodes`).
//
// Pure tables; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tamsel::app {

inline constexpr std::uint16_t kLastCommandCode = 700;

// The families in the order the executor offers a command to them.
enum class CommandFamily : std::uint8_t {
  file = 0,        // new, open, save, export, recent, recovery, home, undo/redo, preferences, language, mode
  book,            // Books
  layer,           // layers, folders, fill and generated layers, masks, paper and stroke layers
  vector,          // vector objects
  palette,         // swatch palettes and palette import
  brush_setting,   // the edited brush's settings and the pen pressure calibration
  theme_symmetry,  // custom theme, symmetry and perspective guides
  ruler_guide,     // rulers and guides
  brush_preset,    // brush presets
  help,            // help, updates and timelapse
  edit,            // tools, selection, clipboard, transform, crop, warp, fill options
  image,           // image, filters, view, document tabs, quit
  animation,       // animation
};
inline constexpr std::size_t kCommandFamilyCount = 13;

// The numbers between 0 and 700 that no command uses.
inline constexpr std::array<std::uint16_t, 7> kUnownedCodes = {438, 439, 440, 442, 443, 444, 445};

// The owner of a code; none for an unused number or one past 700.
std::optional<CommandFamily> command_owner(std::uint16_t code);
std::string_view command_family_name(CommandFamily family);

// Codes dropped while a stroke or another canvas gesture is under way: they
// change the layer stack or the pixels the gesture works on.
bool blocked_during_gesture(std::uint16_t code);
// Codes refused while a Book is open: they would create, open, restore or
// switch a standalone document.
bool refused_while_book_open(std::uint16_t code);
// Codes refused while a Book is open because a Book's pages share one size.
bool resizes_book_page(std::uint16_t code);

// Codes the guards let through.
inline constexpr std::uint16_t kCodeCancelQuit = 490;
inline constexpr bool is_calibration_code(std::uint16_t code) { return code >= 310 && code <= 313; }
inline constexpr bool is_layer_effects_editor_code(std::uint16_t code) {
  return code == 99 || code == 100 || code == 101 || code == 107;
}
inline constexpr bool is_filter_preview_code(std::uint16_t code) { return code >= 615 && code <= 617; }
// Cancelling a filter preview and the answers to a replace or lossy-export prompt.
inline constexpr bool answers_pending_confirmation(std::uint16_t code) {
  return code == 617 || (code >= 622 && code <= 625);
}
inline constexpr std::uint16_t kCodeCancelBookExport = 44;
inline constexpr std::uint16_t kCodeSave = 50;
inline constexpr std::uint16_t kCodeSaveAs = 51;
inline constexpr std::uint16_t kCodeCloseDocumentTab = 486;
inline constexpr bool commits_tool_sessions_first(std::uint16_t code) {
  return code == 332 || code == 333 || code == 340 || code == 341;
}

}  // namespace tamsel::app
