#include "app/model/Sensor.h"

#include <gtest/gtest.h>

#include "app/model/Fan.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(SensorTest, GroupsComeFromExactRawValuesOnly)
{
    EXPECT_EQ(SensorGroupFromRawValue("Other SMC Keys"), SensorGroup::other);
    EXPECT_EQ(SensorGroupFromRawValue("CPU"), SensorGroup::cpu);
    EXPECT_EQ(SensorGroupFromRawValue("other"), std::nullopt);
    EXPECT_EQ(SensorGroupFromRawValue("cpu"), std::nullopt);
    for (const SensorGroup group : allSensorGroups)
        EXPECT_EQ(SensorGroupFromRawValue(rawValue(group)), group);
}

TEST(SensorTest, ValueTakesPartInEqualityButFanIdentityIsItsIndex)
{
    const Sensor a{"cpu.avg", "CPU Average", SensorGroup::cpu, 50};
    Sensor b = a;
    EXPECT_EQ(std::hash<Sensor>{}(a), std::hash<Sensor>{}(b));
    b.value = 51;
    EXPECT_NE(a, b);

    const Fan left{0, "Left", 1200, 6000, 2000, 2000, false};
    Fan later = left;
    later.currentRPM = 2100;
    EXPECT_NE(left, later);
    EXPECT_EQ(left.id, later.id);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
