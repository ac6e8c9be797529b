#pragma once
// Small drawing and layout helpers every panel, menu and dialog uses: text
// measuring and eliding, the theme's separators, the dialog button row, the
// card-and-dots icon and counts with thousands separators. They keep no state
// between frames.
//
// Thread use: UI thread only, inside a UI pass (format_with_thousands_separators: any thread).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui {

struct EllipsisResult {
  std::string text;
  bool cut = false;  // the text is not the whole input
  friend bool operator==(const EllipsisResult&, const EllipsisResult&) = default;
};

// Width in points of `text` on one line in `font`, as the toolkit draws it.
float measure_text_width(Context& ctx, const Style& style, std::string_view text, const FontId& font);

// `text` cut to fit `max_width` with a trailing "…" (never inside a character).
EllipsisResult elide_text_to_width(Ui& ui, std::string_view text, const FontId& font, float max_width);
// The same with a caller's measure (tests count the measurements).
EllipsisResult elide_text_with(const std::function<float(std::string_view)>& measure, std::string_view text,
                               float max_width);

// A horizontal rule across the available width, 5 points of space on each side.
void paint_theme_separator(Ui& ui);
// A vertical rule one interactive row high.
void paint_theme_vertical_separator(Ui& ui);

struct DialogButtons {
  std::string_view primary_label;
  std::vector<std::string_view> extra_labels;
  std::vector<bool> extra_enabled;  // per extra button; missing entries are enabled
  std::vector<std::optional<std::string_view>> extra_hover_texts;
  std::optional<std::string_view> cancel_label;  // none: no cancel button
  std::optional<std::string_view> primary_hover_text;
  std::optional<std::string_view> cancel_hover_text;
  bool primary_enabled = true;
};

struct DialogButtonChoice {
  enum class Kind : std::uint8_t { nothing, primary, cancel, extra };
  Kind kind = Kind::nothing;
  std::size_t extra_index = 0;  // for Kind::extra: index in extra_labels
  friend bool operator==(const DialogButtonChoice&, const DialogButtonChoice&) = default;
};

// Ids of the row's buttons under the Ui's id.
inline constexpr const char* kDialogPrimaryId = "dialog_primary";
inline constexpr const char* kDialogCancelId = "dialog_cancel";
inline constexpr const char* kDialogExtraId = "dialog_extra";  // combined with the index

// The button row at the foot of a modal dialog (after its content, once per frame).
DialogButtonChoice show_dialog_buttons(Ui& ui, const DialogButtons& buttons);

// The card-with-tab and three dots icon, in `on_accent` when active, else `icon`.
void paint_card_dots_icon(const ThemePalette& palette, const Painter& painter, Rect rect, bool active);

// Decimal with "," between groups of three digits: 1234567 -> "1,234,567".
std::string format_with_thousands_separators(std::uint64_t value);

// A colour editor for an RGBA colour whose swatch shows the colour opaque
// (editing it changes red, green and blue only), then the "Alpha" value field
// 0..255 with its hover text. Changed when either part changed the colour.
Response alpha_field(Ui& ui, std::array<std::uint8_t, 4>& rgba);

}  // namespace tamsel::ui
