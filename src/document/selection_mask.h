#pragma once
// The pixel selection of the open document: one byte per canvas pixel (0 not
// selected, 255 fully selected), the coverage plane into which the shape being
// drawn is written, the bounds of both, the list of selected 256 x 256 tiles
// and the queue of uploads that keeps the GPU copy of the mask in step. Every
// change of the selection goes through the operations here, so the bounds,
// `has_selection`, the tile list and the GPU copy never fall behind the bytes.
//
// Invariants after every operation: mask and coverage hold width x height
// bytes; `has_selection` equals `bounds.present` and the mask is zero outside
// `bounds`; the coverage is zero outside `coverage_bounds`; the queued uploads
// bring the GPU copy to the mask; the tile cache is absent or matches the mask.
//
// Threads: UI thread only. Feather passes over large rectangles run on the
// data-parallel pool and are joined before they return.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "document/history_entry.h"

namespace tamsel::document {

// An optional inclusive pixel rectangle (columns x0..=x1, rows y0..=y1).
struct PixelBounds {
  bool present = false;
  std::uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const PixelBounds&, const PixelBounds&) = default;
};

// How a new coverage combines with the base selection.
enum class SelectionMode : std::uint8_t { replace = 0, add = 1, subtract = 2, intersect = 3 };
// The mode of a stored byte; values above 3 are Replace.
SelectionMode selection_mode_from_byte(std::uint8_t b);

// A rectangle of the mask the GPU copy must take (`whole`: all of it).
struct SelectionTextureWrite {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  bool whole = false;
  friend bool operator==(const SelectionTextureWrite&, const SelectionTextureWrite&) = default;
};

inline constexpr float kMaxSelectionFeather = 250.0f;
inline constexpr std::uint64_t kSelectionTileSide = 256;

struct SelectionMask {
  PixelBounds coverage_bounds;           // what the last coverage writer wrote
  PixelBounds previous_coverage_bounds;  // `coverage_bounds` at the last composition
  PixelBounds bounds;                    // the non-zero bytes of `mask`
  std::vector<uint8_t> mask;             // width x height, row-major, top row first
  std::vector<uint8_t> coverage;         // the shape being applied, same layout
  // Uploads still owed to the GPU copy, oldest first; the canvas renderer
  // drains them. Each rectangle's rows are `width` bytes apart in `mask`.
  std::vector<SelectionTextureWrite> texture_writes;
  uint32_t width = 0;
  uint32_t height = 0;
  // `selected_tile_indices` computed once per selection state.
  mutable std::optional<std::vector<std::uint64_t>> selected_tiles_cache;
  float feather = 0;  // pixels, 0..250: softens every coverage before composition
  bool has_selection = false;
  bool outline_valid = false;  // the marching-ants outline matches the mask
};

// A feather value as the store keeps it: clamped to 0..250, 0 when not finite.
float clamp_selection_feather(float f);

// An empty selection of a width x height canvas (both planes zero), with the
// whole GPU copy queued for upload. The caller sets `feather` afterwards.
SelectionMask create_canvas_byte_texture(uint32_t width, uint32_t height);

// Installs `bytes` as the mask (or an all-zero mask when its length is not the
// mask's) and returns the mask as it was. Recomputes the bounds; uploads all.
std::vector<uint8_t> replace_selection_mask(SelectionMask& sel, std::span<const uint8_t> bytes);

// Zero-fills the selected rectangle and uploads it; no selection afterwards.
// The coverage is left alone.
void clear_selection_mask(SelectionMask& sel);

// For callers that wrote `mask` directly: recomputes the bounds and
// `has_selection` over the whole mask and uploads all of it.
void refresh_selection_after_edit(SelectionMask& sel);
// The bounds and `has_selection` over the whole mask, without an upload.
// `height` follows the mask's length when `width` is set.
void recompute_selection_bounds(SelectionMask& sel);

// Copies the non-zero bytes of `plane` (rows of `width`) into the coverage,
// sets `coverage_bounds` to them and composes.
void set_coverage_from_plane(SelectionMask& sel, std::span<const uint8_t> plane, SelectionMode mode,
                             std::span<const uint8_t> base);

// Anti-aliased rectangle coverage between two canvas points, then composes.
void set_coverage_rect(SelectionMask& sel, float p0x, float p0y, float p1x, float p1y, SelectionMode mode,
                       std::span<const uint8_t> base);

// Zero-fills the previous `coverage_bounds` rectangle of the coverage and
// makes `coverage_bounds` absent; the first step of every coverage writer.
void clear_coverage(SelectionMask& sel);

// Feathers the coverage (when `feather` >= 0.5) and combines it with `base`
// into the mask inside the union of the selection's and both coverage
// rectangles. A base whose length is not the mask's makes the mode Replace.
void compose_selection(SelectionMask& sel, SelectionMode mode, std::span<const uint8_t> base);

// Indices (row-major, tiles_per_row = ceil(width / 256)) of the 256 x 256
// canvas tiles holding a non-zero mask byte; cached until the mask changes.
std::vector<std::uint64_t> selected_tile_indices(const SelectionMask& sel);

// The undo record of the change from `old_mask` to the current mask: the
// changed rectangle's old bytes, or the whole old mask packed, whichever is
// smaller. Nothing when nothing changed or the planes cannot be compared.
std::optional<SelectionDelta> build_selection_delta(const SelectionMask& sel, std::span<const uint8_t> old_mask);

// The whole old mask packed, when it has the mask's length and differs from it.
std::optional<SelectionDelta> whole_selection_delta(const SelectionMask& sel, std::span<const uint8_t> old_mask);

// Exchanges the delta's bytes with the mask, so that the same record then
// holds the other side of the change. False (nothing changed) when the record
// does not fit the mask.
bool apply_selection_delta(SelectionMask& sel, SelectionDelta& delta);

// The floating selection toolbar's canvas point: below the middle of the
// selection's bounds; nothing without a selection.
struct CanvasAnchor {
  float x = 0, y = 0;
  friend bool operator==(const CanvasAnchor&, const CanvasAnchor&) = default;
};
std::optional<CanvasAnchor> selection_toolbar_anchor_of(const SelectionMask& sel);

}  // namespace tamsel::document
