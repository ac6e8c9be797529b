#include "document/adjustment_pass.h"

#include <algorithm>
#include <cmath>

#include "document/adjustment_color.h"
#include "document/filter_kernels.h"
#include "document/pixel_kernels.h"

namespace tamsel::document {
namespace {

std::array<std::uint8_t, 768> triple(const std::array<std::uint8_t, 256>& t) {
  std::array<std::uint8_t, 768> out{};
  for (int c = 0; c < 3; ++c) std::copy(t.begin(), t.end(), out.begin() + c * 256);
  return out;
}

}  // namespace

std::array<std::uint8_t, 256> levels_byte_table(const LevelsParams& p) {
  std::array<std::uint8_t, 256> t{};
  const float g = std::clamp(p.gamma, 0.01f, 9.99f);
  const float black = p.input_black * 255.0f;
  const float range = std::max(p.input_white * 255.0f - black, 0.001f);
  for (int i = 0; i < 256; ++i) {
    const float x = std::clamp((static_cast<float>(i) - black) / range, 0.0f, 1.0f);
    const float y = std::pow(x, 1.0f / g);
    t[i] = unit_to_byte(p.output_black + (p.output_white - p.output_black) * y);
  }
  return t;
}

std::array<std::uint8_t, 256> exposure_byte_table(const ExposureParams& p) {
  std::array<std::uint8_t, 256> t{};
  const float g = std::clamp(p.gamma, 0.01f, 9.99f);
  const float m = std::exp2(p.exposure);
  for (int i = 0; i < 256; ++i) {
    float u = srgb_decode(static_cast<float>(i) / 255.0f) * m + p.offset;
    u = std::pow(std::max(u, 0.0f), 1.0f / g);
    t[i] = unit_to_byte(srgb_encode(u));
  }
  return t;
}

std::array<std::uint8_t, 256> modern_brightness_contrast_byte_table(const ModernBrightnessContrastParams& p) {
  const std::array<double, 256> curve = modern_brightness_contrast_curve(p.brightness, p.contrast);
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = round_to_byte(255.0 * curve[i]);
  return t;
}

void apply_color_lattice(const ColorLattice& lattice, std::span<std::uint8_t> pixels) {
  if (lattice.data.size() < std::size_t(kLatticeEntries) * 3) return;
  const std::uint8_t* L = lattice.data.data();
  const std::size_t n = pixels.size() / 4;
  for (std::size_t p = 0; p < n; ++p) {
    std::uint8_t* px = pixels.data() + 4 * p;
    std::uint32_t i0[3], i1[3];
    float f[3];
    for (int c = 0; c < 3; ++c) {
      const float s = px[c] * (32.0f / 255.0f);
      const float fl = std::floor(s);
      i0[c] = static_cast<std::uint32_t>(fl);
      i1[c] = std::min<std::uint32_t>(i0[c] + 1, 32);
      f[c] = s - fl;
    }
    float acc[3] = {0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
      const bool hr = corner & 1, hg = corner & 2, hb = corner & 4;
      const float w = (hr ? f[0] : 1 - f[0]) * (hg ? f[1] : 1 - f[1]) * (hb ? f[2] : 1 - f[2]);
      if (w == 0.0f) continue;  // corners with no weight are not read
      const std::uint8_t* e = L + lattice_index(hr ? i1[0] : i0[0], hg ? i1[1] : i0[1], hb ? i1[2] : i0[2]) * 3;
      for (int c = 0; c < 3; ++c) acc[c] += w * e[c];
    }
    for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(std::clamp(acc[c] + 0.5f, 0.0f, 255.0f));
  }
}

void apply_adjustment_to_pixels(const AdjustmentParams& params, std::span<std::uint8_t> pixels, std::uint32_t width,
                                std::uint32_t height) {
  const std::uint64_t count = std::uint64_t(width) * height;
  if (count == 0 || pixels.size() / 4 < count) return;
  const std::span<std::uint8_t> image = pixels.first(static_cast<std::size_t>(count * 4));
  const MaskView none = std::nullopt;

  auto lattice_kind = [&] {
    const CompiledAdjustment compiled = compile_adjustment(params);
    if (const auto* lattice = std::get_if<ColorLattice>(&compiled)) apply_color_lattice(*lattice, image);
  };

  switch (params.kind()) {
    case AdjustmentKind::Levels:
      (void)apply_channel_luts(image, none, triple(levels_byte_table(std::get<LevelsParams>(params.payload))));
      break;
    case AdjustmentKind::Curves:
      (void)apply_channel_luts(image, none, build_curve_byte_tables(std::get<CurvesParams>(params.payload)));
      break;
    case AdjustmentKind::BrightnessContrast: {
      const auto& p = std::get<BrightnessContrastParams>(params.payload);
      (void)brightness_contrast_pixels(image, none, p.brightness, p.contrast);
      break;
    }
    case AdjustmentKind::ColorBalance: {
      // With preserve-luminosity the layer compiles to a lattice, and the baked
      // pixels go through that same lattice so they match what the canvas shows.
      const auto& p = std::get<ColorBalanceParams>(params.payload);
      if (p.preserve_luminosity) {
        lattice_kind();
      } else {
        (void)color_balance_pixels(image, none, p);
      }
      break;
    }
    case AdjustmentKind::Posterize:
      (void)posterize_pixels(image, none, std::get<PosterizeParams>(params.payload).levels);
      break;
    case AdjustmentKind::GradientMap:
      (void)gradient_map_pixels(image, none, gradient_map_table(std::get<GradientMapStops>(params.payload)));
      break;
    case AdjustmentKind::Invert:
      (void)invert_pixels(image, none);
      break;
    case AdjustmentKind::Threshold:
      (void)threshold_pixels(image, none, std::get<ThresholdParams>(params.payload).level);
      break;
    case AdjustmentKind::HueSaturation:
    case AdjustmentKind::BlackWhite:
    case AdjustmentKind::Vibrance:
    case AdjustmentKind::ColorLookup:
    case AdjustmentKind::PhotoFilter:
    case AdjustmentKind::SelectiveColor:
    case AdjustmentKind::ChannelMixer:
      lattice_kind();
      break;
    case AdjustmentKind::Exposure:
      (void)apply_channel_luts(image, none, triple(exposure_byte_table(std::get<ExposureParams>(params.payload))));
      break;
    case AdjustmentKind::ModernBrightnessContrast:
      (void)apply_channel_luts(
          image, none, triple(modern_brightness_contrast_byte_table(std::get<ModernBrightnessContrastParams>(params.payload))));
      break;
    case AdjustmentKind::GaussianBlur:
      (void)gaussian_blur_rgba(image, width, height, none, std::get<GaussianBlurParams>(params.payload).radius);
      break;
    case AdjustmentKind::MotionBlur: {
      const auto& p = std::get<MotionBlurParams>(params.payload);
      if (p.distance < 2) break;
      (void)convolve_rgba_sparse(image, width, height, none, motion_blur_kernel(p.angle, std::min<std::uint32_t>(p.distance, 200)),
                                 false);
      break;
    }
    case AdjustmentKind::Sharpen: {
      const auto& p = std::get<SharpenParams>(params.payload);
      (void)sharpen_rgba(image, width, height, none, SharpenSettings{p.amount, p.radius, p.threshold, p.luminance_only}, false);
      break;
    }
    case AdjustmentKind::Median:
      (void)median_filter_rgba(image, width, height, none, std::get<MedianParams>(params.payload).radius, 50.0f);
      break;
  }
}

}  // namespace tamsel::document
