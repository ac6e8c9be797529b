#include "gpu/startup_resources.h"

#include <cstring>

namespace tamsel::gpu {

std::vector<std::uint8_t> identity_lut_texels() {
  constexpr std::uint32_t n = kDisplayLutSide;
  std::vector<std::uint8_t> texels(std::size_t{n} * n * n * 4);
  const auto v = [](std::uint32_t c) { return static_cast<std::uint8_t>((c * 255 + 16) / 32); };
  std::size_t at = 0;
  for (std::uint32_t b = 0; b < n; ++b) {
    for (std::uint32_t g = 0; g < n; ++g) {
      for (std::uint32_t r = 0; r < n; ++r) {
        texels[at++] = v(r);
        texels[at++] = v(g);
        texels[at++] = v(b);
        texels[at++] = 255;
      }
    }
  }
  return texels;
}

std::array<float, 4> identity_lut_parameters() { return {0.0f, 32.0f / 33.0f, 1.0f / 66.0f, 0.0f}; }

DisplayLut create_display_lut(Device& device) {
  DisplayLut lut;
  lut.texture = device.create_texture({"display lut",
                                       {kDisplayLutSide, kDisplayLutSide, kDisplayLutSide},
                                       1,
                                       TextureDimension::d3,
                                       TextureFormat::rgba8_unorm,
                                       TextureUsage::copy_dst | TextureUsage::texture_binding,
                                       {}});
  lut.view = lut.texture.create_view();
  SamplerDescriptor sampler;
  sampler.label = "display lut";
  lut.sampler = device.create_sampler(sampler);
  lut.parameters = device.create_buffer({"display lut parameters", 16, BufferUsage::uniform | BufferUsage::copy_dst});
  Queue queue = device.queue();
  const auto texels = identity_lut_texels();
  queue.write_texture({lut.texture, 0, {}}, texels, {0, kDisplayLutSide * 4, kDisplayLutSide},
                      {kDisplayLutSide, kDisplayLutSide, kDisplayLutSide});
  const auto params = identity_lut_parameters();
  std::uint8_t bytes[16];
  std::memcpy(bytes, params.data(), sizeof bytes);
  queue.write_buffer(lut.parameters, 0, bytes);
  return lut;
}

CanvasSamplers create_canvas_samplers(Device& device) {
  SamplerDescriptor d;
  d.address_mode_u = d.address_mode_v = d.address_mode_w = AddressMode::clamp_to_edge;
  d.lod_min_clamp = 0.0f;
  d.lod_max_clamp = 32.0f;
  d.label = "canvas nearest";
  CanvasSamplers out;
  out.nearest = device.create_sampler(d);
  d.label = "canvas linear";
  d.mag_filter = FilterMode::linear;
  d.min_filter = FilterMode::linear;
  d.mipmap_filter = FilterMode::nearest;
  out.linear = device.create_sampler(d);
  return out;
}

}  // namespace tamsel::gpu
