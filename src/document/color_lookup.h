#pragma once
// Color Lookup tables: the .cube text reader (every keyword, order rule, limit
// and error text), the parsed `CubeLut`, the checked builder of the Color
// Lookup adjustment payload, and the built-in identity table. The layer keeps
// the cube text itself so documents stay self-contained.
//
// Pure functions; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tamsel::document {

inline constexpr std::size_t kColorLookupNameLimit = 4096;
inline constexpr std::size_t kColorLookupCubeLimit = 67'108'864;
inline constexpr std::size_t kColorLookupLineLimit = 4096;
inline constexpr std::uint32_t kCubeMaxEdge = 65;

// The Color Lookup adjustment payload. Only `cube` takes part in pixel math;
// the rest is carried for Photoshop round trips.
struct ColorLookupParams {
  std::string name;
  std::string file_name;
  std::vector<std::uint8_t> cube;                    // .cube text
  std::optional<std::vector<std::uint8_t>> profile;  // opaque bytes
  std::uint8_t dither = 0;
  std::uint8_t data_order_bgr = 0;
  std::uint8_t table_order_bgr = 1;
  friend bool operator==(const ColorLookupParams&, const ColorLookupParams&) = default;
};

struct CubeLut {
  std::vector<std::array<float, 3>> samples;  // red fastest, then green, then blue
  std::uint32_t size = 0;                     // edge N, 2..65; N^3 samples
  std::array<float, 3> domain_min{0, 0, 0};
  std::array<float, 3> domain_max{1, 1, 1};
};

// The 86-byte identity cube a new Color Lookup layer starts with.
std::string_view identity_cube_text();

// The default payload of a new Color Lookup layer.
ColorLookupParams default_color_lookup_params();

// Parses .cube text; every error names its line where a line is at fault.
Result<CubeLut> parse_cube_lut(std::span<const std::uint8_t> bytes);

// Checks the limits and that the cube parses, then assembles the payload.
Result<ColorLookupParams> build_color_lookup_adjustment(
    std::string name, std::string file_name, std::vector<std::uint8_t> cube,
    std::optional<std::vector<std::uint8_t>> profile, std::uint8_t dither,
    std::uint8_t data_order_bgr, std::uint8_t table_order_bgr);

// The remaining tokens of a cube line read as three finite numbers.
Result<std::array<float, 3>> parse_three_numbers(std::span<const std::string_view> tokens,
                                                 std::size_t line, std::string_view subject);

}  // namespace tamsel::document
