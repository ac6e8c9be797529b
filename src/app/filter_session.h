#pragma once
// The filter preview session: the Image > Adjustments and Filter menu entries
// work on the active layer's pixels (or, while its mask is being edited, on
// its mask) through one mechanism. The open dialog asks for a preview, which
// is written into the layer itself from the pixels held when the preview
// began; Apply commits it as one undo step, Cancel puts the saved tiles back
// untouched, and Repeat Last Filter applies the remembered request without a
// dialog. Previews are always computed from the held source, so refreshes
// never accumulate, and the layer a session began on stays its target even if
// the active layer changes.
//
// Threads: UI thread only. The pixel work goes to the data-parallel pool
// inside a call and has finished when the call returns; the scratch buffers
// are the state's and are reused from call to call.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "commands/app_command.h"
#include "document/tile_grid.h"
#include "paint/filter_request.h"
#include "paint/filter_run.h"

namespace tamsel::document {
struct Layer;
}

namespace tamsel::app {

struct AppState;

// A preview of the layer's pixels: the pixels (straight colour, canvas-sized
// RGBA8) and the tiles of the layer when it began, and the layer's id.
struct FilterPreviewSession {
  std::vector<std::uint8_t> source;
  document::TileSlots saved_tiles;
  std::uint64_t layer_id = 0;
};

// A preview of the layer's mask: the mask image (one byte per canvas pixel)
// when it began, and the layer's id.
struct MaskFilterSession {
  std::vector<std::uint8_t> source;
  std::uint64_t layer_id = 0;
};

enum class FilterTarget : std::uint8_t { pixels = 0, mask = 1, refused = 2 };

// What the filters call of subsystems that are built elsewhere. The defaults
// let every filter run on a plain document: nothing refuses, and held
// animation cels need no detaching.
class FilterServices {
 public:
  virtual ~FilterServices() = default;
  // The one-line status message beside the notice; shown as a short canvas
  // notice until the status line exists.
  virtual void set_status_message(AppState& app, std::string text);
  virtual bool animation_export_running(const AppState&) const { return false; }
  // False (after its own notice) when a generated effect layer has more than one owner.
  virtual bool refuse_ambiguous_effect_owner(AppState&, std::uint64_t /*layer_id*/) { return true; }
  // False (after its own notice) when live effects of the layers cannot be previewed safely.
  virtual bool check_live_effects_preview(AppState& app, std::span<const std::uint64_t> layer_ids,
                                          std::string_view tool_name);
  // The live preview registration: set after each layer preview refresh
  // (kind 4, the layer), dropped before an apply or cancel.
  virtual void register_live_preview(AppState& app, std::uint64_t layer_id);
  virtual void discard_live_preview(AppState& app);
  // Before a pixel edit in an animated document: 2 refuses, else bit 0 tells
  // that a history group was opened for the caller to close.
  virtual std::uint8_t detach_held_cels_for_edit(AppState&, std::uint64_t /*layer_id*/) { return 0; }
  // The layer's vector mask becomes pixels before its mask is filtered.
  virtual void convert_vector_mask_to_pixels(AppState&, document::Layer&) {}
  // Colour layers solved over the changed layer are solved again.
  virtual void queue_dependent_colorize_solves(AppState& app, std::uint64_t layer_id);
  // The animation frame the history's pixel entries belong to.
  virtual std::optional<std::uint32_t> history_frame(const AppState&) const { return std::nullopt; }
};

// What the application state keeps for filters.
struct FilterState {
  // Overwritten by every applied request that is not the identity.
  std::optional<paint::FilterRequest> last_filter;
  // At most one of the two is open.
  std::optional<FilterPreviewSession> preview;
  std::optional<MaskFilterSession> mask_preview;
  // Reused between calls: the preview image, one mask tile, the grey
  // expansion of a mask.
  std::vector<std::uint8_t> preview_scratch;
  std::vector<std::uint8_t> tile_scratch;
  std::vector<std::uint8_t> expansion_scratch;
  // The histogram the Levels and Curves dialogs show, and the layer it is of.
  std::optional<std::pair<std::uint64_t, paint::FilterHistogram>> histogram;
  std::shared_ptr<FilterServices> services;
};

FilterServices& filter_services(AppState& app);

// The request of a filter dialog's command (615, 616); none without a valid kind.
std::optional<paint::FilterRequest> filter_request_of_command(const commands::AppCommand& command);

// Command 615: starts a preview when none is open, else refreshes it.
void open_filter_preview(AppState& app, const paint::FilterRequest& request);
// Command 616: commits the request with undo (directly when no preview is open).
void apply_filter(AppState& app, const paint::FilterRequest& request);
// Command 617: puts back what the preview replaced, without undo.
void cancel_filter_preview(AppState& app);
// Command 344 and its shortcut.
void repeat_last_filter(AppState& app);
// Empties the open filter dialog slot.
void close_filter_dialog(AppState& app);

FilterTarget check_filter_target(AppState& app, std::uint8_t kind);
// True when a layer preview session was open (and has been refreshed).
bool refresh_layer_filter_preview(AppState& app, const paint::FilterRequest& request);
// True when a mask session was open (and has been refreshed, or ended
// because its layer or mask is gone).
bool refresh_mask_filter_preview(AppState& app, const paint::FilterRequest& request);

// The state's canvas, resolution and selection around `paint::run_filter_kernel`.
void run_filter_kernel(AppState& app, std::span<std::uint8_t> buffer, const paint::FilterRequest& request,
                       bool preview);
// Applies a request to the active layer's pixels with one undo step, when no session is open.
void apply_filter_to_layer(AppState& app, const paint::FilterRequest& request);

std::vector<std::uint8_t> filter_mask_pixels(AppState& app, std::span<const std::uint8_t> mask,
                                             const paint::FilterRequest& request, bool preview);
// Writes a mask image into the layer's mask; the changed tiles, ascending.
std::vector<std::uint64_t> write_mask_pixels(AppState& app, std::uint64_t layer_id, std::span<const std::uint8_t> mask);
void apply_filter_to_mask(AppState& app, const MaskFilterSession& session, const paint::FilterRequest& request);

Result<paint::FilterHistogram> compute_filter_histogram(AppState& app);
// The per-frame step: the histogram follows the active layer while a Curves
// or Levels dialog is open, and is dropped otherwise.
void refresh_filter_histogram(AppState& app);

}  // namespace tamsel::app
