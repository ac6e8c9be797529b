#pragma once
// The application's side of the pixel selection: recording a change as one
// undo step, the toolbar anchor, the Feather option, the empty selection of a
// new canvas and the upload of the selection's GPU copy. UI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "document/selection_mask.h"

namespace tamsel::app {

struct AppState;

// Pushes `delta` as one selection undo step (marks the document modified and
// asks for a redraw); nothing when absent. True when a step was pushed.
bool push_selection_change(AppState& app, std::optional<document::SelectionDelta> delta);
// The whole old mask as one undo step, when it differs from the mask.
bool record_whole_selection_change(AppState& app, std::span<const std::uint8_t> old_mask);
// The change from `old_mask` as its smallest record, when anything changed.
bool record_selection_change(AppState& app, std::span<const std::uint8_t> old_mask);

// Below the middle of the selection's bounds, or absent without a selection.
void update_selection_toolbar_anchor(AppState& app);

// An empty selection for a width x height canvas, feathered by the option.
void reset_selection_for_canvas(AppState& app, std::uint32_t width, std::uint32_t height);

// The Feather option (code 502): clamped to 0..250, also the selection's feather.
void store_feather_option(AppState& app, float value);

// The working memory a selection command may take beyond the selection itself.
inline constexpr std::uint64_t kSelectionWorkBudget = std::uint64_t{2} << 30;
// Whether `bytes_per_pixel` bytes per canvas pixel fit that budget (saturating
// arithmetic); otherwise a notice titled `title` names the amount and the
// budget and the caller allocates nothing.
bool selection_work_fits(AppState& app, std::uint64_t bytes_per_pixel, std::string_view title);

// Hands the selection's queued rectangles to its GPU texture (per frame).
void upload_selection_texture(AppState& app);

}  // namespace tamsel::app
