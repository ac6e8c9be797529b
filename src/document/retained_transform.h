#pragma once
// The checks a retained transform passes before a layer keeps it: the
// unpacking of its packed source image, whether it still fits the canvas,
// and the memory it may take.
//
// Pure; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "document/layer_payloads.h"
#include "document/tile_snapshots.h"

namespace tamsel::document {

// A layer keeps at most this many bytes of retained source for re-editing.
inline constexpr uint64_t kRetainedTransformBudget = 268435456;

// width x height x 4 RGBA8 bytes of an image packed as a tile is: method 0
// and exactly that many raw bytes, or method 1 and (u32 run, u32 pixel)
// pairs, each run at least 1, adding up to exactly width x height pixels.
// Nothing for anything else (empty input, another method, a zero run, too
// many or too few pixels, or 2^62 pixels or more).
std::optional<std::vector<uint8_t>> unpack_packed_image(std::span<const uint8_t> packed, uint32_t width,
                                                        uint32_t height);
// Whether `unpack_packed_image` would accept the bytes, without unpacking.
bool packed_image_is_valid(std::span<const uint8_t> packed, uint32_t width, uint32_t height);

// Packs width x height x 4 RGBA8 bytes as `unpack_packed_image` reads them:
// runs of equal pixels (method 1), given up for the raw bytes (method 0) as
// soon as the runs would be longer than the raw pixels.
std::vector<uint8_t> pack_rgba8_image(std::span<const uint8_t> rgba);

// The number of 256-pixel tiles of a canvas, the largest u32 when it does not fit.
uint32_t canvas_tile_count(uint32_t width, uint32_t height);

// Whether the record can still be reopened on a canvas of this size: the
// source rectangle inside the canvas, every coordinate finite and within
// max(W, H, 1) x 4 + 65,536, warp counts 2..64 with columns x rows points
// (at most 4,096), affine content bounds inside the canvas with the scales'
// magnitudes in [1/1024, 1024] (a mirrored transform has a negative scale and
// stays re-editable), and at least one original tile, each index below the
// tile count and listed once.
bool retained_transform_fits_canvas(const RetainedTransform& record, uint32_t width, uint32_t height,
                                    uint32_t tile_count);

// What a layer pays to keep the record: the packed source, every present
// packed original tile and 8 bytes per warp point (saturating). A record is
// kept while this is at most `kRetainedTransformBudget`.
uint64_t retained_transform_size_estimate(const RetainedTransform& record);

// The canvas tile indices of the record's original tiles, in stored order.
std::vector<uint64_t> retained_tile_indices(const RetainedTransform& record);

// 64-bit FNV-1a over each item's index and its tile's pixels (an empty slot
// hashes a marker instead), in list order: equal pixels give an equal
// fingerprint whatever packing the tiles carry.
uint64_t fingerprint_tiles_fnv1a(const TileSnapshotList& tiles);

}  // namespace tamsel::document
