#pragma once
// Neighbourhood filters over RGBA8 images (straight alpha): Gaussian blur
// (full size and reduced size), median and lens blur over a disc, sparse
// convolutions (motion blur, emboss), unsharp mask and Sobel edges. They work
// on separate channel planes with edge pixels repeated outward, and on
// premultiplied values wherever pixels are mixed.
//
// Threads: callable from any thread. Plane passes, splits and write-backs go
// to the data-parallel pool by rows from 32,768 pixels (with 2 or more pool
// threads); rows are independent, so results are identical either way. The
// only state kept between calls is a per-thread cache of the last Gaussian
// kernel of the reduced-size blur.
//
// Every image operation returns false and changes nothing when the buffer or
// the mask is shorter than width x height pixels or the image is larger than
// `kFilterMaxPixels`; a width or height of 0 changes nothing.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "document/pixel_kernels.h"

namespace tamsel::document {

inline constexpr std::uint64_t kFilterSpreadPixels = 32'768;
// The largest image the filters take (16384 x 16384); the full-size Gaussian
// needs about 20 bytes a pixel of working memory.
inline constexpr std::uint64_t kFilterMaxPixels = 268'435'456;
inline constexpr std::uint32_t kMotionBlurMaxLength = 1024;
// Larger sigmas would need kernels of millions of taps; the blurs refuse them.
inline constexpr float kGaussianMaxSigma = 100'000.0f;

using BytePlane = std::vector<std::uint8_t>;
using BytePlanes = std::array<BytePlane, 4>;  // R, G, B, A

struct SparseKernel {
  std::uint32_t width = 0, height = 0;
  std::vector<float> weights;  // row-major, width x height
  float norm = 1;
  float bias = 0;
};

struct KernelTap {
  std::int32_t dy = 0, dx = 0;
  float weight = 0;
  friend bool operator==(const KernelTap&, const KernelTap&) = default;
};

// The non-zero cells (NaN counts as non-zero), row-major, offsets from the centre.
std::vector<KernelTap> sparse_kernel_taps(const SparseKernel& kernel);

// 2r + 1 normalised weights, r = max(ceil(3 sigma), 1).
std::vector<float> gaussian_kernel(float sigma);
std::uint32_t gaussian_radius(float sigma);

void convolve_rows(std::span<const float> src, std::span<float> dst, std::uint32_t width,
                   std::uint32_t height, std::span<const float> kernel, std::uint32_t radius);
void convolve_columns(std::span<const float> src, std::span<float> dst, std::uint32_t width,
                      std::uint32_t height, std::span<const float> kernel, std::uint32_t radius);

bool gaussian_blur_rgba(std::span<std::uint8_t> image, std::uint32_t width, std::uint32_t height,
                        MaskView mask, float sigma);
// Blurs a reduced copy when the long side is 1,281 pixels or more and sigma >= 2.
bool gaussian_blur_rgba_scaled(std::span<std::uint8_t> image, std::uint32_t width,
                               std::uint32_t height, MaskView mask, float sigma);
// No alpha weighting; nothing unless sigma >= 0.5 and the plane is width x height.
void gaussian_blur_plane(std::span<float> plane, std::uint32_t width, std::uint32_t height, float sigma);

// R, G, B premultiplied as (c * A + 127) / 255, and A.
BytePlanes split_premultiplied_planes(std::span<const std::uint8_t> image, std::uint64_t pixels);
BytePlanes downsample_premultiplied_planes(std::span<const std::uint8_t> image, std::uint32_t width,
                                           std::uint32_t height, std::uint32_t small_width,
                                           std::uint32_t small_height, std::uint32_t factor);
bool upsample_planes_into_pixels(std::span<std::uint8_t> image, std::uint32_t width, std::uint32_t height,
                                 MaskView mask, const BytePlanes& planes, std::uint32_t small_width,
                                 std::uint32_t small_height, std::uint32_t factor);

// hw[i] = floor(sqrt(r^2 - i^2)) for i < r, hw[r] = 0.
std::vector<std::uint32_t> disc_half_widths(std::uint32_t radius);
std::uint64_t disc_pixel_count(std::span<const std::uint32_t> disc);

bool median_filter_rgba(std::span<std::uint8_t> image, std::uint32_t width, std::uint32_t height,
                        MaskView mask, std::uint32_t radius, float percentile);
BytePlane rank_filter_plane(std::span<const std::uint8_t> plane, std::uint32_t width, std::uint32_t height,
                            std::uint32_t radius, std::uint64_t rank, std::span<const std::uint32_t> disc);
bool lens_blur_rgba(std::span<std::uint8_t> image, std::uint32_t width, std::uint32_t height,
                    MaskView mask, std::uint32_t radius);
BytePlane disc_mean_plane(std::span<const std::uint8_t> plane, std::uint32_t width, std::uint32_t height,
                          std::uint32_t radius, std::uint64_t count, std::span<const std::uint32_t> disc);

// Lengths above `kMotionBlurMaxLength` are cut to it.
SparseKernel motion_blur_kernel(float angle_degrees, std::uint32_t length);
SparseKernel emboss_kernel(float angle_degrees, float amount);

// Raw mode (emboss): plain R, G, B planes, alpha untouched. Otherwise
// premultiplied planes written back un-premultiplied (motion blur).
bool convolve_rgba_sparse(std::span<std::uint8_t> image, std::uint32_t width, std::uint32_t height,
                          MaskView mask, const SparseKernel& kernel, bool raw);
BytePlane convolve_plane_sparse(std::span<const std::uint8_t> plane, std::uint32_t width,
                                std::uint32_t height, std::span<const KernelTap> taps, float norm,
                                float bias);

struct SharpenSettings {
  float amount = 1;
  float radius = 2;
  std::uint8_t threshold = 0;
  std::uint8_t luminance_only = 0;
};
bool sharpen_rgba(std::span<std::uint8_t> image, std::uint32_t width, std::uint32_t height,
                  MaskView mask, const SharpenSettings& settings, bool reduced_size);

bool edge_detect_rgba(std::span<std::uint8_t> image, std::uint32_t width, std::uint32_t height,
                      MaskView mask, std::uint8_t invert);

}  // namespace tamsel::document
