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

namespace tamsel::commands {

// Codes that other areas name directly.
inline constexpr std::uint16_t kCodeSetUiLanguage = 81;
inline constexpr std::uint16_t kCodeSetViewFlag = 312;
inline constexpr std::uint16_t kCodeToggleViewFlag = 313;
inline constexpr std::uint16_t kCodeImportReferenceImages = 601;
// Ends a queued command list; what follows it is not run.
inline constexpr std::uint16_t kCodeEndOfCommands = 0xFFFF;

struct NoPayload {
  friend bool operator==(const NoPayload&, const NoPayload&) = default;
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

// No payload, a flag, a number, a text (a language tag, a version...), a new
// document's size, or a file path (opening, forgetting or showing a file).
using CommandPayload = std::variant<NoPayload, bool, std::int64_t, std::optional<std::string>,
                                    NewDocumentPayload,
                                    std::filesystem::path>;

struct AppCommand {
  std::uint16_t code = 0;
  CommandPayload payload;
  friend bool operator==(const AppCommand&, const AppCommand&) = default;
};

}  // namespace tamsel::commands
