#pragma once
// Small services other areas call: palette name cleaning, the neutral-filter
// test of the filter dialogs, and the commit of an export streamed into a
// staging file.
// Threads: plain functions of their arguments.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.h"
#include "platform/staging_file.h"

namespace tamsel::paint {

// A palette's display name: white space trimmed, runs of white space and
// control characters folded into one space, at most 128 characters; none when
// nothing is left.
std::optional<std::string> clean_palette_name(std::string_view text);

// The settings of one filter or adjustment dialog, by kind in menu order.
struct LevelsChannel {
  float in_black = 0, in_white = 1, gamma = 1, out_black = 0, out_white = 1;
};
struct CurvePoints {
  std::array<std::array<float, 2>, 16> points{};
  uint8_t count = 0;
};
namespace filter {
struct HueSaturation { float hue = 0, saturation = 0, lightness = 0; };
struct Levels { bool per_channel = false; std::array<LevelsChannel, 3> channels{}; LevelsChannel master; };
struct Curves { std::array<CurvePoints, 4> curves{}; uint8_t selected = 0; };
struct ColorBalance { std::array<float, 9> values{}; };
struct GradientMap { std::vector<uint32_t> stops; };
struct GaussianBlur { float radius = 0; };
struct Sharpen { float amount = 0, radius = 0, threshold = 0; };
struct Invert {};
struct Posterize { uint32_t levels = 256; };
struct Threshold { uint8_t level = 128; };
struct BrightnessContrast { float brightness = 0, contrast = 0; };
struct Halftone { float frequency = 0, angle = 0, density = 0; };
struct ColorToAlpha { uint32_t color = 0; float transparency = 0, opacity = 0; };
struct Median { uint32_t radius = 0; float percentile = 50; };
struct LensBlur { uint32_t radius = 0; };
struct MotionBlur { float angle = 0; uint32_t distance = 0; };
struct Emboss { float light_angle = 0, amount = 0; };
struct EdgeDetect {};
}  // namespace filter
using FilterParams =
    std::variant<filter::HueSaturation, filter::Levels, filter::Curves, filter::ColorBalance, filter::GradientMap,
                 filter::GaussianBlur, filter::Sharpen, filter::Invert, filter::Posterize, filter::Threshold,
                 filter::BrightnessContrast, filter::Halftone, filter::ColorToAlpha, filter::Median,
                 filter::LensBlur, filter::MotionBlur, filter::Emboss, filter::EdgeDetect>;

// True when the settings would leave every pixel unchanged (exact float
// comparisons: a not-a-number value is never neutral).
bool filter_params_are_neutral(const FilterParams& params);

// An export streamed into a staging file beside its destination.
struct StagedExport {
  std::vector<uint8_t> buffer;
  platform::SaveDestination destination;
  std::optional<platform::UniqueFd> staging_file;
  std::optional<platform::FileIdentity> staging_identity;
  std::filesystem::path staging_path;
  std::filesystem::path destination_path;
};

// Publishes the staging file over the destination (which must still be the
// file inspected before the export). On failure removes the staging file when
// it is verifiably this export's, and gives "write failed: ..." (naming a
// staging file it had to keep). Always releases the buffer and the handle.
Status commit_staged_export(StagedExport staged);

}  // namespace tamsel::paint
