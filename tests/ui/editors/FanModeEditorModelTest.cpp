/*
 * Checks how makeFanModeEditor turns a draft, the fan the sheet opened with and live readings into
 * the texts, ranges and chart values of each pane, and how reduce applies an edit to a draft. Each
 * test starts from draftOf, changes the few fields it needs and reads back one pane or the
 * returned draft. Live data wins over the opened fan where it is present. Draft temperatures are
 * Celsius throughout; the chosen unit changes titles and preview positions, not the stored values
 * or their limits.
 */
#include "ui/editors/FanModeEditorModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

Fan rangeFan(double minRPM, double maxRPM, double currentRPM = 2400)
{
    return Fan {0, "Left Fan", minRPM, maxRPM, currentRPM, 0, false};
}

// The draft is opened as automatic and its kind set afterwards, so every pane starts from the same
// opening defaults whichever kind is asked for.
ModeDraft draftOf(ModeDraft::Kind kind, const Fan& fan)
{
    ModeDraft draft(FanMode::Auto {}, fan, "cpu.avg");
    draft.kind = kind;
    return draft;
}

TEST(FanModeEditorModelTest, FixedSpeedPane)
{
    const struct
    {
        const char* what;
        Fan fan;
        double rpm;
        // Share of the range that the speed covers, held to 0 to 100: (3450 - 1200) / 4500 is 50%.
        // A NaN must read as 0%.
        const char* percent;
        const char* minimum;
        const char* maximum;
        // Middle of the range in whole rpm, independent of the speed: the rows at 1000 and 9000
        // still expect 3450. Without a range the maximum is taken as 1, so 0.5 rounds up to 1.
        double half;
    } cases[] = {
        {"the middle", rangeFan(1200, 5700), 3450, "rpm (50%)", "Minimum (1200)", "Maximum (5700)", 3450},
        {"below the range", rangeFan(1200, 5700), 1000, "rpm (0%)", "Minimum (1200)", "Maximum (5700)", 3450},
        {"above it", rangeFan(1200, 5700), 9000, "rpm (100%)", "Minimum (1200)", "Maximum (5700)", 3450},
        {"no range at all", rangeFan(0, 0), 0, "rpm (0%)", "Minimum (0)", "Maximum (1)", 1},
        {"an odd span rounds the half up", rangeFan(1200, 5701), 1200, "rpm (0%)", "Minimum (1200)",
         "Maximum (5701)", 3451},
        {"a speed that is not a number", rangeFan(1200, 5700), std::nan(""), "rpm (0%)", "Minimum (1200)",
         "Maximum (5700)", 3450},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModeDraft draft = draftOf(ModeDraft::Kind::constant, c.fan);
        draft.rpm = c.rpm;
        // The live argument is empty here, so the range has to come from the fan passed in.
        const ConstantPaneModel pane = makeFanModeEditor(draft, c.fan, {}).constant;
        EXPECT_EQ(pane.percentText, c.percent);
        EXPECT_EQ(pane.minimumTitle, c.minimum);
        EXPECT_EQ(pane.maximumTitle, c.maximum);
        EXPECT_EQ(pane.halfRPM, c.half);
    }

    // The pane reads the live fan (range and speed now); the sheet may have opened with an old one.
    const Fan opened = rangeFan(1200, 5700, 2000);
    FanModeEditorLive live;
    // The fraction shows that the measured text cuts off rather than rounds: 3210.9 reads 3210,
    // not 3211.
    live.liveFans = {rangeFan(1300, 6500, 3210.9)};
    const ConstantPaneModel pane = makeFanModeEditor(draftOf(ModeDraft::Kind::constant, opened), opened, live).constant;
    EXPECT_EQ(pane.measuredText, "Measured now: 3210 rpm");
    EXPECT_EQ(pane.loText, "1300");
    EXPECT_EQ(pane.hiText, "6500");
}

TEST(FanModeEditorModelTest, RampStartPushesTheTopOnlyWhenItChanges)
{
    const Fan fan = rangeFan(1200, 5700);
    const struct
    {
        const char* what;
        double start, top, newStart;
        // A new start at or above the top moves the top to start + 1, so 80 against 80 gives 81,
        // while 79 leaves 80 alone. Sending the stored start again must not repair 90/85; that
        // waits until the draft is converted to a mode.
        double startAfter, topAfter;
    } cases[] = {
        {"up to the top", 60, 80, 80, 80, 81},
        {"past it", 60, 80, 95, 95, 96},
        {"still below", 60, 80, 79, 79, 80},
        {"no change leaves a stored low top alone", 90, 85, 90, 90, 85},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModeDraft draft = draftOf(ModeDraft::Kind::sensor, fan);
        draft.startTemp = c.start;
        draft.maxTemp = c.top;
        const ModeDraft after = reduce(draft, modeDraftEdit::SetStartTemp {c.newStart});
        EXPECT_EQ(after.startTemp, c.startAfter);
        EXPECT_EQ(after.maxTemp, c.topAfter);
    }

    // Switching kinds touches nothing else, so switching back restores the pane.
    ModeDraft draft = draftOf(ModeDraft::Kind::constant, fan);
    draft.rpm = 4321;
    const ModeDraft back =
        reduce(reduce(draft, modeDraftEdit::SetKind {ModeDraft::Kind::curve}), modeDraftEdit::SetKind {ModeDraft::Kind::constant});
    // Equality of whole drafts includes the identities of points and profile, so a switch that
    // rebuilt either would fail here even with equal numbers.
    EXPECT_EQ(back, draft);
}

TEST(FanModeEditorModelTest, RampPaneInEitherUnit)
{
    const Fan fan = rangeFan(1200, 5700);
    FanModeEditorLive live;
    // The two readings lie on either side of the step where the label changes sides.
    live.liveSensors = {Sensor {"cpu.avg", "CPU Average", SensorGroup::other, 76},
                        Sensor {"gpu.avg", "GPU Average", SensorGroup::other, 75}};
    const struct
    {
        const char* what;
        TemperatureUnit unit;
        const char* sensorID;
        double start, top;
        const char* startTitle;
        // Temperatures of the four preview points in the shown unit. The inner two are start and
        // top. The outer two are 20 and 110 °C, pushed 5 °C beyond the ramp when it comes too
        // close: 22 gives 17 and 108 gives 113.
        std::array<double, 4> cornersX;
        std::optional<NowRule> now;
        // Lowest top on offer, one degree Celsius above the start even when °F is shown: 50 gives
        // 51.
        double maxLow;
    } cases[] = {
        {"76 °C: label trailing", TemperatureUnit::celsius, "cpu.avg", 30, 100, "30°C", {20, 30, 100, 110},
         NowRule {76, "Now 76°C", true}, 31},
        {"75 °C: leading", TemperatureUnit::celsius, "gpu.avg", 22, 108, "22°C", {17, 22, 108, 113},
         NowRule {75, "Now 75°C", false}, 23},
        {"the same in °F", TemperatureUnit::fahrenheit, "cpu.avg", 50, 80, "122°F", {68, 122, 176, 230},
         NowRule {76 * 9.0 / 5 + 32, "Now 169°F", true}, 51},
        {"a sensor not in the reading: no rule", TemperatureUnit::celsius, "smc:Tx9Z", 50, 80, "50°C",
         {20, 50, 80, 110}, std::nullopt, 51},
        {"a start at 119: the top's range is 120 alone", TemperatureUnit::celsius, "cpu.avg", 119, 100, "119°C",
         {20, 119, 100, 110}, NowRule {76, "Now 76°C", true}, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        live.unit = c.unit;
        ModeDraft draft = draftOf(ModeDraft::Kind::sensor, fan);
        draft.sensorID = c.sensorID;
        draft.startTemp = c.start;
        draft.maxTemp = c.top;
        const SensorPaneModel pane = makeFanModeEditor(draft, fan, live).sensor;
        EXPECT_EQ(pane.startTitle, c.startTitle);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(pane.preview[i][0], c.cornersX[i], 1e-9) << i;
        EXPECT_EQ(pane.preview[1][1], 1200);
        EXPECT_EQ(pane.preview[2][1], 5700);
        // This comparison is exact, unlike the corners above, so the °F row spells out 76 * 9.0 /
        // 5 + 32; a literal or another order of operations could differ in the last bit.
        EXPECT_EQ(pane.now, c.now);
        EXPECT_EQ(pane.maxLow, c.maxLow);
        EXPECT_EQ(pane.maxHigh, 120);
        EXPECT_EQ(pane.maxTemp, c.top) << "shown as it is, even outside its range";
    }
    live.unit = TemperatureUnit::celsius;
    ModeDraft draft = draftOf(ModeDraft::Kind::sensor, fan);
    SensorPaneModel pane = makeFanModeEditor(draft, fan, live).sensor;
    ASSERT_EQ(pane.sensors.size(), 2u);
    EXPECT_EQ(pane.sensors[0].text, "CPU Average  (76°C)");
    EXPECT_EQ(pane.selected, 0u);
    // The axis is padded by 5% of the fan's range at both ends: 4500 * 0.05 = 225.
    EXPECT_NEAR(pane.rpmLow, 1200 - 225, 1e-9);
    EXPECT_NEAR(pane.rpmHigh, 5700 + 225, 1e-9);
    draft.sensorID = "smc:Tx9Z";
    EXPECT_EQ(makeFanModeEditor(draft, fan, live).sensor.selected, std::nullopt) << "kept, shown as no row";
    EXPECT_EQ(makeFanModeEditor(draft, rangeFan(0, 0), live).sensor.rpmHigh, 1) << "an axis even without a range";
}

TEST(FanModeEditorModelTest, CurvePaneHandsTheEditorItsInputs)
{
    // The fraction in the minimum is dropped in the explanation, which says 1200 where rounding
    // would say 1201.
    const Fan fan = rangeFan(1200.7, 5700);
    FanModeEditorLive live;
    live.unit = TemperatureUnit::fahrenheit;
    live.liveSensors = {Sensor {"cpu.avg", "CPU Average", SensorGroup::other, 61}};
    ModeDraft draft = draftOf(ModeDraft::Kind::curve, fan);
    CurvePaneModel pane = makeFanModeEditor(draft, fan, live).curve;
    EXPECT_EQ(pane.explanation,
              "Below the first temperature point, the fan stays at the first point's RPM (hardware minimum 1200 rpm).");
    EXPECT_EQ(pane.editor.points, draft.points);
    // The reading is handed over in Celsius although the unit is °F, so converting it is left to
    // the code that draws the marker.
    EXPECT_EQ(pane.editor.currentTemp, 61.0);
    EXPECT_EQ(pane.editor.unit, TemperatureUnit::fahrenheit);

    draft = reduce(draft, modeDraftEdit::SetSystemBelow {true});
    draft = reduce(draft, modeDraftEdit::SetSensor {"gone"});
    pane = makeFanModeEditor(draft, fan, live).curve;
    EXPECT_EQ(pane.explanation, fanModeEditorText::handOffOn);
    EXPECT_TRUE(pane.editor.systemBelow);
    EXPECT_EQ(pane.editor.currentTemp, std::nullopt) << "no marker without the sensor";
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
