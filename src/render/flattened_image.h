#pragma once
// The document as plain pixels: the whole composite flattened into one shared
// RGBA8 image (cached until the next edit), one layer's tiles or one mask
// assembled on the GPU and read back, and the bounds of an image's visible
// pixels.
//
// Images are W x H x 4 bytes, rows top to bottom without gaps, R G B A, with
// the tiles' values as stored (colour premultiplied by alpha, sRGB-encoded).
// Mask images are W x H bytes: the red channel of the mask's tiles.
//
// Threads: the GPU functions and `flattened_canvas_image` run on the UI thread
// and use the device's queue from there; the images they hand out are
// immutable and may go to a worker. `alpha_bounds` is pure.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "document/tile_grid.h"
#include "gpu/device.h"
#include "gpu/tile_device_health.h"
#include "render/gpu_tile_device.h"
#include "render/layer_readback.h"

namespace tamsel::render {

// Copies recorded into one command buffer before it is submitted.
inline constexpr std::size_t kTileCopiesPerSubmission = 64;

using SharedRgbaImage = std::shared_ptr<const std::vector<std::uint8_t>>;

// Bounds of the pixels whose alpha is not 0; bottom and right exclusive.
struct AlphaBounds {
  std::int32_t top = 0;
  std::int32_t left = 0;
  std::int32_t bottom = 0;
  std::int32_t right = 0;
  friend bool operator==(const AlphaBounds&, const AlphaBounds&) = default;
};

// Scans rows [first_row, end_row) and columns [first_column, end_column) of
// an image `row_width` pixels wide. All 0 when the region is empty or holds no
// visible pixel. The region must lie inside `rgba` (a broken invariant stops
// the process).
AlphaBounds alpha_bounds(std::span<const std::uint8_t> rgba, std::uint32_t row_width, std::uint32_t first_row,
                         std::uint32_t first_column, std::uint32_t end_row, std::uint32_t end_column);

// The rows of the rectangle (x, y, width, height) of mip level 0 of an RGBA8
// texture (copy source), read through mappable buffers of at most 64 MiB each
// and returned without padding. Each band waits for the device at most
// `wait` (the work submitted before it included). Fails with the text of what
// went wrong: a rectangle outside the texture, a refused copy, a device wait
// that failed or timed out, or a mapping that failed.
Result<std::vector<std::uint8_t>> read_back_texture_region(
    gpu::Device& device, gpu::Queue& queue, const gpu::Texture& texture, std::uint32_t x, std::uint32_t y,
    std::uint32_t width, std::uint32_t height, std::chrono::nanoseconds wait = gpu::kDefaultPollTimeout);

// How long the flatten waits for the full composite and its readback. A
// large canvas of many layers on a slow (CPU) device takes far longer than a
// frame; a device that finishes nothing in this time is taken as failed, so a
// hung device cannot freeze a save for good.
inline constexpr std::chrono::seconds kCanvasReadbackWait{120};

// A canvas-sized RGBA8 sRGB texture (copy destination and source) that tile
// images are assembled in; callers keep one and lend it to each call.
gpu::Texture create_tile_image_target(gpu::Device& device, std::uint32_t width, std::uint32_t height);

// One layer's slots (row-major over ceil(W/256) x ceil(H/256) tiles; empty
// slots and slots past the list are transparent) assembled in `target` by
// texture copies, at most 64 per submission, and read back. Fails with the
// display text of the first residency error (copies recorded so far are
// dropped unsubmitted) or with the readback's text.
Result<std::vector<std::uint8_t>> render_tiles_to_rgba(gpu::Device& device, gpu::Queue& queue, GpuTileDevice& tiles,
                                                      const document::TileSlots& slots, const gpu::Texture& target,
                                                      std::uint32_t width, std::uint32_t height);

// A mask grid the same way, over opaque white (a missing tile leaves the
// layer visible), returned as its red channel: W x H bytes.
Result<std::vector<std::uint8_t>> render_mask_grid_to_gray(gpu::Device& device, gpu::Queue& queue,
                                                          GpuTileDevice& tiles, const document::TileSlots& mask,
                                                          const gpu::Texture& target, std::uint32_t width,
                                                          std::uint32_t height);

// ---- the flattened document

// Pixel work that may still be pending when the document is read as pixels;
// each must land first so the image shows the committed document. An empty
// hook means nothing of that kind can be pending. Hooks that commit work
// invalidate the canvas, which empties the flattened-image cache.
struct PendingPixelWork {
  // Waits, within the commit deadline, for the brush worker's pending stroke
  // and commits it.
  std::function<void()> finish_pending_stroke;
  // Takes the pending layer-stroke re-render request out of the state and,
  // when its layer still exists, re-renders that layer's strokes in the
  // request's rectangle.
  std::function<void()> rerender_pending_layer_strokes;
  std::function<void()> run_queued_fills;
  std::function<void()> solve_pending_colorize_layers;
};

// Runs the hooks in their order: stroke, layer strokes, fills, Colorize.
void finish_pending_pixel_work(const PendingPixelWork& work);

// Finishes the pending work, renders the full composite into `canvas` (mip
// level 0, RGBA8) with `render_composite` and reads the canvas rectangle
// (0, 0, W, H) back, waiting at most kCanvasReadbackWait. None when the render
// or the readback fails.
std::optional<std::vector<std::uint8_t>> prepare_canvas_readback(
    const PendingPixelWork& work, const std::function<Status()>& render_composite, gpu::Device& device,
    gpu::Queue& queue, const gpu::Texture& canvas, CanvasSize size);

struct FlattenSources {
  // The tile store's failure record; a recorded failure means no image.
  const gpu::GpuDeviceHealth* health = nullptr;
  PendingPixelWork pending;
  // The canvas size once the pending work is done.
  std::function<CanvasSize()> canvas_size;
  // `prepare_canvas_readback` over the application's renderer.
  std::function<std::optional<std::vector<std::uint8_t>>()> prepare_readback;
};

// The committed document flattened to one shared image: finishes the pending
// work, then answers the cached image when it has exactly W x H x 4 bytes,
// else renders and reads back a new one and caches it (replacing the old).
// None when the tile store holds a recorded failure (before or after the
// pending work; the cache is then left alone) or when the readback fails (the
// cache is then empty).
SharedRgbaImage flattened_canvas_image(SharedRgbaImage& cache, const FlattenSources& sources);

}  // namespace tamsel::render
