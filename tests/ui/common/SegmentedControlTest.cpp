/*
 * Checks that the segmented control and the quick mode picker report a click by signal and show a
 * new choice only when the host answers with setSelected or render. The stepper is checked for the
 * arithmetic of one step, for its limits and for keeping its value in Celsius whatever unit it
 * displays.
 */
#include "ui/common/SegmentedControl.h"
#include "ui/common/TitledStepper.h"
#include "ui/dashboard/QuickModePicker.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(SegmentedControlTest, AClickAsksAndTheHostDecides)
{
    SegmentedControl control(QStringLiteral("mode"));
    control.setSegments({"Auto", "Fixed RPM", "RPM Curve"});
    QSignalSpy chosen(&control, &SegmentedControl::chosen);
    // A segment's object name is the control's name plus the title without its spaces: mode and
    // Fixed RPM give modeFixedRPM.
    ASSERT_TRUE(control.findChild<QAbstractButton*>("modeFixedRPM"));
    EXPECT_EQ(control.selected(), std::nullopt);

    control.segment(1)->click();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 1);
    EXPECT_FALSE(control.segment(1)->isChecked()) << "nothing shows until the host selects it";

    control.setSelected(2);
    control.segment(0)->click();
    // The click on segment 0 was a request, so the host's earlier choice of 2 stays checked.
    EXPECT_TRUE(control.segment(2)->isChecked());
    EXPECT_FALSE(control.segment(0)->isChecked());
    // Clearing is a case of its own: an exclusive Qt button group does not let its checked button
    // be unchecked directly.
    control.setSelected(std::nullopt);
    for (int i = 0; i < control.count(); ++i)
        EXPECT_FALSE(control.segment(i)->isChecked()) << "no selection: every segment clear";
    control.setSelected(7);
    EXPECT_EQ(control.selected(), std::nullopt) << "an index past the end selects nothing";
}

TEST(SegmentedControlTest, QuickModePickerShowsMixedWithNoSegmentSelected)
{
    QuickModePicker picker;
    QSignalSpy chosen(&picker, &QuickModePicker::chosen);
    const auto checked = [&picker](const char* name) { return picker.findChild<QAbstractButton*>(name)->isChecked(); };
    // The fields are the selected mode, whether the Mixed badge shows and whether the picker is
    // enabled.
    picker.render({std::nullopt, true, true});
    // isHidden reads the badge's own flag; isVisible would be false in any case, because the
    // picker itself is not shown in this test.
    EXPECT_FALSE(picker.findChild<QWidget*>("quickModeMixed")->isHidden());
    EXPECT_FALSE(checked("quickModeSystem") || checked("quickModeManual") || checked("quickModeCurve"));
    picker.findChild<QAbstractButton*>("quickModeCurve")->click();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].value<QuickMode>(), QuickMode::curve);
    EXPECT_FALSE(checked("quickModeCurve")) << "the controller's answer decides";

    picker.render({QuickMode::manual, false, false});
    EXPECT_TRUE(picker.findChild<QWidget*>("quickModeMixed")->isHidden());
    EXPECT_TRUE(checked("quickModeManual"));
    EXPECT_FALSE(picker.isEnabled());
}

TEST(SegmentedControlTest, TitledStepperStepsADegreeCelsiusInEitherUnit)
{
    // The arguments are value, direction, step, lower and upper bound, and the sum is clamped: 85
    // + 1 = 86 is raised to 91, 97 + 5 = 102 is cut to 100.
    EXPECT_EQ(TitledStepper::steppedValue(50, 1, 1, 20, 110), 51);
    EXPECT_EQ(TitledStepper::steppedValue(110, 1, 1, 20, 110), 110);
    EXPECT_EQ(TitledStepper::steppedValue(85, 1, 1, 91, 120), 91) << "a value below the range steps into it";
    EXPECT_EQ(TitledStepper::steppedValue(130, -1, 1, 120, 120), 120);
    EXPECT_EQ(TitledStepper::steppedValue(97, 1, 5, 0, 100), 100) << "a larger step stops at the top";

    TitledStepper stepper(QStringLiteral("start"));
    QSignalSpy stepped(&stepper, &TitledStepper::stepped);
    // Value and bounds are passed in Celsius and the unit affects the title: 50 × 9 / 5 + 32 =
    // 122.
    stepper.render(50, TemperatureUnit::fahrenheit, 20, 110);
    EXPECT_EQ(stepper.title()->text(), "122°F");
    stepper.upButton()->click();
    ASSERT_EQ(stepped.size(), 1);
    EXPECT_EQ(stepped[0][0].toDouble(), 51) << "one degree Celsius, not Fahrenheit";
    // With both bounds at 120 there is no step to take in either direction.
    stepper.render(120, TemperatureUnit::celsius, 120, 120);
    EXPECT_FALSE(stepper.upButton()->isEnabled());
    EXPECT_FALSE(stepper.downButton()->isEnabled());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
