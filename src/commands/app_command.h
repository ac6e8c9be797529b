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
inline constexpr std::uint16_t kCodeSavePressureCalibration = 312;
inline constexpr std::uint16_t kCodeCancelPressureCalibration = 313;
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

// 255: a swatch palette's new name.
struct PaletteRename {
  std::uint64_t palette = 0;
  std::string name;
  friend bool operator==(const PaletteRename&, const PaletteRename&) = default;
};

// 257 adds the colour to the active palette, 258 removes the swatch at
// (palette, swatch), 259 gives that swatch the colour.
struct SwatchPayload {
  std::array<std::uint8_t, 3> color{};
  std::uint64_t palette = 0;
  std::uint64_t swatch = 0;
  friend bool operator==(const SwatchPayload&, const SwatchPayload&) = default;
};

// 269-271: a brush's size, flow or roundness dynamics as the brush editor
// sends them: a gamma exponent, or (without one) a list of curve points.
struct BrushDynamicsPayload {
  std::optional<float> gamma;
  std::vector<std::array<float, 2>> points;
  float minimum = 0.0f;
  float speed = 0.0f;
  float tilt = 0.0f;
  float random = 0.0f;
  std::uint8_t pressure_on = 0;
  friend bool operator==(const BrushDynamicsPayload&, const BrushDynamicsPayload&) = default;
};

// 272: the tip's angle (radians), angle jitter and orientation mode.
struct TipAnglePayload {
  float angle = 0.0f;
  float jitter = 0.0f;
  std::uint8_t orientation = 0;
  friend bool operator==(const TipAnglePayload&, const TipAnglePayload&) = default;
};

// 273: hue, saturation and luminosity jitter per stamp and per stroke.
struct ColorJitterPayload {
  std::array<float, 3> per_stamp{};
  std::array<float, 3> per_stroke{};
  friend bool operator==(const ColorJitterPayload&, const ColorJitterPayload&) = default;
};

// 290: two flags (random horizontal and vertical mirroring).
struct FlagPairPayload {
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  friend bool operator==(const FlagPairPayload&, const FlagPairPayload&) = default;
};

// 299: colour mixing (model 0 standard, 1 perceptual).
struct ColorMixingPayload {
  std::uint8_t model = 0;
  float amount = 0.0f;
  float density = 0.0f;
  float stretch = 0.0f;
  float brightness = 0.0f;
  friend bool operator==(const ColorMixingPayload&, const ColorMixingPayload&) = default;
};

// 307/308: a custom UI theme's colours (RGB); no text or icon colour: derived.
struct CustomThemePayload {
  std::array<std::uint8_t, 3> base{};
  std::array<std::uint8_t, 3> accent{};
  std::optional<std::array<std::uint8_t, 3>> text;
  std::optional<std::array<std::uint8_t, 3>> icon;
  friend bool operator==(const CustomThemePayload&, const CustomThemePayload&) = default;
};

// 310: pen pressures to fit the calibration curve to; none: the ones recorded.
struct PressureSamplesPayload {
  std::optional<std::vector<float>> samples;
  friend bool operator==(const PressureSamplesPayload&, const PressureSamplesPayload&) = default;
};

// 7: one backup of the start-up recovery offer: the backup file (a Book's
// ends in ".tamselbook") and the file of the document it belongs to (absent
// for a document that was never saved).
struct RecoveryOfferEntry {
  std::filesystem::path backup_path;
  std::optional<std::filesystem::path> document_path;
  friend bool operator==(const RecoveryOfferEntry&, const RecoveryOfferEntry&) = default;
};

// No payload, a flag, a whole number, a text (a language tag, a version...), a file
// path (opening, forgetting or showing a file), a canvas point, a colour, a real number (a size, a
// scale, an opacity), a target with its value, a record of the kinds above,
// several numbers, a gradient (420, 422), a shortcut action (643) or the offered backups (7).
using CommandPayload =
    std::variant<NoPayload, bool, std::int64_t, std::optional<std::string>, ShapeSizeValues, PendingBookAction,
                 SaveBookAsChoice, ModeSwitchChoice, OutputTarget, NameChange, ProofSetupValues, FilterDialogValues,
                 LayerEffectsValues, NewDocumentPayload, std::filesystem::path,
                 CanvasPointPayload, ColorPayload, double, TargetPayload, ValuesPayload,
                 settings::ToolGradient, ShortcutAction, PaletteRename, SwatchPayload, BrushDynamicsPayload,
                 TipAnglePayload, ColorJitterPayload, FlagPairPayload, ColorMixingPayload, PressureSamplesPayload,
                 CustomThemePayload, std::vector<RecoveryOfferEntry>>;

struct AppCommand {
  std::uint16_t code = 0;
  CommandPayload payload;
  friend bool operator==(const AppCommand&, const AppCommand&) = default;
};

}  // namespace tamsel::commands
