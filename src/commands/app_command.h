#pragma once
// A command value: a 16-bit command code and its payload. Menus, shortcuts,
// the command palette and dialog buttons queue commands; the executor is the
// one place that carries them out. Later codes add payload kinds here.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tamsel::commands {

// Codes that other areas name directly.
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

// A point in canvas pixels (the centre a view is to move to...).
struct CanvasPointPayload {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const CanvasPointPayload&, const CanvasPointPayload&) = default;
};

// No payload, a flag, a number, a text (a language tag, a version...) or a canvas point.
using CommandPayload = std::variant<NoPayload, bool, std::int64_t, std::optional<std::string>, CanvasPointPayload>;

struct AppCommand {
  std::uint16_t code = 0;
  CommandPayload payload;
  friend bool operator==(const AppCommand&, const AppCommand&) = default;
};

}  // namespace tamsel::commands
