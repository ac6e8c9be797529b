#pragma once
// What the home screen shows in a frame: its recent works as shown
// (`HomeRecentView`, built when the recent list is refreshed) and its
// per-frame inputs (`HomeScreenView`), built from the frame's home inputs;
// the New Document dialog request the page writes; and the codes of the
// commands the page queues.
//
// Thread use: UI thread only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "ui/ui_pass_inputs.h"

namespace tamsel::ui {

inline constexpr std::uint16_t kCodeNewDocument = 0;
inline constexpr std::uint16_t kCodeShowOpenDialog = 1;
inline constexpr std::uint16_t kCodeOpenNativeDocument = 9;
inline constexpr std::uint16_t kCodeToggleHomeScreen = 11;
inline constexpr std::uint16_t kCodeForgetRecentWork = 12;
inline constexpr std::uint16_t kCodeDismissHomeIntro = 13;
inline constexpr std::uint16_t kCodeShowInFileManager = 14;
inline constexpr std::uint16_t kCodeSetShowHomeOnStartup = 16;
inline constexpr std::uint16_t kCodeNewBookDialog = 21;
inline constexpr std::uint16_t kCodeOpenBookProject = 24;

struct HomeScreenView {
  std::vector<HomeRecentView> recent_works;  // most recent first; only while visible
  std::optional<settings::LastCanvas> last_canvas;
  bool visible = false;
  bool document_open = false;  // a document or a Book is open behind the home screen
  bool show_on_startup = true;
  bool books_allowed = true;
  bool intro_visible = false;
};

// The New Document dialog's opening request: the size, then the dialog's own
// fields, which 0xFFFF, 0xFF and zero bytes leave at their defaults.
struct NewDocumentDialogRequest {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float dpi = 0.0f;
  std::uint16_t field_u16 = 0xFFFF;
  std::uint8_t field_u8 = 0xFF;
  std::array<std::uint8_t, 4> bytes{};
  friend bool operator==(const NewDocumentDialogRequest&, const NewDocumentDialogRequest&) = default;
};

// What New Canvas and "More sizes…" ask of the dialog: 2048 x 2048 at 72 DPI.
NewDocumentDialogRequest home_new_canvas_request();

// The name a recent work shows: its file name without the last extension
// ("Issue 3.final" for "Issue 3.final.tamselbook"); a name that starts with
// its only dot, and "..", stay whole; a path without a file name shows whole.
// Bytes that are not UTF-8 become U+FFFD.
std::string home_display_name(const std::filesystem::path& path);

// The key of a work's thumbnail and widget ids: a 64-bit FNV-1a hash of its path.
std::uint64_t home_thumbnail_key(const std::filesystem::path& path);

// How long ago a work was opened, from seconds since 1970: empty when never
// recorded (0); else, with the age clamped at 0 (a clock before 1970 counts
// as 0), "Just now" under 2 minutes, then whole minutes ("59 min ago"),
// hours, "Yesterday" from 24 to 48 hours, days, weeks ("1 w ago"), 30-day
// months ("1 mo ago") and 365-day years ("1 y ago").
std::string home_time_text(std::uint64_t last_opened, std::uint64_t now);

// The view of a settings entry; `now` is seconds since 1970, `missing` whether
// the file's metadata could not be read.
HomeRecentView home_recent_view_of(const settings::HomeRecentEntry& entry, std::uint64_t now, bool missing);

// The view of a frame's home inputs: the refreshed recent works only while visible.
HomeScreenView home_screen_view_from(const HomeInputs& inputs, bool visible);

// The glyph (a code point of the icon font, as UTF-8) and label of a work's kind.
struct HomeWorkKind {
  std::string_view glyph;
  std::string_view label;
};
HomeWorkKind home_work_kind(const HomeRecentView& work);

}  // namespace tamsel::ui
