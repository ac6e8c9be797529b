#include "paint/brush_tip_import.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tamsel::paint {

namespace {

// One axis of the tent resample: its source and destination lengths.
struct TipAxis {
  std::uint32_t src_len = 0, dst_len = 0;
};

// Weights of the source samples that make destination sample `d`.
void tip_tent_weights(const TipAxis& axis, std::uint32_t d, std::vector<std::pair<std::uint32_t, float>>& out) {
  out.clear();
  const double scale = static_cast<double>(axis.dst_len) / axis.src_len;  // below 1 when shrinking
  const double support = scale < 1.0 ? 1.0 / scale : 1.0;
  const double centre = (d + 0.5) / scale - 0.5;
  const auto first = static_cast<std::int64_t>(std::floor(centre - support));
  const auto last = static_cast<std::int64_t>(std::ceil(centre + support));
  double total = 0.0;
  for (std::int64_t s = std::max<std::int64_t>(first, 0); s <= std::min<std::int64_t>(last, axis.src_len - 1); ++s) {
    const double w = 1.0 - std::fabs(static_cast<double>(s) - centre) / support;
    if (w <= 0.0) continue;
    out.emplace_back(static_cast<std::uint32_t>(s), static_cast<float>(w));
    total += w;
  }
  if (out.empty()) {
    const auto nearest = static_cast<std::uint32_t>(std::clamp<double>(std::round(centre), 0.0, axis.src_len - 1.0));
    out.emplace_back(nearest, 1.0f);
    return;
  }
  for (auto& entry : out) entry.second = static_cast<float>(entry.second / total);
}

RgbaImage tip_shrink_tent(const RgbaImage& src, std::uint32_t dw, std::uint32_t dh) {
  // Rows first, into floats, then columns.
  std::vector<float> rows(static_cast<std::size_t>(dw) * src.height * 4, 0.0f);
  std::vector<std::pair<std::uint32_t, float>> weights;
  const TipAxis across{src.width, dw};
  for (std::uint32_t x = 0; x < dw; ++x) {
    tip_tent_weights(across, x, weights);
    for (std::uint32_t y = 0; y < src.height; ++y) {
      float* out = &rows[(static_cast<std::size_t>(y) * dw + x) * 4];
      for (const auto& [s, w] : weights) {
        const std::uint8_t* in = &src.pixels[(static_cast<std::size_t>(y) * src.width + s) * 4];
        for (int c = 0; c < 4; ++c) out[c] += w * in[c];
      }
    }
  }
  RgbaImage dst;
  dst.width = dw;
  dst.height = dh;
  dst.pixels.assign(static_cast<std::size_t>(dw) * dh * 4, 0);
  const TipAxis down{src.height, dh};
  for (std::uint32_t y = 0; y < dh; ++y) {
    tip_tent_weights(down, y, weights);
    for (std::uint32_t x = 0; x < dw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (const auto& [s, w] : weights) {
        const float* in = &rows[(static_cast<std::size_t>(s) * dw + x) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += w * in[c];
      }
      std::uint8_t* out = &dst.pixels[(static_cast<std::size_t>(y) * dw + x) * 4];
      for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>(std::clamp(acc[c] + 0.5f, 0.0f, 255.0f));
    }
  }
  return dst;
}

}  // namespace

TipImage brush_tip_mask_from_image(const RgbaImage& image) {
  TipImage tip;
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  if (count == 0 || image.pixels.size() < count * 4) return tip;
  const std::uint32_t longer = std::max(image.width, image.height);
  RgbaImage reduced;
  const RgbaImage* src = &image;
  if (longer > kMaxImportedTipSide) {
    const float s = static_cast<float>(kMaxImportedTipSide) / static_cast<float>(longer);
    const auto side = [s](std::uint32_t v) {
      return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(static_cast<float>(v) * s));
    };
    reduced = tip_shrink_tent(image, side(image.width), side(image.height));
    src = &reduced;
  }
  const std::size_t n = static_cast<std::size_t>(src->width) * src->height;
  bool opaque = true;
  for (std::size_t i = 0; i < n && opaque; ++i) opaque = src->pixels[i * 4 + 3] > 249;
  tip.width = src->width;
  tip.height = src->height;
  tip.pixels.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = &src->pixels[i * 4];
    if (opaque) {
      const float luma = 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
      tip.pixels[i] = static_cast<std::uint8_t>(std::clamp(255.0f - luma + 0.5f, 0.0f, 255.0f));
    } else {
      tip.pixels[i] = p[3];
    }
  }
  return tip;
}

bool tip_mask_has_coverage(const TipImage& tip) {
  return std::any_of(tip.pixels.begin(), tip.pixels.end(), [](std::uint8_t v) { return v != 0; });
}

}  // namespace tamsel::paint
