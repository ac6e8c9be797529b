#pragma once
// Delete and Delete Outside: the selected pixels (or everything that is not
// selected) leave the selected layers, erased on the GPU tile by tile into
// new tiles, as one undo step; partly selected pixels lose the share their
// selection byte gives. While the user edits a layer mask the same commands
// clear the mask instead, on the CPU. Cut is Copy followed by the erase,
// with refusals for layers whose pixels cannot simply be erased. The
// Transform tool lifts the selected pixels out of their layers with the
// quiet form, which leaves its history group open for the session.
//
// Failures of the tile store come back before anything changed; the
// commands drop them without a notice (the device-lost handling shows its own).
//
// UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "commands/app_command.h"
#include "render/gpu_tile_device.h"
#include "render/selection_erase.h"

namespace tamsel::document {
struct Layer;
}

namespace tamsel::app {

struct AppState;

enum class DeleteMode : std::uint8_t { inside = 0, outside = 1 };

// What Delete and Cut call of subsystems built elsewhere; the defaults let
// them run on a plain document.
class SelectionDeleteServices {
 public:
  virtual ~SelectionDeleteServices() = default;
  // The current frame shows the layer through a transform keyframe.
  virtual bool is_layer_key_transformed(const AppState& app, std::uint64_t layer_id) const;
  // Before a pixel edit in an animated document: 2 refuses, else bit 0 tells
  // that a history group was opened for the caller to close.
  virtual std::uint8_t detach_held_cels_for_edit(AppState& app, std::uint64_t layer_id);
  virtual void convert_vector_mask_to_pixels(AppState& app, document::Layer& layer);
  virtual void set_status_message(AppState& app, std::string text);
  // The Copy half of Cut: false when nothing was copied (Cut then stops).
  virtual bool copy_layer_pixels_to_clipboard(AppState& app);
  virtual bool copy_mask_to_clipboard(AppState& app);
  virtual void publish_clipboard_image(AppState& app);
  // Cut in the Vector workspace cuts the selected objects instead.
  virtual void cut_vector_objects(AppState& app);
};

// What the application state keeps for Delete and Cut: the erase's GPU
// resources, made on first use, and the services (none: the defaults).
struct SelectionDeleteState {
  std::optional<render::SelectionEraseResources> erase;
  std::shared_ptr<SelectionDeleteServices> services;
};

inline constexpr const char* kDeleteInsideName = "Delete inside a selection";

// Commands 367 (Delete) and 368 (Delete Outside): the mask variant while the
// active layer's mask is being edited and something is selected, else the
// pixel erase. The result is not reported further.
void delete_selection_command(AppState& app, DeleteMode mode);

// The pixel erase of the selected layers (see the header comment). True when
// it ran to its end (also when no target had a tile among the candidates);
// false when it was refused or nothing is selected. `quiet`: no generated
// effect owner checks, the dependants are not told (only the tiles are
// marked), and the history group it opens stays open for the caller.
Result<bool> delete_inside_selection(AppState& app, DeleteMode mode, bool quiet);

// The GPU erase of one layer's listed tiles into new tiles (the layer is not
// changed): the old tiles as `previous`, one erased tile per index.
Result<render::TileCopies> erase_selected_pixels_in_tiles(AppState& app, std::size_t layer_index,
                                                          std::span<const std::uint64_t> tiles, DeleteMode mode);

// The mask variant on the active layer: each mask byte is scaled by the share
// of the selection it keeps. True when a byte changed (one mask entry is
// recorded); false when refused or when nothing changed.
Result<bool> clear_mask_in_selection(AppState& app, DeleteMode mode);

// Command 346: Cut to Clipboard.
void cut_to_clipboard(AppState& app);

// The erase step of a single-layer Cut: none when it erased or had nothing to
// do; a tile store failure otherwise.
std::optional<Error> erase_cut_pixels(AppState& app);

// The operation bodies (clipboard_ops.cpp lists them).
void clear_pixels_in_selection_operation(AppState& app, const commands::AppCommand& command);
void cut_operation(AppState& app, const commands::AppCommand& command);

}  // namespace tamsel::app
