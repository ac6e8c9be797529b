#include "render/reference_composite.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/panic.h"
#include "common/parallel.h"

namespace tamsel::render {

namespace {

using document::CompositeKind;
using document::CompositeOrderEntry;

constexpr std::size_t kRefTilePixels = 256 * 256;
constexpr std::uint32_t kRefTileSide = 256;

using RefImage = std::vector<Rgba>;
using RefAlpha = std::shared_ptr<const std::vector<float>>;  // null: an empty base

float reference_half_of(float v) { return static_cast<float>(static_cast<_Float16>(v)); }

// A tile's stored pixels, decoded; empty for no tile.
RefImage reference_decoded_tile(const document::TileSlots& slots, std::uint64_t tile) {
  if (tile >= slots.size() || !slots[tile]) return {};
  const std::vector<std::uint8_t> bytes = slots[tile]->rgba();
  RefImage out(kRefTilePixels);
  for (std::size_t i = 0; i < kRefTilePixels; ++i) out[i] = decode_page_texel(&bytes[i * 4]);
  return out;
}

// A mask tile's coverage (its red byte), empty when no mask tile applies.
std::vector<float> reference_mask_coverage(const document::TileSlots& slots, std::uint64_t tile) {
  if (tile >= slots.size() || !slots[tile]) return {};
  const std::vector<std::uint8_t> bytes = slots[tile]->rgba();
  std::vector<float> out(kRefTilePixels);
  for (std::size_t i = 0; i < kRefTilePixels; ++i) out[i] = bytes[i * 4] / 255.0f;
  return out;
}

std::vector<float> layer_mask_coverage(const document::Layer& layer, std::uint64_t tile) {
  if (!layer.mask || !layer.mask->enabled) return {};
  return reference_mask_coverage(layer.mask->slots, tile);
}

std::vector<float> folder_mask_coverage(const document::Document& doc, std::uint64_t folder_id,
                                        std::uint64_t tile) {
  const auto it = doc.folder_masks.find(folder_id);
  if (it == doc.folder_masks.end() || !it->second.enabled) return {};
  return reference_mask_coverage(it->second.slots, tile);
}

// A clip base: the alpha of `pixels`, through `mask` when one applies (drawn
// into a half-precision scratch texture on the GPU).
RefAlpha reference_base_alpha(const RefImage& pixels, const std::vector<float>& mask) {
  auto alpha = std::make_shared<std::vector<float>>(kRefTilePixels);
  for (std::size_t i = 0; i < kRefTilePixels; ++i) {
    (*alpha)[i] = mask.empty() ? pixels[i].a : reference_half_of(pixels[i].a * mask[i]);
  }
  return alpha;
}

struct RefLevel {
  RefImage pixels;
  bool base_present = false;
  RefAlpha base;
};

void reference_compose_into(RefLevel& level, const RefImage& source, const std::vector<float>& mask, const RefAlpha& clip,
                  bool clipped, float opacity, BlendMode mode, std::int32_t x0, std::int32_t y0) {
  for (std::size_t i = 0; i < kRefTilePixels; ++i) {
    float coverage = mask.empty() ? 1.0f : mask[i];
    if (clipped) coverage *= clip ? (*clip)[i] : 0.0f;
    const auto x = static_cast<std::uint32_t>(x0) + static_cast<std::uint32_t>(i % kRefTileSide);
    const auto y = static_cast<std::uint32_t>(y0) + static_cast<std::uint32_t>(i / kRefTileSide);
    level.pixels[i] = round_to_half(compose_pixel(level.pixels[i], source[i], coverage, opacity, mode, x, y));
  }
}

}  // namespace

Rgba round_to_half(Rgba c) { return {reference_half_of(c.r), reference_half_of(c.g), reference_half_of(c.b), reference_half_of(c.a)}; }

std::vector<Rgba> reference_compose_tile(const document::Document& document,
                                         std::span<const CompositeOrderEntry> order, std::uint64_t tile,
                                         std::uint32_t tiles_per_row, Rgba clear) {
  if (tiles_per_row == 0) panic("reference compose: a canvas without tile columns");
  const auto x0 = static_cast<std::int32_t>((tile % tiles_per_row) * kRefTileSide);
  const auto y0 = static_cast<std::int32_t>((tile / tiles_per_row) * kRefTileSide);
  std::vector<RefLevel> stack(1);
  stack[0].pixels.assign(kRefTilePixels, round_to_half(clear));
  bool skipping = false;
  std::uint64_t skip_id = 0;
  for (const CompositeOrderEntry& entry : order) {
    switch (entry.kind) {
      case CompositeKind::layer: {
        if (skipping) break;
        if (entry.layer_index >= document.layers.size()) panic("reference compose: a layer index past the list");
        const document::Layer& layer = document.layers[entry.layer_index];
        if (layer.adjustment) break;
        RefLevel& level = stack.back();
        const RefImage source = reference_decoded_tile(layer.pixels.slots, tile);
        const std::vector<float> mask = layer_mask_coverage(layer, tile);
        if (!layer.clipped) {
          level.base_present = true;
          level.base = source.empty() ? nullptr : reference_base_alpha(source, mask);
        }
        if (!layer.visible || source.empty()) break;
        const bool clipped = layer.clipped && level.base_present;
        reference_compose_into(level, source, mask, level.base, clipped, layer.opacity,
                     static_cast<BlendMode>(layer.blend_mode), x0, y0);
        break;
      }
      case CompositeKind::folder_begin: {
        if (skipping) break;
        if (!entry.visible) {
          skipping = true;
          skip_id = entry.folder_id;
          break;
        }
        if (entry.pass_through) break;
        RefLevel inner;
        if (entry.pass_through_isolated) {
          inner = stack.back();
        } else {
          inner.pixels.assign(kRefTilePixels, Rgba{});
        }
        stack.push_back(std::move(inner));
        break;
      }
      case CompositeKind::folder_end: {
        if (skipping) {
          if (entry.folder_id == skip_id) skipping = false;
          break;
        }
        if (entry.pass_through) break;
        if (stack.size() < 2) panic("reference compose: a folder end without its begin");
        RefLevel content = std::move(stack.back());
        stack.pop_back();
        RefLevel& level = stack.back();
        const document::Folder& folder = document.folders.at(static_cast<std::size_t>(entry.folder_index));
        const std::vector<float> mask = folder_mask_coverage(document, entry.folder_id, tile);
        if (entry.pass_through_isolated) {
          for (std::size_t i = 0; i < kRefTilePixels; ++i) {
            level.pixels[i] = round_to_half(
                fade_pixel(level.pixels[i], content.pixels[i], mask.empty() ? 1.0f : mask[i], folder.opacity));
          }
          level.base_present = content.base_present;
          level.base = content.base;
        } else {
          reference_compose_into(level, content.pixels, mask, nullptr, false, folder.opacity,
                       static_cast<BlendMode>(folder.blend_mode), x0, y0);
          level.base_present = true;
          level.base = reference_base_alpha(content.pixels, mask);
        }
        break;
      }
    }
  }
  return std::move(stack.front().pixels);
}

void reference_gaussian_blur(std::vector<Rgba>& image, std::uint32_t width, std::uint32_t height, float radius,
                             std::uint32_t margin) {
  if (image.size() < std::size_t{width} * height) panic("reference blur: the image is smaller than its size");
  const float sigma = std::max(radius, 0.0001f);
  const float k = -1.0f / (2.0f * sigma * sigma);
  const auto taps = static_cast<std::int64_t>(std::min<std::uint32_t>(margin, 384));
  std::vector<float> weights;
  float total = 0.0f;
  for (std::int64_t i = -taps; i <= taps; ++i) {
    weights.push_back(std::exp(static_cast<float>(i * i) * k));
    total += weights.back();
  }
  const auto pass = [&](bool vertical) {
    std::vector<Rgba> out(image.size());
    for (std::int64_t y = 0; y < height; ++y) {
      for (std::int64_t x = 0; x < width; ++x) {
        Rgba sum;
        for (std::int64_t i = -taps; i <= taps; ++i) {
          const std::int64_t sx = vertical ? x : std::clamp<std::int64_t>(x + i, 0, width - 1);
          const std::int64_t sy = vertical ? std::clamp<std::int64_t>(y + i, 0, height - 1) : y;
          const Rgba& c = image[static_cast<std::size_t>(sy * width + sx)];
          const float w = weights[static_cast<std::size_t>(i + taps)];
          sum = {sum.r + c.r * w, sum.g + c.g * w, sum.b + c.b * w, sum.a + c.a * w};
        }
        out[static_cast<std::size_t>(y * width + x)] =
            round_to_half({sum.r / total, sum.g / total, sum.b / total, sum.a / total});
      }
    }
    image = std::move(out);
  };
  pass(false);
  pass(true);
}

std::vector<std::uint8_t> reference_compose_canvas(const document::Document& document, std::uint32_t width,
                                                   std::uint32_t height, Rgba clear) {
  std::vector<std::uint8_t> out(std::size_t{width} * height * 4);
  if (width == 0 || height == 0) return out;
  const std::uint32_t columns = (width + kRefTileSide - 1) / kRefTileSide;
  const std::uint32_t rows = (height + kRefTileSide - 1) / kRefTileSide;
  const std::vector<CompositeOrderEntry> order = document::build_composite_order(document);
  parallel_for_rows(std::size_t{columns} * rows, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t t = begin; t < end; ++t) {
      const std::vector<Rgba> pixels = reference_compose_tile(document, order, t, columns, clear);
      const std::uint32_t x0 = static_cast<std::uint32_t>(t % columns) * kRefTileSide;
      const std::uint32_t y0 = static_cast<std::uint32_t>(t / columns) * kRefTileSide;
      for (std::uint32_t y = 0; y < kRefTileSide && y0 + y < height; ++y) {
        for (std::uint32_t x = 0; x < kRefTileSide && x0 + x < width; ++x) {
          encode_page_texel(pixels[std::size_t{y} * kRefTileSide + x],
                            &out[(std::size_t{y0 + y} * width + x0 + x) * 4]);
        }
      }
    }
  });
  return out;
}

}  // namespace tamsel::render
