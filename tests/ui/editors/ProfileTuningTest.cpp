/*
 * Checks the functions behind the editor's tuning rows without any widget. The withTarget
 * functions take a profile and return a changed one, so tests chain them, and tuningModel turns
 * the result, with a fan, a unit and the live sensors, into texts and flags to show. Order matters
 * in a chain: picking a sensor resets the target temperature and the band.
 */
#include "ui/editors/ProfileTuning.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

Fan fan1200to5000()
{
    Fan fan;
    fan.name = "Left";
    fan.minRPM = 1200;
    fan.maxRPM = 5000;
    return fan;
}

TEST(ProfileTuningTest, ReadoutsInBothUnits)
{
    const Fan fan = fan1200to5000();
    // The percentage is a share of the span above the minimum: 1200 + 0.20 × 3800 = 1960. So 0 %
    // still reads as 1200 rpm, not as a stopped fan.
    EXPECT_EQ(floorReadout(20, fan), "20% · 1960 rpm");
    EXPECT_EQ(floorReadout(0, fan), "0% · 1200 rpm");
    EXPECT_EQ(floorReadout(12.5, fan), "13% · 1675 rpm") << "halves away from zero";

    const struct
    {
        double band;
        TemperatureUnit unit;
        const char* text;
    } bands[] = {
        {20, TemperatureUnit::celsius, "±10°C band"},
        {20, TemperatureUnit::fahrenheit, "±18°F band"},
        {15, TemperatureUnit::celsius, "±8°C band"},
        {15, TemperatureUnit::fahrenheit, "±14°F band"},
    };
    for (const auto& c : bands)
        EXPECT_EQ(bandReadout(c.band, c.unit), c.text);
    EXPECT_EQ(aimsForLabel(75, TemperatureUnit::celsius), "Aims for 75°C");
    EXPECT_EQ(aimsForLabel(75, TemperatureUnit::fahrenheit), "Aims for 167°F");
}

TEST(ProfileTuningTest, TargetSwitchCreatesThenRestores)
{
    CoolingProfile profile;
    profile = withTargetEnabled(profile, true);
    // Switching on a profile that has no target creates this default.
    EXPECT_EQ(profile.targetTemp, (TargetTempConfig{true, "chip.max", 75, 20}));
    const TuningModel on = tuningModel(profile, fan1200to5000(), TemperatureUnit::celsius, {});
    EXPECT_TRUE(on.targetOn);
    EXPECT_EQ(on.aimsFor, "Aims for 75°C");
    EXPECT_EQ(on.band, "±10°C band");

    profile = withTargetSensor(profile, "smc:Ts1P");
    // Has to follow the sensor change, which would otherwise put the 31 back to that sensor's own
    // default of 27.
    profile = withTargetTemp(profile, 31);
    const TargetTempConfig adjusted = *profile.targetTemp;
    // Switching off keeps the stored values and only clears the flag; dropping them would bring
    // back the default 75 on chip.max here.
    profile = withTargetEnabled(withTargetEnabled(profile, false), true);
    EXPECT_EQ(profile.targetTemp, adjusted) << "off then on restores";

    // A disabled target hides the row; a new sensor keeps the switch where it was.
    profile = withTargetEnabled(profile, false);
    EXPECT_FALSE(tuningModel(profile, fan1200to5000(), TemperatureUnit::celsius, {}).targetOn);
    EXPECT_FALSE(withTargetSensor(profile, "cpu.max").targetTemp->enabled);
}

TEST(ProfileTuningTest, ASensorChangeResetsTargetAndBand)
{
    const struct
    {
        const char* sensor;
        double target;
        double band;
    } cases[] = {
        {"smc:Ts0P", 29, 10}, {"smc:Ts1P", 27, 10}, {"chassis.airflow", 36, 16},
        {"cpu.max", 75, 20},  {"SMC:TS1P", 75, 20},
    };
    for (const auto& c : cases) {
        // 90 differs from every expected target, so a value that was merely kept would fail.
        CoolingProfile profile = withTargetTemp(withTargetEnabled(CoolingProfile{}, true), 90);
        profile = withTargetSensor(profile, c.sensor);
        EXPECT_EQ(profile.targetTemp, (TargetTempConfig{true, c.sensor, c.target, c.band})) << c.sensor;
    }
}

TEST(ProfileTuningTest, TheStepperStaysWithinItsRange)
{
    const CoolingProfile on = withTargetEnabled(CoolingProfile{}, true);
    EXPECT_EQ(withTargetTemp(on, 24).targetTemp->targetTemp, 25);
    EXPECT_EQ(withTargetTemp(on, 101).targetTemp->targetTemp, 100);
    // NaN fails both range comparisons, so an ordinary clamp would let it through. The result has
    // to be 75, the value the profile already holds.
    EXPECT_EQ(withTargetTemp(on, std::nan("")).targetTemp->targetTemp, 75);
    EXPECT_FALSE(withTargetTemp(CoolingProfile{}, 50).targetTemp) << "no target, nothing to step";
}

TEST(ProfileTuningTest, TheCapWarningAndTheTargetPicker)
{
    CoolingProfile profile = CoolingProfile::quiet().duplicated();
    // No point may exceed 80 %, so no curve can ask for full speed, which is what raises the
    // warning once the target is gone.
    for (auto& curve : profile.curves)
        for (auto& point : curve.points)
            point.percent = std::min(point.percent, 80.0);
    profile.floorPercent = 10;
    profile.targetTemp.reset();
    const Fan fan = fan1200to5000();
    EXPECT_TRUE(tuningModel(profile, fan, TemperatureUnit::celsius, {}).showCappedWarning);

    profile = withTargetSensor(withTargetEnabled(profile, true), "gone");
    const std::vector<Sensor> live = {{"cpu.max", "CPU Max", SensorGroup::cpu, 60},
                                      {"smc:TXYZ", "TXYZ", SensorGroup::other, 40}};
    TuningModel model = tuningModel(profile, fan, TemperatureUnit::celsius, live);
    // The curves still stop at 80 %; switching the target on is enough to drop the warning.
    EXPECT_FALSE(model.showCappedWarning);
    // The sensor named only by its raw key is left out of the picker.
    EXPECT_EQ(model.targetSensors, (std::vector<SensorOption>{{"cpu.max", "CPU Max"}}));
    EXPECT_EQ(model.targetSensorIndex, -1) << "a sensor not live stays stored, unselected";
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
