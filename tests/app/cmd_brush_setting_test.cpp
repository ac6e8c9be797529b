// The brush setting commands: which brush they edit, the clamp and wrap of
// each value, the tip set, the reset of a brush, and the pen pressure
// calibration from opening to the stored profile.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "app/command_executor.h"
#include "cmd_test_support.h"
#include "paint/brushlib_store.h"
#include "paint/builtin_presets.h"
#include "platform/pen_input.h"
#include "settings/settings_file.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tamsel::app {
namespace {

using paint::BrushData;
using testing::CommandTestApp;

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

struct BrushSettingTest : ::testing::Test {
  tamsel::testing::TempDir home;
  tamsel::testing::ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
  CommandTestApp t;
  void SetUp() override {
    t.app.brush.presets = paint::builtin_brush_presets();
    t.app.brush.builtin_count = t.app.brush.presets.size();
    t.app.brush.selected_preset = 2;
    t.app.brush.eraser_brush = paint::default_eraser_brush();
    t.app.tools.active_tool = 0;
  }
  BrushData& selected() { return t.app.brush.presets[2]; }
};

TEST_F(BrushSettingTest, ValuesAreClampedAndWrappedIntoTheirRanges) {
  const float nan = std::nanf("");
  struct Case {
    commands::AppCommand command;
    std::function<float(const BrushData&)> read;
    float stored;
  };
  const auto dyn = [](std::optional<float> gamma, std::size_t points) {
    commands::BrushDynamicsPayload p;
    p.gamma = gamma;
    for (std::size_t i = 0; i < points; ++i) p.points.push_back({i / 12.0f, 2.0f});
    p.minimum = -1.0f;
    p.speed = 0.5f;
    p.tilt = 3.0f;
    p.random = 0.25f;
    p.pressure_on = 1;
    return p;
  };
  const Case cases[] = {
      {{260, 0.0}, [](const BrushData& b) { return b.size; }, 1.0f},
      {{260, 5000.0}, [](const BrushData& b) { return b.size; }, 2000.0f},
      {{260, double{nan}}, [](const BrushData& b) { return b.size; }, 2000.0f},  // a non-number keeps the value
      {{265, 1.0}, [](const BrushData& b) { return b.stabilizer; }, 0.95f},
      {{266, double{nan}}, [](const BrushData& b) { return b.stabilizer_delay; }, 0.0f},
      {{266, 100.0}, [](const BrushData& b) { return b.stabilizer_delay; }, 64.0f},
      {{267, double{INFINITY}}, [](const BrushData& b) { return b.tail_aggressiveness; }, 0.0f},
      {{268, 0.0}, [](const BrushData& b) { return b.roundness; }, 0.05f},
      {{282, 0.0}, [](const BrushData& b) { return b.spacing; }, 0.001f},
      {{284, double{nan}}, [](const BrushData& b) { return b.auto_spacing_coefficient; }, 1.0f},
      {{284, 0.1}, [](const BrushData& b) { return b.auto_spacing_coefficient; }, 0.25f},
      {{286, std::int64_t{0}}, [](const BrushData& b) { return float(b.scatter_count); }, 1.0f},
      {{286, std::int64_t{40}}, [](const BrushData& b) { return float(b.scatter_count); }, 16.0f},
      {{300, 3.0}, [](const BrushData& b) { return b.antialias; }, 1.5f},
      {{280, -5.0}, [](const BrushData& b) { return b.taper_end; }, 0.0f},
      {{281, 250.0}, [](const BrushData& b) { return b.taper_start; }, 200.0f},
      {{272, commands::TipAnglePayload{7.0f, 1.5f, 2}}, [](const BrushData& b) { return b.angle; }, 7.0f - kTwoPi},
      {{272, commands::TipAnglePayload{4.0f, 0.5f, 2}}, [](const BrushData& b) { return b.angle; }, 4.0f - kTwoPi},
      {{272, commands::TipAnglePayload{-1.0f, 1.5f, 2}}, [](const BrushData& b) { return b.angle; }, -1.0f},
      {{272, commands::TipAnglePayload{nan, 1.5f, 2}}, [](const BrushData& b) { return b.angle; }, 0.0f},
      {{272, commands::TipAnglePayload{0.0f, 1.5f, 2}}, [](const BrushData& b) { return b.angle_jitter; }, 1.0f},
      {{272, commands::TipAnglePayload{0.0f, 1.5f, 2}}, [](const BrushData& b) { return float(b.tip_orientation); },
       2.0f},
      {{289, -1.0}, [](const BrushData& b) { return b.texture_rotation; }, kTwoPi - 1.0f},
      {{289, 7.0}, [](const BrushData& b) { return b.texture_rotation; }, 7.0f - kTwoPi},
      {{269, dyn(10.0f, 0)}, [](const BrushData& b) { return b.size_dynamics.curve.gamma; }, 4.0f},
      {{269, dyn(std::nullopt, 12)}, [](const BrushData& b) { return float(b.size_dynamics.curve.points.size()); },
       8.0f},
      {{269, dyn(std::nullopt, 12)}, [](const BrushData& b) { return b.size_dynamics.curve.points[7].y; }, 1.0f},
      {{270, dyn(0.1f, 0)}, [](const BrushData& b) { return b.flow_dynamics.curve.gamma; }, 0.25f},
      {{270, dyn(0.1f, 0)}, [](const BrushData& b) { return b.flow_dynamics.minimum; }, 0.0f},
      {{271, dyn(1.0f, 0)}, [](const BrushData& b) { return b.roundness_dynamics.tilt; }, 1.0f},
      {{271, dyn(1.0f, 0)}, [](const BrushData& b) { return float(b.roundness_dynamics.by_pressure); }, 1.0f},
      {{273, commands::ColorJitterPayload{{-1.0f, 0.5f, 2.0f}, {0.25f, 9.0f, 0.0f}}},
       [](const BrushData& b) { return b.stamp_color_jitter[0] + b.stamp_color_jitter[2] + b.stroke_color_jitter[1]; },
       2.0f},
      {{299, commands::ColorMixingPayload{1, 0.5f, 2.0f, -2.0f, -2.0f}},
       [](const BrushData& b) { return b.mix_brightness; }, -1.0f},
      {{299, commands::ColorMixingPayload{1, 0.5f, 2.0f, -2.0f, -2.0f}},
       [](const BrushData& b) { return b.mix_stretch; }, 0.0f},
      {{299, commands::ColorMixingPayload{1, 0.5f, 2.0f, -2.0f, -2.0f}},
       [](const BrushData& b) { return b.mix_density + float(b.perceptual_mixing); }, 2.0f},
      {{290, commands::FlagPairPayload{0, 7}}, [](const BrushData& b) { return b.random_flip_h + 2.0f * b.random_flip_v; },
       2.0f},
      {{261, true}, [](const BrushData& b) { return float(b.size_on_screen); }, 1.0f},
      {{294, std::int64_t{1}}, [](const BrushData& b) { return float(b.ribbon); }, 1.0f},
      {{298, std::int64_t{200}}, [](const BrushData& b) { return float(b.blend_mode); }, 200.0f},
      {{302, std::int64_t{2}}, [](const BrushData& b) { return float(b.stabilizer_speed_mode); }, 2.0f},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(execute_app_command(t.app, c.command));
    EXPECT_NEAR(c.read(selected()), c.stored, 1e-5f) << c.command.code;
  }
  EXPECT_TRUE(t.app.brush.presets_changed);
  EXPECT_EQ(t.app.brush.overridden_builtins, std::set<std::string>{selected().name});
}

TEST_F(BrushSettingTest, TheEraserTheOverrideAndThenTheSelectedPresetAreEdited) {
  selected().blur = true;
  t.app.tools.active_tool = 4;
  execute_app_command(t.app, {260, 77.0});
  EXPECT_EQ(t.app.brush.eraser_brush->size, 77.0f);
  EXPECT_FALSE(t.app.brush.presets_changed) << "the eraser is not a preset";

  t.app.tools.active_tool = 0;
  t.app.brush.override_brush = paint::default_brush();
  execute_app_command(t.app, {260, 66.0});
  EXPECT_EQ(t.app.brush.override_brush->size, 66.0f);
  EXPECT_TRUE(t.app.brush.overridden_builtins.empty());

  t.app.brush.override_brush.reset();
  t.app.brush.selected_preset = 500;  // clamped to the last preset
  execute_app_command(t.app, {297, std::int64_t{1}});
  EXPECT_TRUE(t.app.brush.presets.back().smudge);
  execute_app_command(t.app, {260, std::optional<std::string>("big")});  // a payload of the wrong kind
  EXPECT_EQ(t.app.brush.presets.back().size, paint::builtin_brush_presets().back().size);

  t.app.brush.selected_preset = 2;
  execute_app_command(t.app, {297, std::int64_t{0}});
  EXPECT_FALSE(selected().smudge);
  EXPECT_FALSE(selected().blur) << "the paint mode switches the blur mode off";
}

TEST_F(BrushSettingTest, ResetRestoresBuiltInsTheEraserAndStoredUserPresets) {
  const BrushData fresh = paint::builtin_brush_presets()[2];
  execute_app_command(t.app, {260, 999.0});
  ASSERT_TRUE(t.app.brush.overridden_builtins.count(fresh.name));
  execute_app_command(t.app, {305, commands::NoPayload{}});
  EXPECT_EQ(selected().size, fresh.size);
  EXPECT_FALSE(t.app.brush.overridden_builtins.count(fresh.name));

  t.app.brush.override_brush = paint::default_brush();
  selected().size = 5.0f;
  execute_app_command(t.app, {305, commands::NoPayload{}});
  EXPECT_EQ(selected().size, 5.0f) << "nothing happens while an override brush is set";
  t.app.brush.override_brush.reset();

  t.app.tools.active_tool = 4;
  t.app.brush.eraser_brush->size = 3.0f;
  execute_app_command(t.app, {305, commands::NoPayload{}});
  EXPECT_EQ(t.app.brush.eraser_brush->size, paint::default_eraser_brush().size);
  t.app.tools.active_tool = 0;

  // User presets come back from the stored library: the one at the same
  // place when its name matches, else the first of that name.
  BrushData ink = paint::default_brush();
  ink.name = "Ink";
  ink.size = 12.0f;
  BrushData other = ink;
  other.name = "Other";
  ASSERT_TRUE(paint::save_brush_library({other, ink}, {}).ok());
  BrushData edited_ink = ink;
  edited_ink.size = 300.0f;
  BrushData unknown = ink;
  unknown.name = "Unsaved";
  t.app.brush.presets.push_back(edited_ink);
  t.app.brush.presets.push_back(unknown);
  t.app.brush.selected_preset = t.app.brush.presets.size() - 2;
  execute_app_command(t.app, {305, commands::NoPayload{}});
  EXPECT_EQ(t.app.brush.presets[t.app.brush.selected_preset].size, 12.0f);
  t.app.brush.selected_preset += 1;
  execute_app_command(t.app, {305, commands::NoPayload{}});
  EXPECT_EQ(t.app.brush.presets.back().name, "Unsaved") << "a preset with no stored copy stays as it is";
}

RgbaImage brush_test_image(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> fill) {
  RgbaImage image;
  image.width = w;
  image.height = h;
  for (std::uint32_t i = 0; i < w * h; ++i) image.pixels.insert(image.pixels.end(), fill.begin(), fill.end());
  return image;
}

TEST_F(BrushSettingTest, TipImagesAreAddedSkippedWithReasonsAndCleared) {
  RgbaImage mark = brush_test_image(4, 4, {255, 255, 255, 255});
  mark.pixels[0] = mark.pixels[1] = mark.pixels[2] = 0;  // one black pixel on white paper
  t.services->images[home / "mark.png"] = mark;
  t.services->images[home / "clear.png"] = brush_test_image(4, 4, {10, 20, 30, 0});
  t.services->dialog_answer = std::vector{home / "mark.png", home / "clear.png", home / "broken.png"};
  execute_app_command(t.app, {292, commands::NoPayload{}});

  ASSERT_EQ(t.services->dialog_requests.size(), 1u);
  EXPECT_TRUE(t.services->dialog_requests[0].several);
  EXPECT_EQ(t.services->dialog_requests[0].filters[0].name, "Image");
  EXPECT_EQ(t.services->dialog_requests[0].filters[0].extensions.size(), 12u);
  ASSERT_EQ(selected().extra_tips.size(), 1u);
  EXPECT_EQ(selected().extra_tips[0]->pixels[0], 255);
  EXPECT_EQ(selected().extra_tips[0]->pixels[1], 0);
  ASSERT_TRUE(t.app.notice);
  EXPECT_EQ(t.app.notice->title, "Brush tip import");
  EXPECT_EQ(t.app.notice->body,
            "Added 1 tip image(s); skipped 2:\nclear.png (transparent / no shape)\nbroken.png (not an image)");
  // The library was saved with the edited built-in preset in it.
  const auto stored = paint::load_brush_library();
  ASSERT_TRUE(std::holds_alternative<paint::BrushLibrary>(stored));
  ASSERT_EQ(std::get<paint::BrushLibrary>(stored).overrides.size(), 1u);
  EXPECT_EQ(std::get<paint::BrushLibrary>(stored).overrides[0].extra_tips.size(), 1u);

  t.services->dialog_answer.reset();  // cancelled
  execute_app_command(t.app, {292, commands::NoPayload{}});
  EXPECT_EQ(selected().extra_tips.size(), 1u);

  execute_app_command(t.app, {295, commands::NoPayload{}});
  EXPECT_TRUE(selected().extra_tips.empty());
}

TEST_F(BrushSettingTest, AProtectedLibraryIsNotOverwritten) {
  paint::set_brush_library_protected(true);
  execute_app_command(t.app, {295, commands::NoPayload{}});
  paint::set_brush_library_protected(false);
  ASSERT_TRUE(t.app.notice);
  EXPECT_EQ(t.app.notice->title, "Brush library protected");
  EXPECT_FALSE(std::filesystem::exists(*paint::brush_library_path()));
}

TEST_F(BrushSettingTest, CalibrationRunsAloneAndStoresTheCurveForThePen) {
  const std::uint16_t pen = platform::pointer_device_number("Calibration Test Pen");
  t.app.input.pen.last_pen_device = pen;
  t.app.settings.applied = true;
  t.app.pen_pressure.devices.push_back({"Calibration Test Pen", paint::PressureCurve::make_gamma(2.0f)});

  execute_app_command(t.app, {306, commands::NoPayload{}});
  EXPECT_TRUE(t.services->called("commit_pending_edits"));
  EXPECT_TRUE(t.services->called("finish_pending_stroke"));
  ASSERT_TRUE(t.app.input.pen.calibration);
  EXPECT_EQ(t.app.input.pen.calibration->device, pen);
  EXPECT_EQ(t.app.input.pen.calibration->curve, paint::PressureCurve::make_gamma(2.0f));
  ASSERT_TRUE(t.app.shell.dialogs.pressure_calibration);

  // While it runs, nothing but its own commands does.
  EXPECT_FALSE(execute_app_command(t.app, {260, 50.0}));
  EXPECT_NE(selected().size, 50.0f);

  execute_app_command(t.app, {310, commands::PressureSamplesPayload{std::vector<float>(10, 0.5f)}});
  EXPECT_EQ(t.app.input.pen.calibration->curve, paint::PressureCurve::make_gamma(2.0f)) << "too few samples";
  std::vector<float> light;
  for (int i = 0; i < 200; ++i) light.push_back(0.05f + 0.3f * static_cast<float>(i) / 200.0f);
  execute_app_command(t.app, {310, commands::PressureSamplesPayload{light}});
  const paint::PressureCurve fitted = t.app.input.pen.calibration->curve;
  EXPECT_NE(fitted, paint::PressureCurve::make_gamma(2.0f));
  execute_app_command(t.app, {311, commands::NoPayload{}});
  EXPECT_EQ(t.app.input.pen.calibration->curve, paint::PressureCurve::make_gamma(1.0f));
  execute_app_command(t.app, {310, commands::PressureSamplesPayload{light}});

  execute_app_command(t.app, {312, commands::NoPayload{}});
  EXPECT_FALSE(t.app.input.pen.calibration);
  EXPECT_FALSE(t.app.shell.dialogs.pressure_calibration);
  ASSERT_EQ(t.app.pen_pressure.devices.size(), 1u);
  EXPECT_EQ(t.app.pen_pressure.devices[0].curve, fitted);
  ASSERT_EQ(t.app.settings.settings.pen_pressure_profiles.size(), 1u);
  EXPECT_EQ(t.app.settings.settings.pen_pressure_profiles[0].device, "Calibration Test Pen");
  EXPECT_EQ(paint_pressure_curve(t.app.settings.settings.pen_pressure_profiles[0].curve), fitted);

  // A cancelled calibration stores nothing; a pen without a name changes the shared curve.
  t.app.input.pen.last_pen_device = 0;
  execute_app_command(t.app, {306, commands::NoPayload{}});
  execute_app_command(t.app, {311, commands::NoPayload{}});
  execute_app_command(t.app, {313, commands::NoPayload{}});
  EXPECT_FALSE(t.app.shell.dialogs.pressure_calibration);
  EXPECT_EQ(t.app.pen_pressure.curve, paint::PressureCurve{});
  execute_app_command(t.app, {306, commands::NoPayload{}});
  execute_app_command(t.app, {310, commands::PressureSamplesPayload{light}});
  execute_app_command(t.app, {312, commands::NoPayload{}});
  EXPECT_EQ(t.app.pen_pressure.curve, fitted);
  EXPECT_EQ(t.app.settings.settings.pen_pressure_profiles.size(), 1u);
}

}  // namespace
}  // namespace tamsel::app
