#include "render/adjustment_lookup_textures.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>
#include <unordered_set>

namespace tamsel::render {
namespace {

constexpr std::uint16_t kHalfOne = 0x3C00;

float lookup_unit(float v) { return std::isnan(v) ? v : std::clamp(v, 0.0f, 1.0f); }

void put_lookup_texel(std::vector<std::uint16_t>& out, std::size_t i, float r, float g, float b) {
  out[i * 4 + 0] = half_from_float(lookup_unit(r));
  out[i * 4 + 1] = half_from_float(lookup_unit(g));
  out[i * 4 + 2] = half_from_float(lookup_unit(b));
  out[i * 4 + 3] = kHalfOne;
}

}  // namespace

std::uint16_t half_from_float(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
  const std::uint32_t exponent = (bits >> 23) & 0xFFu;
  std::uint32_t mantissa = bits & 0x7FFFFFu;
  if (exponent == 0xFF) {  // infinity, or NaN (kept quiet and non-zero)
    return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa != 0 ? 0x200u | (mantissa >> 13) : 0u));
  }
  const int e = static_cast<int>(exponent) - 127 + 15;
  if (e >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
  if (e <= 0) {
    if (e < -10) return sign;  // below half the smallest subnormal
    mantissa |= 0x800000u;     // the implicit bit
    const int shift = 14 - e;  // 24-bit significand down to the subnormal's 10 bits
    const std::uint32_t half = mantissa >> shift;
    const std::uint32_t rest = mantissa & ((1u << shift) - 1);
    const std::uint32_t midway = 1u << (shift - 1);
    const std::uint32_t rounded = half + ((rest > midway || (rest == midway && (half & 1u))) ? 1u : 0u);
    return static_cast<std::uint16_t>(sign | rounded);
  }
  std::uint32_t half = (static_cast<std::uint32_t>(e) << 10) | (mantissa >> 13);
  const std::uint32_t rest = mantissa & 0x1FFFu;
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // a carry may reach infinity, as it should
  return static_cast<std::uint16_t>(sign | half);
}

std::optional<AdjustmentLookupTexels> adjustment_lookup_texels(const document::CompiledAdjustment& compiled) {
  AdjustmentLookupTexels out;
  // Curves and the luminance table: one row of 256 texels.
  const auto row = [&out](auto&& rgb_of) {
    out.width = 256;
    out.height = 1;
    out.halves.assign(std::size_t{256} * 4, 0);
    for (std::size_t i = 0; i < 256; ++i) {
      const std::array<float, 3> c = rgb_of(i);
      put_lookup_texel(out.halves, i, c[0], c[1], c[2]);
    }
    return out;
  };
  if (const auto* curves = std::get_if<document::ChannelTables>(&compiled))
    return row([&](std::size_t i) {
      return std::array<float, 3>{curves->tables[0][i], curves->tables[1][i], curves->tables[2][i]};
    });
  if (const auto* table = std::get_if<document::LuminanceColorTable>(&compiled))
    return row([&](std::size_t i) { return table->entries[i]; });
  if (const auto* cube = std::get_if<document::ColorLattice>(&compiled)) {
    out.width = document::kLatticeEdge * document::kLatticeEdge;
    out.height = document::kLatticeEdge;
    out.halves.assign(std::size_t{out.width} * out.height * 4, 0);
    // A short cube leaves its missing texels zero.
    const std::size_t n = std::min<std::size_t>(cube->data.size() / 3, std::size_t{out.width} * out.height);
    for (std::size_t i = 0; i < n; ++i)
      put_lookup_texel(out.halves, i, cube->data[i * 3] / 255.0f, cube->data[i * 3 + 1] / 255.0f,
                       cube->data[i * 3 + 2] / 255.0f);
    return out;
  }
  return std::nullopt;
}

void refresh_adjustment_lookup_textures(gpu::Device& device, gpu::Queue& queue, const document::Document& doc,
                                        AdjustmentLookupCache& cache) {
  if (cache.revision == doc.revision) return;
  cache.revision = doc.revision;
  std::unordered_set<std::uint64_t> kept;
  for (const document::Layer& layer : doc.layers) {
    if (!layer.adjustment) continue;
    std::optional<AdjustmentLookupTexels> texels = adjustment_lookup_texels(layer.adjustment->compiled);
    if (!texels) continue;
    kept.insert(layer.id);
    const auto found = cache.textures.find(layer.id);
    if (found != cache.textures.end() && found->second.texels.width == texels->width &&
        found->second.texels.height == texels->height && found->second.texels.halves == texels->halves)
      continue;
    AdjustmentLookupTexture entry;
    entry.texture = device.create_texture({"adjustment lookup",
                                           {texels->width, texels->height, 1},
                                           1,
                                           gpu::TextureDimension::d2,
                                           gpu::TextureFormat::rgba16_float,
                                           gpu::TextureUsage::copy_dst | gpu::TextureUsage::texture_binding,
                                           {}});
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(texels->halves.data()),
                                              texels->halves.size() * sizeof(std::uint16_t));
    queue.write_texture({entry.texture, 0, {0, 0, 0}}, bytes, {0, texels->width * 8, texels->height},
                        {texels->width, texels->height, 1});
    entry.view = entry.texture.create_view();
    entry.texels = std::move(*texels);
    cache.textures.insert_or_assign(layer.id, std::move(entry));
    cache.uploads += 1;
  }
  std::erase_if(cache.textures, [&](const auto& item) { return !kept.contains(item.first); });
}

}  // namespace tamsel::render
