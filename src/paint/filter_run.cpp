#include "paint/filter_run.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "document/adjustment_compile.h"
#include "document/filter_kernels.h"
#include "document/pixel_kernels.h"
#include "paint/pixel_loops.h"

namespace tamsel::paint {

namespace {

using document::MaskView;

constexpr std::uint32_t kReducedPreviewSide = 1280;
constexpr std::uint32_t kReducedPreviewMinSide = 1281;
constexpr std::uint32_t kDiscRadiusCap = 100;
constexpr std::uint32_t kMotionLengthCap = 200;

// The radius (Median, Lens Blur) or length (Motion Blur) of the kinds that
// have a reduced preview path.
std::optional<std::uint32_t> filter_reducible_extent(const FilterRequest& request) {
  if (const auto* m = std::get_if<MedianFilter>(&request.params)) return m->radius;
  if (const auto* l = std::get_if<LensBlurFilter>(&request.params)) return l->radius;
  if (const auto* b = std::get_if<MotionBlurFilter>(&request.params)) return b->length;
  return std::nullopt;
}

void run_reduced_filter(std::span<std::uint8_t> buffer, const FilterCanvas& canvas, const FilterRequest& request,
                        const ReducedFilterPlan& plan) {
  const std::uint32_t sw = plan.reduced_width, sh = plan.reduced_height;
  document::BytePlanes planes =
      document::downsample_premultiplied_planes(buffer, canvas.width, canvas.height, sw, sh, plan.factor);
  const std::uint32_t r = plan.reduced_extent;
  const bool motion_kind = std::holds_alternative<MotionBlurFilter>(request.params);
  const std::vector<std::uint32_t> disc = motion_kind ? std::vector<std::uint32_t>{} : document::disc_half_widths(r);
  const std::uint64_t disc_count = document::disc_pixel_count(disc);
  document::SparseKernel motion;
  std::vector<document::KernelTap> taps;
  if (const auto* m = std::get_if<MotionBlurFilter>(&request.params)) {
    motion = document::motion_blur_kernel(m->angle, r);
    taps = document::sparse_kernel_taps(motion);
  }
  for (document::BytePlane& plane : planes) {
    if (plane.empty() || std::all_of(plane.begin(), plane.end(), [&](std::uint8_t v) { return v == plane[0]; }))
      continue;  // a uniform plane stays as it is
    if (const auto* m = std::get_if<MedianFilter>(&request.params)) {
      const float rank = std::isnan(m->rank) ? 50.0f : std::clamp(m->rank, 0.0f, 100.0f);
      const auto position = static_cast<std::uint64_t>(std::floor(rank / 100.0 * double(disc_count - 1) + 0.5));
      plane = document::rank_filter_plane(plane, sw, sh, r, position, disc);
    } else if (motion_kind) {
      plane = document::convolve_plane_sparse(plane, sw, sh, taps, motion.norm, motion.bias);
    } else {
      plane = document::disc_mean_plane(plane, sw, sh, r, disc_count, disc);
    }
  }
  (void)document::upsample_planes_into_pixels(buffer, canvas.width, canvas.height, canvas.selection, planes, sw, sh,
                                              plan.factor);
}

// The point-wise kinds over a slice of rows (the whole image, or the rows of
// the selection's bounds) with the matching slice of weights.
void run_pointwise_filter(std::span<std::uint8_t> pixels, MaskView weights, const FilterRequest& request) {
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, document::CurvesParams>) {
          (void)document::apply_channel_luts(pixels, weights, document::build_curve_byte_tables(p));
        } else if constexpr (std::is_same_v<P, LevelsSettings>) {
          (void)document::apply_channel_luts(pixels, weights, build_levels_tables(p));
        } else if constexpr (std::is_same_v<P, HueSaturationFilter>) {
          (void)document::hue_saturation_pixels(pixels, weights, p.hue, p.saturation, p.lightness);
        } else if constexpr (std::is_same_v<P, document::ColorBalanceParams>) {
          (void)document::color_balance_pixels(pixels, weights, p);
        } else if constexpr (std::is_same_v<P, document::GradientMapStops>) {
          (void)document::gradient_map_pixels(pixels, weights, document::gradient_map_table(p));
        } else if constexpr (std::is_same_v<P, InvertFilter>) {
          (void)document::invert_pixels(pixels, weights);
        } else if constexpr (std::is_same_v<P, PosterizeFilter>) {
          (void)document::posterize_pixels(pixels, weights, p.tones);
        } else if constexpr (std::is_same_v<P, ThresholdFilter>) {
          (void)document::threshold_pixels(pixels, weights, p.level);
        } else if constexpr (std::is_same_v<P, BrightnessContrastFilter>) {
          (void)document::brightness_contrast_pixels(pixels, weights, p.brightness, p.contrast);
        } else if constexpr (std::is_same_v<P, ColorToAlphaFilter>) {
          (void)document::color_to_alpha_pixels(pixels, weights, p.low, p.high,
                                                document::Rgb8{p.color[0], p.color[1], p.color[2]});
        }
      },
      request.params);
}

void run_neighbourhood_filter(std::span<std::uint8_t> buffer, const FilterCanvas& canvas, const FilterRequest& request,
                              bool preview) {
  const std::uint32_t w = canvas.width, h = canvas.height;
  const MaskView weights = canvas.selection;
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, GaussianBlurFilter>) {
          if (!(p.radius >= 0.5f)) return;
          if (preview) {
            (void)document::gaussian_blur_rgba_scaled(buffer, w, h, weights, p.radius);
          } else {
            (void)document::gaussian_blur_rgba(buffer, w, h, weights, p.radius);
          }
        } else if constexpr (std::is_same_v<P, SharpenFilter>) {
          document::SharpenSettings s;
          s.amount = p.amount;
          s.radius = p.radius;
          // Differences never exceed 255 levels: a larger threshold holds every pixel back as 255 does.
          s.threshold = static_cast<std::uint8_t>(std::min<std::uint16_t>(p.threshold, 255));
          (void)document::sharpen_rgba(buffer, w, h, weights, s, preview);
        } else if constexpr (std::is_same_v<P, HalftoneFilter>) {
          document::HalftoneParams hp;
          hp.width = w;
          hp.resolution = std::isfinite(canvas.resolution) && canvas.resolution > 0 ? canvas.resolution : 96.0f;
          hp.frequency = p.frequency;
          hp.angle = p.angle;
          hp.dot_gain = p.factor;
          hp.shape = p.option;
          (void)document::halftone_pixels(buffer.first(std::size_t(w) * h * 4), weights, hp);
        } else if constexpr (std::is_same_v<P, MedianFilter>) {
          (void)document::median_filter_rgba(buffer, w, h, weights, p.radius, p.rank);
        } else if constexpr (std::is_same_v<P, LensBlurFilter>) {
          (void)document::lens_blur_rgba(buffer, w, h, weights, p.radius);
        } else if constexpr (std::is_same_v<P, MotionBlurFilter>) {
          if (p.length < 2) return;
          (void)document::convolve_rgba_sparse(buffer, w, h, weights,
                                               document::motion_blur_kernel(p.angle, std::min(p.length, kMotionLengthCap)),
                                               false);
        } else if constexpr (std::is_same_v<P, EmbossFilter>) {
          (void)document::convolve_rgba_sparse(buffer, w, h, weights, document::emboss_kernel(p.angle, p.amount), true);
        } else if constexpr (std::is_same_v<P, EdgeDetectFilter>) {
          (void)document::edge_detect_rgba(buffer, w, h, weights, p.invert);
        }
      },
      request.params);
}

}  // namespace

bool filter_kind_is_pointwise(std::uint8_t kind) {
  switch (kind) {
    case kFilterGaussianBlur:
    case kFilterSharpen:
    case kFilterHalftone:
    case kFilterMedian:
    case kFilterLensBlur:
    case kFilterMotionBlur:
    case kFilterEmboss:
    case kFilterEdgeDetect:
      return false;
    default:
      return is_filter_kind(kind);
  }
}

std::optional<ReducedFilterPlan> reduced_filter_plan(const FilterRequest& request, std::uint32_t width,
                                                     std::uint32_t height, bool preview) {
  const std::optional<std::uint32_t> extent = filter_reducible_extent(request);
  if (!preview || !extent || width == 0 || height == 0) return std::nullopt;
  const std::uint32_t side = std::max(width, height);
  const bool motion = std::holds_alternative<MotionBlurFilter>(request.params);
  if (side < kReducedPreviewMinSide || *extent < (motion ? 8u : 4u)) return std::nullopt;
  // Aim at a larger side of at most 1,280 pixels, but keep a reduced radius of
  // at least 2 (a reduced length of at least 4).
  const std::uint32_t aim = std::max<std::uint32_t>(2, (side + kReducedPreviewSide - 1) / kReducedPreviewSide);
  const std::uint32_t cap = motion ? *extent / 4 : std::min(*extent, kDiscRadiusCap) / 2;
  ReducedFilterPlan plan;
  plan.factor = std::min(aim, cap);
  plan.reduced_extent = motion ? std::min(*extent / plan.factor, kMotionLengthCap)
                               : std::min(*extent, kDiscRadiusCap) / plan.factor;
  plan.reduced_width = (width + plan.factor - 1) / plan.factor;
  plan.reduced_height = (height + plan.factor - 1) / plan.factor;
  return plan;
}

void run_filter_kernel(std::span<std::uint8_t> buffer, const FilterCanvas& canvas, const FilterRequest& request,
                       bool preview) {
  const std::uint64_t pixels = std::uint64_t(canvas.width) * canvas.height;
  if (pixels == 0 || buffer.size() / 4 < pixels) return;
  if (canvas.selection && canvas.selection->size() < pixels) return;
  const std::span<std::uint8_t> image = buffer.first(pixels * 4);
  if (filter_kind_is_pointwise(request.kind)) {
    if (canvas.selection && canvas.selection_rows) {
      const std::uint32_t top = std::min((*canvas.selection_rows)[0], canvas.height - 1);
      const std::uint32_t bottom = std::clamp((*canvas.selection_rows)[1], top, canvas.height - 1);
      const std::size_t first = std::size_t(top) * canvas.width;
      const std::size_t count = std::size_t(bottom - top + 1) * canvas.width;
      run_pointwise_filter(image.subspan(first * 4, count * 4), canvas.selection->subspan(first, count), request);
    } else {
      run_pointwise_filter(image, canvas.selection, request);
    }
    return;
  }
  if (const std::optional<ReducedFilterPlan> plan = reduced_filter_plan(request, canvas.width, canvas.height, preview)) {
    run_reduced_filter(image, canvas, request, *plan);
    return;
  }
  run_neighbourhood_filter(image, canvas, request, preview);
}

void keep_source_transparency(std::span<std::uint8_t> filtered, std::span<const std::uint8_t> source) {
  const std::size_t n = std::min(filtered.size(), source.size()) / 4 * 4;
  for_each_chunk(
      loop_runs_on_pool(LoopRule::Bytes, n), 0,
      [](std::uint64_t, std::span<std::uint8_t> px, std::span<const std::uint8_t> src) {
        const unsigned a0 = src[3];
        if (a0 == 0) {
          std::fill(px.begin(), px.end(), std::uint8_t{0});
          return;
        }
        const unsigned a = px[3];
        if (a < 32) {
          for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>((a * px[c] + (32 - a) * src[c] + 16) / 32);
        }
        px[3] = static_cast<std::uint8_t>(a0);
      },
      chunks(filtered.first(n), 4), chunks(source.first(n), 4));
}

FilterHistogram histogram_of_pixels(std::span<const std::uint8_t> pixels) {
  FilterHistogram h;
  for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) {
    const std::uint8_t* px = pixels.data() + i;
    if (px[3] == 0) continue;
    const float lum = 0.299f * float(px[0]) + 0.587f * float(px[1]) + 0.114f * float(px[2]);
    ++h.counts[0][std::min(255, static_cast<int>(lum))];
    ++h.counts[1][px[0]];
    ++h.counts[2][px[1]];
    ++h.counts[3][px[2]];
  }
  return h;
}

FilterHistogram histogram_of_mask(std::span<const std::uint8_t> mask) {
  FilterHistogram h;
  for (const std::uint8_t v : mask) ++h.counts[0][v];
  h.counts[1] = h.counts[2] = h.counts[3] = h.counts[0];
  return h;
}

std::vector<std::uint8_t> filter_mask_image(std::span<const std::uint8_t> mask, std::vector<std::uint8_t>& expansion,
                                            const FilterCanvas& canvas, const FilterRequest& request, bool preview) {
  const std::uint64_t pixels = std::uint64_t(canvas.width) * canvas.height;
  std::vector<std::uint8_t> out(mask.begin(), mask.end());
  if (mask.size() != pixels || pixels == 0) return out;
  expansion.resize(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    std::uint8_t* px = expansion.data() + i * 4;
    px[0] = px[1] = px[2] = mask[i];
    px[3] = 255;
  }
  run_filter_kernel(expansion, canvas, request, preview);
  for (std::size_t i = 0; i < pixels; ++i) out[i] = expansion[i * 4];
  return out;
}

}  // namespace tamsel::paint
