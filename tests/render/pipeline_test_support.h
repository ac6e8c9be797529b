#pragma once
// A lavapipe device with validation (gpu/gpu_test_support.h) plus what the
// renderer's GPU tests share: the start-up pipelines, RGBA16F reads and the
// colour conversions used to compare against the CPU reference compositor.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gpu/gpu_test_support.h"
#include "render/blend.h"
#include "render/startup_resources.h"

namespace tamsel::render::testing {

inline float half_to_float(std::uint16_t h) {
  _Float16 v;
  std::memcpy(&v, &h, 2);
  return static_cast<float>(v);
}

inline std::uint16_t float_to_half(float f) {
  const _Float16 v = static_cast<_Float16>(f);
  std::uint16_t h;
  std::memcpy(&h, &v, 2);
  return h;
}

// A value's bytes, as push constants and uniform writes take them.
template <class T>
std::vector<std::uint8_t> bytes_of(const T& value) {
  std::vector<std::uint8_t> out(sizeof(T));
  std::memcpy(out.data(), &value, sizeof(T));
  return out;
}

// Premultiplied linear colours as RGBA16F texels, and back.
inline std::vector<std::uint8_t> to_half_texels(const std::vector<Rgba>& pixels) {
  std::vector<std::uint8_t> out(pixels.size() * 8);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint16_t h[4] = {float_to_half(pixels[i].r), float_to_half(pixels[i].g), float_to_half(pixels[i].b),
                                float_to_half(pixels[i].a)};
    std::memcpy(&out[i * 8], h, 8);
  }
  return out;
}

inline std::vector<Rgba> from_half_texels(const std::vector<std::uint8_t>& bytes) {
  std::vector<Rgba> out(bytes.size() / 8);
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::uint16_t h[4];
    std::memcpy(h, &bytes[i * 8], 8);
    out[i] = {half_to_float(h[0]), half_to_float(h[1]), half_to_float(h[2]), half_to_float(h[3])};
  }
  return out;
}

// Valid premultiplied colours (each channel at most alpha) from a seed, with
// fully transparent and fully opaque pixels among them.
inline std::vector<Rgba> premultiplied_pattern(std::size_t n, std::uint32_t seed) {
  const auto bytes = gpu::testing::pattern(n * 4, seed);
  std::vector<Rgba> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    float a = bytes[i * 4 + 3] / 255.0f;
    if (i % 7 == 0) a = 1.0f;
    if (i % 11 == 0) a = 0.0f;
    out[i] = {srgb_to_linear(bytes[i * 4] / 255.0f) * a, srgb_to_linear(bytes[i * 4 + 1] / 255.0f) * a,
              srgb_to_linear(bytes[i * 4 + 2] / 255.0f) * a, a};
  }
  return out;
}

// The same colours as stored page bytes.
inline std::vector<std::uint8_t> page_bytes(const std::vector<Rgba>& pixels) {
  std::vector<std::uint8_t> out(pixels.size() * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) encode_page_texel(pixels[i], &out[i * 4]);
  return out;
}

// Largest difference, in stored 8-bit steps, between two images; `where`
// receives the first pixel with that difference.
inline int max_byte_difference(const std::vector<Rgba>& a, const std::vector<Rgba>& b, std::size_t* where = nullptr) {
  int worst = a.size() == b.size() ? 0 : 256;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    std::uint8_t x[4], y[4];
    encode_page_texel(a[i], x);
    encode_page_texel(b[i], y);
    for (int c = 0; c < 4; ++c) {
      const int d = std::abs(int{x[c]} - int{y[c]});
      if (d > worst) {
        worst = d;
        if (where) *where = i;
      }
    }
  }
  return worst;
}

class RenderGpuTest : public gpu::testing::GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    if (HasFatalFailure()) return;
    context_ = {device_, queue_, gpu::TextureFormat::bgra8_unorm_srgb};
  }

  // The start-up pipelines against a small canvas image.
  StartupPipelines build_startup_pipelines() {
    canvas_ = device_.create_texture({"canvas",
                                      {64, 64, 1},
                                      1,
                                      gpu::TextureDimension::d2,
                                      gpu::TextureFormat::rgba8_unorm_srgb,
                                      gpu::TextureUsage::texture_binding | gpu::TextureUsage::render_attachment,
                                      {gpu::TextureFormat::rgba8_unorm}});
    samplers_ = gpu::create_canvas_samplers(device_);
    lut_ = gpu::create_display_lut(device_);
    return create_startup_pipelines(context_, {canvas_.create_view(), samplers_, lut_});
  }

  gpu::Texture make_texture(const char* label, std::uint32_t width, std::uint32_t height, gpu::TextureFormat format,
                            gpu::TextureUsage usage, std::vector<gpu::TextureFormat> view_formats = {}) {
    return device_.create_texture(
        {label, {width, height, 1}, 1, gpu::TextureDimension::d2, format, usage, std::move(view_formats)});
  }

  std::vector<Rgba> read_rgba16f(const gpu::Texture& texture, std::uint32_t width, std::uint32_t height) {
    return from_half_texels(read_texture(texture, 0, {width, height, 1}));
  }

  PipelineContext context_;
  gpu::Texture canvas_;
  gpu::CanvasSamplers samplers_;
  gpu::DisplayLut lut_;
};

}  // namespace tamsel::render::testing
