#include "document/format/format_checks.h"

#include <cmath>
#include <string>

#include "document/format/record_codec.h"

namespace tamsel::format {

Status check_native_format_version(uint32_t version) {
  if (version < 1 || version > kCurrentFormatVersion)
    return make_error(ErrorCode::unsupported, "unsupported file version " + std::to_string(version));
  return ok_status();
}

Result<CanvasHeader> check_canvas_header(uint32_t tile_size, uint32_t width, uint32_t height,
                                         float dpi) {
  if (tile_size != kTileSize)
    return make_error(ErrorCode::unsupported, "file tile size does not match this build");
  if (width < 1 || width > kMaxCanvasSide || height < 1 || height > kMaxCanvasSide)
    return make_error(ErrorCode::invalid, "file has an invalid canvas size");
  if (!std::isfinite(dpi) || !(dpi > 0.0f))
    return make_error(ErrorCode::invalid, "file has an invalid DPI");
  return CanvasHeader{width, height, dpi};
}

Result<CanvasHeader> check_legacy_canvas_size(uint32_t size, uint32_t tile_size) {
  if (tile_size != kTileSize)
    return make_error(ErrorCode::unsupported, "file tile size does not match this build");
  if (size < 1 || size > kMaxCanvasSide || size % kTileSize != 0)
    return make_error(ErrorCode::invalid, "file has an invalid canvas size");
  return CanvasHeader{size, size, 96.0f};
}

}  // namespace tamsel::format
