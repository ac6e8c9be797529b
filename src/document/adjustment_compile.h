#pragma once
// Compilation of adjustment parameters into a per-pixel table form: three tone
// tables, one colour table indexed by luminance, or a 33 x 33 x 33 colour
// lattice; plus the curve spline, colour-balance tables and brightness curve
// that the pixel kernels also use.
//
// Pure functions of their arguments; any thread.

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "document/adjustment_params.h"

namespace tamsel::document {

using ToneTable = std::array<float, 256>;

struct ChannelTables {
  std::array<ToneTable, 3> tables{};  // red, green, blue; entry = output level 0..1
};

struct LuminanceColorTable {
  std::array<std::array<float, 3>, 256> entries{};  // colour for luminance level i
};

inline constexpr std::uint32_t kLatticeEdge = 33;
inline constexpr std::uint32_t kLatticeEntries = kLatticeEdge * kLatticeEdge * kLatticeEdge;

// Entry (r, g, b grid indices) sits at r + 33 b + 1089 g, three bytes each.
struct ColorLattice {
  std::vector<std::uint8_t> data;  // kLatticeEntries * 3 bytes
  std::uint32_t entries = kLatticeEntries;
};

struct NotCompiled {};

using CompiledAdjustment = std::variant<ChannelTables, LuminanceColorTable, ColorLattice, NotCompiled>;

// A layer's adjustment payload: the compiled form and the parameters it came from.
struct AdjustmentState {
  CompiledAdjustment compiled;
  AdjustmentParams params;
};

// The 8-bit level that lattice grid index k (0..32) stands for.
constexpr std::uint8_t lattice_level(std::uint32_t k) {
  return static_cast<std::uint8_t>((255 * k + 16) / 32);
}
constexpr std::size_t lattice_index(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r + 33u * b + 1089u * g;
}

// Expects sanitised parameters. A cube that does not parse gives the identity
// lattice. Color Balance compiles to tables, or to a lattice when it preserves
// luminosity.
CompiledAdjustment compile_adjustment(const AdjustmentParams& params);

std::array<ToneTable, 3> build_curve_tables(const CurvesParams& curves);
// The same three tables quantised to bytes: red 256, green 256, blue 256.
std::array<std::uint8_t, 768> build_curve_byte_tables(const CurvesParams& curves);
std::array<ToneTable, 3> build_color_balance_tables(const ColorBalanceParams& params);

// The brightness curve of the modern Brightness/Contrast for brightness 1..150.
double photoshop_brightness_curve(std::int32_t brightness, double x);

// The tone table of the modern Brightness/Contrast in f64 (before rounding).
std::array<double, 256> modern_brightness_contrast_curve(std::int32_t brightness,
                                                         std::int32_t contrast);

// The monotone cubic Curves spline.
std::array<float, kCurvePointSlots> curves_point_tangents(const CurveChannel& channel);
float eval_curves_spline(const CurveChannel& channel,
                         const std::array<float, kCurvePointSlots>& tangents, float x);
bool is_identity_curve(const CurveChannel& channel);

}  // namespace tamsel::document
