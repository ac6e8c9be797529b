#pragma once
// Adjustment lookup textures: an adjustment layer whose effect is a colour
// lookup (three tone curves, a colour table indexed by luminance, or a
// 33 x 33 x 33 colour cube) is applied on the GPU through a small RGBA16F
// texture. The cache keeps one per such layer, keyed by layer id, and is
// brought up to date once per document revision: a layer whose lookup is
// unchanged keeps its texture untouched, a changed one is uploaded again, and
// the entries of layers that lost their lookup (or are gone) are dropped.
//
// Texels: curves and the luminance table are 256 x 1 (red, green, blue of
// entry i, alpha 1), each value clamped to 0..1; the cube is 1089 x 33, its
// byte triples (divided by 255) filling the rows in their stored order.
// Values are stored as IEEE binary16, rounded to nearest, ties to even.
//
// UI thread (the GPU device's).

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "document/adjustment_compile.h"
#include "document/document.h"
#include "gpu/device.h"

namespace tamsel::render {

// IEEE 754 binary16 of a float: round to nearest, ties to even; NaN stays a
// NaN, overflow becomes infinity, tiny values become subnormals or zero.
std::uint16_t half_from_float(float value);

// The texel data of a compiled lookup (four halves per texel); none for a
// layer without one.
struct AdjustmentLookupTexels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint16_t> halves;
};
std::optional<AdjustmentLookupTexels> adjustment_lookup_texels(const document::CompiledAdjustment& compiled);

struct AdjustmentLookupTexture {
  gpu::Texture texture;
  gpu::TextureView view;
  AdjustmentLookupTexels texels;  // what the texture holds
};

struct AdjustmentLookupCache {
  std::unordered_map<std::uint64_t, AdjustmentLookupTexture> textures;
  // The document revision of the last refresh.
  std::optional<std::uint64_t> revision;
  std::uint64_t uploads = 0;  // textures written so far
};

// Does nothing while the document's revision is the one of the last refresh.
void refresh_adjustment_lookup_textures(gpu::Device& device, gpu::Queue& queue, const document::Document& doc,
                                        AdjustmentLookupCache& cache);

}  // namespace tamsel::render
