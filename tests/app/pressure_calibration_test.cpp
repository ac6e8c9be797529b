#include "app/pressure_calibration.h"

#include <gtest/gtest.h>

#include "app/window_commands.h"

namespace tamsel::app {
namespace {

namespace cal_action = calibration_action;
using paint::PressureCurve;

std::optional<PressureCalibration> running_pen_calibration() {
  PressureCalibration c;
  c.pressures = {0.2f, 0.5f};
  c.device = 7;
  c.curve = PressureCurve::make_gamma(2.0f);
  return c;
}

TEST(PressureCalibration, SetCurveKeepsOnlyValidCurvesNormalised) {
  auto cal = running_pen_calibration();
  EXPECT_EQ(apply_pressure_calibration_action(cal, cal_action::SetCurve{PressureCurve::make_points({{0, 0}})}),
            std::nullopt);
  EXPECT_EQ(cal->curve, PressureCurve::make_gamma(2.0f)) << "a single point is not a curve";
  apply_pressure_calibration_action(cal, cal_action::SetCurve{PressureCurve::make_gamma(10.0f)});
  EXPECT_EQ(cal->curve, PressureCurve::make_gamma(4.0f));
  const auto points = PressureCurve::make_points({{0, 0}, {0.5f, 0.3f}, {1, 1}});
  apply_pressure_calibration_action(cal, cal_action::SetCurve{points});
  EXPECT_EQ(cal->curve, points);
  EXPECT_EQ(cal->pressures.size(), 2u);
}

TEST(PressureCalibration, ResetThenFinishHandsBackLinearForTheDevice) {
  auto cal = running_pen_calibration();
  EXPECT_EQ(apply_pressure_calibration_action(cal, cal_action::Reset{}), std::nullopt);
  EXPECT_EQ(apply_pressure_calibration_action(cal, cal_action::Finish{}),
            (FinishedCalibration{PressureCurve::make_gamma(1.0f), 7}));
  EXPECT_FALSE(cal.has_value());

  cal = running_pen_calibration();
  EXPECT_EQ(apply_pressure_calibration_action(cal, cal_action::Cancel{}), std::nullopt);
  EXPECT_FALSE(cal.has_value());
}

TEST(PressureCalibration, NoCalibrationRunningChangesNothing) {
  for (PressureCalibrationAction action :
       {PressureCalibrationAction{cal_action::SetCurve{PressureCurve::make_gamma(2.0f)}},
        PressureCalibrationAction{cal_action::Reset{}}, PressureCalibrationAction{cal_action::Finish{}},
        PressureCalibrationAction{cal_action::Cancel{}}}) {
    std::optional<PressureCalibration> none;
    EXPECT_EQ(apply_pressure_calibration_action(none, std::move(action)), std::nullopt);
    EXPECT_FALSE(none.has_value());
  }
}

class FakeWindowCommands final : public WindowCommandHost {
 public:
  bool guards_clear = true;
  std::vector<std::uint16_t> executed;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> dialogs;
  bool executor_guards_clear() const override { return guards_clear; }
  void execute_command(const commands::AppCommand& c) override { executed.push_back(c.code); }
  void choose_reference_images(std::uint32_t parent, std::uint32_t value) override {
    dialogs.emplace_back(parent, value);
  }
};

TEST(WindowCommands, EndCodeStopsTheListAndImportOpensItsDialogInstead) {
  FakeWindowCommands host;
  run_window_commands(host, {{5, {}}, {commands::kCodeEndOfCommands, {}}, {6, {}}}, 3, 9);
  EXPECT_EQ(host.executed, (std::vector<std::uint16_t>{5}));

  host.executed.clear();
  run_window_commands(host, {{commands::kCodeImportReferenceImages, {}}, {6, {}}}, 3, 9);
  EXPECT_EQ(host.executed, (std::vector<std::uint16_t>{6}));
  EXPECT_EQ(host.dialogs, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 9}}));

  // While a modal edit is open: no dialog and no executor call.
  FakeWindowCommands guarded;
  guarded.guards_clear = false;
  run_window_commands(guarded, {{commands::kCodeImportReferenceImages, {}}}, 3, 9);
  EXPECT_TRUE(guarded.dialogs.empty());
  EXPECT_TRUE(guarded.executed.empty());
}

}  // namespace
}  // namespace tamsel::app
