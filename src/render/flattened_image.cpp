#include "render/flattened_image.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/panic.h"
#include "document/document.h"
#include "render/tile_grid_cell.h"

namespace tamsel::render {

namespace {

// One readback buffer holds at most this many bytes; taller regions are read
// in bands so a large canvas never needs one huge mappable buffer.
constexpr std::uint64_t kFlattenReadbackBandBytes = std::uint64_t{64} << 20;

// Reads one band of rows into `out` (rows of width * 4 bytes, starting at
// `out_offset`). `stride` is the aligned row pitch of the buffer.
Status read_back_texture_band(gpu::Device& device, gpu::Queue& queue, const gpu::Texture& texture,
                              std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t rows,
                              std::uint32_t stride, std::chrono::nanoseconds wait, std::vector<std::uint8_t>& out,
                              std::size_t out_offset) {
  const std::uint64_t bytes = std::uint64_t{stride} * rows;
  gpu::Buffer buffer =
      device.create_buffer({"flatten readback", bytes, gpu::BufferUsage::map_read | gpu::BufferUsage::copy_dst});
  if (!buffer.is_valid()) return make_error(ErrorCode::io, std::string(gpu::kBufferMapFailed));
  gpu::CommandEncoder encoder = device.create_command_encoder("flatten readback");
  encoder.copy_texture_to_buffer({texture, 0, {x, y, 0}}, {buffer, {0, stride, rows}}, {width, rows, 1});
  gpu::CommandBuffer commands = encoder.finish();
  // A refused copy would leave whatever the buffer held: never an image.
  if (!commands.is_valid()) return make_error(ErrorCode::io, "copy to readback buffer refused");
  queue.submit({commands});
  auto outcome = std::make_shared<std::optional<gpu::MapStatus>>();
  buffer.map_async(gpu::MapMode::read, 0, bytes, [outcome](gpu::MapStatus status) { *outcome = status; });
  if (Status polled = device.poll(gpu::PollType::wait, wait); !polled) {
    buffer.unmap();
    return make_error(polled.error().code, std::string(gpu::kDevicePollFailed));
  }
  if (!outcome->has_value() || **outcome != gpu::MapStatus::success) {
    buffer.unmap();
    return make_error(ErrorCode::io, std::string(gpu::kBufferMapFailed));
  }
  const auto mapped = buffer.get_mapped_range(0, bytes);
  if (mapped.size() != bytes) {
    buffer.unmap();
    return make_error(ErrorCode::io, std::string(gpu::kBufferMapFailed));
  }
  const std::size_t row_bytes = std::size_t{width} * 4;
  for (std::uint32_t r = 0; r < rows; ++r) {
    std::memcpy(out.data() + out_offset + r * row_bytes, mapped.data() + std::size_t{r} * stride, row_bytes);
  }
  buffer.unmap();
  return ok_status();
}

// Clears `target` to `clear`, copies every present slot's tile into place in
// submissions of at most 64 copies, and reads the canvas rectangle back.
Result<std::vector<std::uint8_t>> assemble_tiles_in_target(gpu::Device& device, gpu::Queue& queue,
                                                           GpuTileDevice& tiles, const document::TileSlots& slots,
                                                           const gpu::Texture& target, std::uint32_t width,
                                                           std::uint32_t height, gpu::Color clear) {
  {
    gpu::CommandEncoder encoder = device.create_command_encoder("tile image clear");
    encoder.begin_render_pass({"tile image clear", {{target.create_view(), gpu::LoadOp::clear, gpu::StoreOp::store,
                                                     clear}}})
        .end();
    queue.submit({encoder.finish()});
  }
  const document::GridSize grid = document::canvas_grid_size(width, height);
  const std::uint64_t columns = grid.columns;
  const std::uint64_t count = std::min<std::uint64_t>(grid.tile_count, slots.size());
  std::optional<gpu::CommandEncoder> encoder;
  std::size_t recorded = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    Result<std::optional<ResidentTile>> found = render_optional_layer_tile(tiles, slots, i);
    if (!found) return std::move(found).error();
    if (!*found) continue;
    const ResidentTile& resident = **found;
    const TileGridCell cell = render_tile_grid_cell(i, columns, document::kTileSide, document::kTileSide);
    const auto x = static_cast<std::uint32_t>(cell.x), y = static_cast<std::uint32_t>(cell.y);
    if (!encoder) encoder = device.create_command_encoder("tile image copies");
    encoder->copy_texture_to_texture(
        {resident.page.texture, 0, {resident.column * document::kTileSide, resident.row * document::kTileSide, 0}},
        {target, 0, {x, y, 0}},
        {std::min(document::kTileSide, width - x), std::min(document::kTileSide, height - y), 1});
    if (++recorded == kTileCopiesPerSubmission) {
      queue.submit({encoder->finish()});
      encoder.reset();
      recorded = 0;
    }
  }
  if (encoder) queue.submit({encoder->finish()});
  return read_back_texture_region(device, queue, target, 0, 0, width, height);
}

}  // namespace

AlphaBounds alpha_bounds(std::span<const std::uint8_t> rgba, std::uint32_t row_width, std::uint32_t first_row,
                         std::uint32_t first_column, std::uint32_t end_row, std::uint32_t end_column) {
  if (first_column >= end_column || first_row >= end_row) return {};
  if (end_column > row_width || std::uint64_t{end_row} * row_width * 4 > rgba.size()) {
    panic("alpha bounds region lies inside the image");
  }
  std::uint32_t top = 0, bottom = 0, left = std::numeric_limits<std::uint32_t>::max(), right = 0;
  bool any = false;
  for (std::uint32_t y = first_row; y < end_row; ++y) {
    const std::uint8_t* row = rgba.data() + std::size_t{y} * row_width * 4;
    std::uint32_t first = end_column, last = 0;
    for (std::uint32_t x = first_column; x < end_column; ++x) {
      if (row[std::size_t{x} * 4 + 3] != 0) {
        if (first == end_column) first = x;
        last = x;
      }
    }
    if (first == end_column) continue;
    if (!any) top = y;
    any = true;
    bottom = y + 1;
    left = std::min(left, first);
    right = std::max(right, last + 1);
  }
  if (!any) return {};
  return {static_cast<std::int32_t>(top), static_cast<std::int32_t>(left), static_cast<std::int32_t>(bottom),
          static_cast<std::int32_t>(right)};
}

Result<std::vector<std::uint8_t>> read_back_texture_region(gpu::Device& device, gpu::Queue& queue,
                                                           const gpu::Texture& texture, std::uint32_t x,
                                                           std::uint32_t y, std::uint32_t width,
                                                           std::uint32_t height, std::chrono::nanoseconds wait) {
  if (gpu::bytes_per_texel(texture.format()) != 4) {
    return make_error(ErrorCode::invalid, "the readback texture is not RGBA8");
  }
  const gpu::Extent3d size = texture.size();
  if (std::uint64_t{x} + width > size.width || std::uint64_t{y} + height > size.height) {
    return make_error(ErrorCode::invalid, "the readback rectangle lies outside the texture");
  }
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
  if (out.empty()) return out;
  const std::uint32_t row_bytes = width * 4;
  const std::uint32_t stride = (row_bytes + gpu::kCopyBytesPerRowAlignment - 1) / gpu::kCopyBytesPerRowAlignment *
                               gpu::kCopyBytesPerRowAlignment;
  const auto band_rows =
      static_cast<std::uint32_t>(std::clamp<std::uint64_t>(kFlattenReadbackBandBytes / stride, 1, height));
  for (std::uint32_t done = 0; done < height; done += band_rows) {
    const std::uint32_t rows = std::min(band_rows, height - done);
    Status band = read_back_texture_band(device, queue, texture, x, y + done, width, rows, stride, wait, out,
                                         std::size_t{done} * row_bytes);
    if (!band) return band.error();
  }
  return out;
}

gpu::Texture create_tile_image_target(gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  return device.create_texture({"tile image",
                                {std::max(width, 1u), std::max(height, 1u), 1},
                                1,
                                gpu::TextureDimension::d2,
                                gpu::TextureFormat::rgba8_unorm_srgb,
                                gpu::TextureUsage::copy_dst | gpu::TextureUsage::copy_src |
                                    gpu::TextureUsage::render_attachment,
                                {}});
}

Result<std::vector<std::uint8_t>> render_tiles_to_rgba(gpu::Device& device, gpu::Queue& queue, GpuTileDevice& tiles,
                                                      const document::TileSlots& slots, const gpu::Texture& target,
                                                      std::uint32_t width, std::uint32_t height) {
  return assemble_tiles_in_target(device, queue, tiles, slots, target, width, height, {0.0, 0.0, 0.0, 0.0});
}

Result<std::vector<std::uint8_t>> render_mask_grid_to_gray(gpu::Device& device, gpu::Queue& queue,
                                                          GpuTileDevice& tiles, const document::TileSlots& mask,
                                                          const gpu::Texture& target, std::uint32_t width,
                                                          std::uint32_t height) {
  auto rgba = assemble_tiles_in_target(device, queue, tiles, mask, target, width, height, {1.0, 1.0, 1.0, 1.0});
  if (!rgba) return std::move(rgba).error();
  std::vector<std::uint8_t> gray(rgba->size() / 4);
  for (std::size_t i = 0; i < gray.size(); ++i) gray[i] = (*rgba)[i * 4];
  return gray;
}

void finish_pending_pixel_work(const PendingPixelWork& work) {
  for (const auto* hook : {&work.finish_pending_stroke, &work.rerender_pending_layer_strokes, &work.run_queued_fills,
                           &work.solve_pending_colorize_layers}) {
    if (*hook) (*hook)();
  }
}

std::optional<std::vector<std::uint8_t>> prepare_canvas_readback(
    const PendingPixelWork& work, const std::function<Status()>& render_composite, gpu::Device& device,
    gpu::Queue& queue, const gpu::Texture& canvas, CanvasSize size) {
  finish_pending_pixel_work(work);
  if (!render_composite || !render_composite()) return std::nullopt;
  auto pixels = read_back_texture_region(device, queue, canvas, 0, 0, size.width, size.height, kCanvasReadbackWait);
  if (!pixels) return std::nullopt;
  return std::move(pixels).value();
}

SharedRgbaImage flattened_canvas_image(SharedRgbaImage& cache, const FlattenSources& sources) {
  const auto failed = [&] { return sources.health && gpu::gpu_device_last_failure(*sources.health).has_value(); };
  if (failed()) return nullptr;
  finish_pending_pixel_work(sources.pending);
  const CanvasSize size = sources.canvas_size ? sources.canvas_size() : CanvasSize{};
  if (failed()) return nullptr;
  // The pending work may have committed edits, which empty the cache: test it
  // only now.
  const std::uint64_t bytes = std::uint64_t{size.width} * size.height * 4;
  if (cache && cache->size() == bytes) return cache;
  std::optional<std::vector<std::uint8_t>> pixels;
  if (sources.prepare_readback) pixels = sources.prepare_readback();
  if (!pixels || pixels->size() != bytes) {
    cache.reset();
    return nullptr;
  }
  cache = std::make_shared<const std::vector<std::uint8_t>>(std::move(*pixels));
  return cache;
}

}  // namespace tamsel::render
