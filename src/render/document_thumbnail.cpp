#include "render/document_thumbnail.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <string>

#include "common/panic.h"
#include "document/srgb_profile.h"
#include "render/flattened_image.h"

namespace tamsel::render {

namespace {

// One output sample's source span and normalised triangle weights.
struct TriangleTaps {
  std::uint32_t first = 0;
  std::vector<float> weights;
};

// Taps of a triangle (linear) filter from `source` samples to `target`
// samples; when reducing, the filter widens with the ratio so every source
// sample contributes.
std::vector<TriangleTaps> triangle_taps(std::uint32_t source, std::uint32_t target) {
  std::vector<TriangleTaps> taps(target);
  const double ratio = double(source) / double(target);
  const double spread = std::max(ratio, 1.0);
  for (std::uint32_t o = 0; o < target; ++o) {
    const double centre = (o + 0.5) * ratio;
    const auto first = static_cast<std::int64_t>(std::floor(centre - spread));
    const auto last = static_cast<std::int64_t>(std::ceil(centre + spread));
    TriangleTaps& t = taps[o];
    t.first = static_cast<std::uint32_t>(std::clamp<std::int64_t>(first, 0, source - 1));
    const auto end = static_cast<std::uint32_t>(std::clamp<std::int64_t>(last, t.first + 1, source));
    double sum = 0.0;
    for (std::uint32_t i = t.first; i < end; ++i) {
      const double w = std::max(0.0, 1.0 - std::abs((i + 0.5 - centre) / spread));
      t.weights.push_back(static_cast<float>(w));
      sum += w;
    }
    // A sample between taps (only possible at the very edge) takes the nearest.
    if (!(sum > 0.0)) {
      std::fill(t.weights.begin(), t.weights.end(), 0.0f);
      t.weights[0] = 1.0f;
      sum = 1.0;
    }
    for (float& w : t.weights) w = static_cast<float>(w / sum);
  }
  return taps;
}

std::vector<std::uint8_t> resample_triangle(std::span<const std::uint8_t> src, std::uint32_t sw, std::uint32_t sh,
                                            std::uint32_t dw, std::uint32_t dh) {
  std::vector<std::uint8_t> out(std::size_t{dw} * dh * 4, 0);
  if (sw == 0 || sh == 0) return out;
  const auto across = triangle_taps(sw, dw);
  const auto down = triangle_taps(sh, dh);
  // Rows first: sh x dw intermediate samples in float.
  std::vector<float> rows(std::size_t{sh} * dw * 4);
  for (std::uint32_t y = 0; y < sh; ++y) {
    const std::uint8_t* in = src.data() + std::size_t{y} * sw * 4;
    float* row = rows.data() + std::size_t{y} * dw * 4;
    for (std::uint32_t x = 0; x < dw; ++x) {
      const TriangleTaps& t = across[x];
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const std::uint8_t* p = in + (std::size_t{t.first} + k) * 4;
        for (int c = 0; c < 4; ++c) row[x * 4 + c] += t.weights[k] * p[c];
      }
    }
  }
  for (std::uint32_t y = 0; y < dh; ++y) {
    const TriangleTaps& t = down[y];
    for (std::uint32_t x = 0; x < dw; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const float* p = rows.data() + ((std::size_t{t.first} + k) * dw + x) * 4;
        for (int c = 0; c < 4; ++c) sum[c] += t.weights[k] * p[c];
      }
      std::uint8_t* o = out.data() + (std::size_t{y} * dw + x) * 4;
      for (int c = 0; c < 4; ++c) o[c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
    }
  }
  return out;
}

struct PngThumbnailSink {
  std::vector<std::uint8_t> bytes;
  std::string error;
};

void png_thumbnail_write(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngThumbnailSink*>(png_get_io_ptr(png));
  sink->bytes.insert(sink->bytes.end(), data, data + length);
}

void png_thumbnail_flush(png_structp) {}

[[noreturn]] void png_thumbnail_error(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngThumbnailSink*>(png_get_error_ptr(png));
  sink->error = message ? message : "unknown error";
  png_longjmp(png, 1);
}

void png_thumbnail_warning(png_structp, png_const_charp) {}

}  // namespace

Result<ThumbnailImage> render_document_thumbnail(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                                 std::uint32_t height) {
  const float scale = std::max(static_cast<float>(std::max(width, height)) / float(kDocumentThumbnailSide), 1.0f);
  const auto side = [scale](std::uint32_t v) {
    return std::max<std::uint32_t>(static_cast<std::uint32_t>(static_cast<float>(v) / scale), 1);
  };
  ThumbnailImage thumb;
  thumb.width = side(width);
  thumb.height = side(height);
  const std::uint64_t needed = std::uint64_t{width} * height * 4;
  if (pixels.size() < needed || (pixels.empty() && width != 0 && height != 0)) {
    return make_error(ErrorCode::invalid, "thumbnail source did not fit its buffer");
  }
  thumb.pixels = resample_triangle(pixels, width, height, thumb.width, thumb.height);
  return thumb;
}

Result<std::vector<std::uint8_t>> encode_png_thumbnail(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                                       std::uint32_t height) {
  const auto failed = [](const std::string& why) {
    return make_error(ErrorCode::io, "PNG encode failed: " + why);
  };
  if (width == 0 || height == 0) return failed("the image has no pixels");
  if (pixels.size() != std::uint64_t{width} * height * 4) return failed("the pixels do not match the image size");
  const std::vector<std::uint8_t>& profile = document::builtin_srgb_icc_profile();

  PngThumbnailSink sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, png_thumbnail_error, png_thumbnail_warning);
  if (!png) return failed("out of memory");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return failed("out of memory");
  }
  // Nothing with a destructor is created between here and the end of the
  // encode, so the error jump skips no clean-up.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return failed(sink.error);
  }
  png_set_write_fn(png, &sink, png_thumbnail_write, png_thumbnail_flush);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_set_iCCP(png, info, "sRGB built-in", PNG_COMPRESSION_TYPE_BASE, profile.data(),
               static_cast<png_uint_32>(profile.size()));
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < height; ++y) {
    png_write_row(png, pixels.data() + std::size_t{y} * width * 4);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::move(sink.bytes);
}

AlphaCrop crop_to_alpha_bounds(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height) {
  if (pixels.size() < std::uint64_t{width} * height * 4) panic("crop source holds width x height pixels");
  const AlphaBounds b = alpha_bounds(pixels, width, 0, 0, height, width);
  AlphaCrop crop;
  crop.left = std::min(static_cast<std::uint32_t>(b.left), width == 0 ? 0 : width - 1);
  crop.top = std::min(static_cast<std::uint32_t>(b.top), height == 0 ? 0 : height - 1);
  crop.width = std::max<std::uint32_t>(static_cast<std::uint32_t>(std::max(b.right - std::int32_t(crop.left), 0)), 1);
  crop.height = std::max<std::uint32_t>(static_cast<std::uint32_t>(std::max(b.bottom - std::int32_t(crop.top), 0)), 1);
  crop.pixels.assign(std::size_t{crop.width} * crop.height * 4, 0);
  for (std::uint32_t y = 0; y < crop.height; ++y) {
    const std::uint64_t sy = std::uint64_t{crop.top} + y;
    if (sy >= height) break;
    const std::uint32_t columns = std::min(crop.width, width - std::min(width, crop.left));
    std::copy_n(pixels.data() + (sy * width + crop.left) * 4, std::size_t{columns} * 4,
                crop.pixels.data() + std::size_t{y} * crop.width * 4);
  }
  return crop;
}

}  // namespace tamsel::render
