#pragma once
// A command value: a 16-bit command code and its payload. Menus, shortcuts,
// the command palette and dialog buttons queue commands; the executor is the
// one place that carries them out. Later codes add payload kinds here.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commands/keys_actions.h"
#include "settings/settings.h"

namespace tamsel::commands {

// Codes that other areas name directly.
inline constexpr std::uint16_t kCodeRedo = 67;
inline constexpr std::uint16_t kCodeUndo = 68;
inline constexpr std::uint16_t kCodeSetUiLanguage = 81;
inline constexpr std::uint16_t kCodeSetViewFlag = 312;
inline constexpr std::uint16_t kCodeToggleViewFlag = 313;
inline constexpr std::uint16_t kCodeImportReferenceImages = 601;
inline constexpr std::uint16_t kCodeCentreViewOn = 463;
// Ends a queued command list; what follows it is not run.
inline constexpr std::uint16_t kCodeEndOfCommands = 0xFFFF;

struct NoPayload {
  friend bool operator==(const NoPayload&, const NoPayload&) = default;
};

// ---- Payloads of the commands that dialogs and prompts queue.

// 196: create a vector shape of exact size at a canvas position.
struct ShapeSizeValues {
  std::uint8_t tool = 255;
  float x = 0.0f;
  float y = 0.0f;
  float first = 0.0f;   // width, or the length of a line
  float second = 0.0f;  // height, or the angle of a line in degrees
  friend bool operator==(const ShapeSizeValues&, const ShapeSizeValues&) = default;
};

// The Book action that waits for an unsaved Book to be saved or discarded:
// 0 close the Book, 1 replace it with a new Book, 2 open another Book (its
// path and a byte), 3 quit.
struct PendingBookAction {
  std::int32_t kind = 0;
  std::string path;
  std::uint8_t flag = 0;
  friend bool operator==(const PendingBookAction&, const PendingBookAction&) = default;
};

// 651/652: Save Book As (choice 0 or 1) with the trimmed name and, for 652,
// the action that waited for it.
struct SaveBookAsChoice {
  std::uint8_t choice = 0;
  std::string name;
  std::optional<PendingBookAction> follow_up;
  friend bool operator==(const SaveBookAsChoice&, const SaveBookAsChoice&) = default;
};

// 508/509: the workspace mode asked for and whether to stop asking.
struct ModeSwitchChoice {
  std::uint8_t target_mode = 0;
  std::uint8_t skip_prompt = 0;
  friend bool operator==(const ModeSwitchChoice&, const ModeSwitchChoice&) = default;
};

// 15: show a finished export's output.
struct OutputTarget {
  std::string path;
  std::uint8_t kind = 0;
  friend bool operator==(const OutputTarget&, const OutputTarget&) = default;
};

// 655: rename a workspace.
struct NameChange {
  std::string name;
  std::string previous;
  friend bool operator==(const NameChange&, const NameChange&) = default;
};

// 698: Proof Setup closed without its own buttons.
struct ProofSetupValues {
  std::optional<std::string> profile_path;
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  friend bool operator==(const ProofSetupValues&, const ProofSetupValues&) = default;
};

// 615/616: the filter dialog's record (its kind and parameter values).
struct FilterDialogValues {
  std::uint8_t kind = 255;
  std::vector<double> values;
  friend bool operator==(const FilterDialogValues&, const FilterDialogValues&) = default;
};

// 99/100: the layer effects being edited, for preview or to apply.
struct LayerEffectsValues {
  std::uint64_t layer_id = 0;
  std::vector<std::uint8_t> effects;    // the effects record in its saved form
  std::vector<std::uint8_t> companion;  // the companion list in its saved form
  friend bool operator==(const LayerEffectsValues&, const LayerEffectsValues&) = default;
};

// 46/47: a colour as red, green, blue and alpha; for 47 (a fill) absent means none.
struct ColorPayload {
  std::optional<std::array<std::uint8_t, 4>> rgba;
  friend bool operator==(const ColorPayload&, const ColorPayload&) = default;
};

// Command 0: a new document of this size in this workspace.
struct NewDocumentPayload {
  std::optional<std::array<std::uint8_t, 4>> background;  // RGBA; none: transparent
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float dpi = 72.0f;
  std::uint8_t flags = 0;
  std::uint8_t workspace_mode = 0;  // 0 illustration, 1 vector, 2 animation
  friend bool operator==(const NewDocumentPayload&, const NewDocumentPayload&) = default;
};

// A point in canvas pixels (the centre a view is to move to...).
struct CanvasPointPayload {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const CanvasPointPayload&, const CanvasPointPayload&) = default;
};

// A layer, folder or channel (by id or by index, as the code says) with the
// value or text a command gives it: a new name, a mode, a blend mode, an
// opacity, a colour label (absent: none), a place in the stack.
struct TargetPayload {
  std::uint64_t target = 0;
  std::optional<double> value;
  std::string text;
  friend bool operator==(const TargetPayload&, const TargetPayload&) = default;
};

// Several numbers in a fixed order, as the code says: two layer ids (407),
// a zoom mode and factor (458), a view offset (463), the reference board's
// view (604), a canvas or image size (613, 614), a Liquefy step (334), a
// selection edge change (341), a tool strip slot (342), four snapping
// switches (450).
struct ValuesPayload {
  std::vector<double> values;
  friend bool operator==(const ValuesPayload&, const ValuesPayload&) = default;
};

// No payload, a flag, a whole number, a text (a language tag, a version...), a file
// path (opening, forgetting or showing a file), a canvas point, a colour, a real number (a size, a
// scale, an opacity), a target with its value, a record of the kinds above,
// several numbers, a gradient (420, 422) or a shortcut action (643).
using CommandPayload =
    std::variant<NoPayload, bool, std::int64_t, std::optional<std::string>, ShapeSizeValues, PendingBookAction,
                 SaveBookAsChoice, ModeSwitchChoice, OutputTarget, NameChange, ProofSetupValues, FilterDialogValues,
                 LayerEffectsValues, NewDocumentPayload, std::filesystem::path,
                 CanvasPointPayload, ColorPayload, double, TargetPayload, ValuesPayload,
                 settings::ToolGradient, ShortcutAction>;

struct AppCommand {
  std::uint16_t code = 0;
  CommandPayload payload;
  friend bool operator==(const AppCommand&, const AppCommand&) = default;
};

}  // namespace tamsel::commands
