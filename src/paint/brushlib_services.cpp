#include "paint/brushlib_services.h"

#include <algorithm>
#include <utility>

#include "common/utf.h"
#include "paint/brushlib_records.h"
#include "settings/gpl_palette.h"

namespace tamsel::paint {

std::optional<std::string> clean_palette_name(std::string_view text) { return settings::clean_palette_name(text); }

namespace {

bool neutral_levels(const LevelsChannel& c) {
  return c.in_black == 0 && c.in_white == 1 && c.gamma == 1 && c.out_black == 0 && c.out_white == 1;
}

struct NeutralTest {
  bool operator()(const filter::HueSaturation& p) const {
    return p.hue == 0 && p.saturation == 0 && p.lightness == 0;
  }
  bool operator()(const filter::Levels& p) const {
    return neutral_levels(p.master) && (!p.per_channel || std::all_of(p.channels.begin(), p.channels.end(),
                                                                       neutral_levels));
  }
  bool operator()(const filter::Curves& p) const {
    return std::all_of(p.curves.begin(), p.curves.end(), [](const CurvePoints& c) {
      return c.count == 2 && c.points[0][0] == 0 && c.points[0][1] == 0 && c.points[1][0] == 1 &&
             c.points[1][1] == 1;
    });
  }
  bool operator()(const filter::ColorBalance& p) const {
    return std::all_of(p.values.begin(), p.values.end(), [](float v) { return v == 0; });
  }
  bool operator()(const filter::GaussianBlur& p) const { return p.radius < 0.5f; }
  bool operator()(const filter::Sharpen& p) const { return p.amount <= 0; }
  bool operator()(const filter::Posterize& p) const { return p.levels >= 256; }
  bool operator()(const filter::BrightnessContrast& p) const { return p.brightness == 0 && p.contrast == 0; }
  bool operator()(const filter::Median& p) const { return p.radius == 0; }
  bool operator()(const filter::LensBlur& p) const { return p.radius == 0; }
  bool operator()(const filter::MotionBlur& p) const { return p.distance < 2; }
  bool operator()(const filter::Emboss& p) const { return p.amount <= 0; }
  // Gradient Map, Invert, Threshold, Halftone, Color to Alpha, Edge Detect.
  template <typename Other>
  bool operator()(const Other&) const {
    return false;
  }
};

}  // namespace

bool filter_params_are_neutral(const FilterParams& params) { return std::visit(NeutralTest{}, params); }

Status commit_staged_export(StagedExport staged) {
  Status result = platform::commit_staged_file(staged.destination, staged.staging_path, staged.destination_path,
                                               /*write_through=*/false);
  if (!result) {
    result = make_error(result.error().code, platform::fail_staged_write(staged.staging_path, result.error().message,
                                                                          staged.staging_identity));
  }
  staged.buffer = {};
  staged.staging_file.reset();
  return result;
}

}  // namespace tamsel::paint
