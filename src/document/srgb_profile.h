#pragma once
// The built-in sRGB colour values: the ICC profile that image encoders embed,
// the 8-bit sRGB decode table and the linear-light scale table.
//
// Threads: each value is built once, on first use by any thread (others wait
// for it), and read-only afterwards.

#include <array>
#include <cstdint>
#include <vector>

namespace tamsel::document {

inline constexpr std::size_t kBuiltinSrgbProfileSize = 2628;

// A complete version 2.1 monitor RGB profile with an XYZ connection space:
// the sRGB primaries adapted to D50, one 1,024-entry tone curve for the three
// channels and the D65-to-D50 adaptation matrix. The same bytes in every run.
const std::vector<std::uint8_t>& builtin_srgb_icc_profile();

// Linear light of each 8-bit sRGB-encoded value, in 32-bit float.
const std::array<float, 256>& srgb_decode_table();

// An encoded channel c scaled by a factor f (0 nothing, 255 unchanged) in
// linear light and encoded again: entry c * 256 + f.
const std::array<std::uint8_t, 65536>& linear_light_scale_table();

// An ICC s15Fixed16 number: value * 65,536 rounded half away from zero,
// saturated to the signed 32-bit range; NaN gives 0.
std::int32_t icc_s15_fixed16(double value);

// The 20 bytes of an ICC XYZ tag: "XYZ ", four zero bytes, then X, Y and Z as
// big-endian s15Fixed16 numbers.
std::array<std::uint8_t, 20> make_icc_xyz_tag(double x, double y, double z);

}  // namespace tamsel::document
