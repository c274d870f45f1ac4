#include "app/model/MenuBarConfig.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Readout = MenuBarConfig::Readout;

TEST(MenuBarConfigTest, MigratesEarlierSettings)
{
    const struct
    {
        bool showsIcon;
        int fanIndex;
        const char* sensorID;
        std::vector<Readout> items;
        int expectedFan;
        const char* expectedSensor;
    } cases[] = {
        {true, 1, "smc:Ts0P", {Readout::customSensor, Readout::fanRPM}, 1, "smc:Ts0P"},
        {false, -1, "", {}, 0, "cpu.avg"},
        {true, 0, "cpu.avg", {Readout::cpuTemp, Readout::fanRPM}, 0, "cpu.avg"},
        {true, -1, "cpu.max", {Readout::customSensor}, 0, "cpu.max"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sensorID);
        const auto config = MenuBarConfig::migrated(c.showsIcon, c.fanIndex, c.sensorID);
        EXPECT_EQ(config.items, c.items);
        EXPECT_EQ(config.showIcon, c.showsIcon);
        EXPECT_TRUE(config.showControlMarker);
        EXPECT_EQ(config.layout, MenuBarConfig::Layout::horizontal);
        EXPECT_EQ(config.fanIndex, c.expectedFan);
        EXPECT_EQ(config.customSensorID, c.expectedSensor);
    }
    EXPECT_EQ(MenuBarConfig{}, MenuBarConfig::migrated(true, 0, "cpu.avg"));
}

TEST(MenuBarConfigTest, StoresLayoutByItsDisplayText)
{
    MenuBarConfig config;
    config.layout = MenuBarConfig::Layout::stacked;
    config.items = {Readout::batteryPercent, Readout::batteryPercent, Readout::gpuLoad};
    config.fanIndex = -1;
    const auto text = json::encode(config);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              R"({"customSensorID":"cpu.avg","fanIndex":-1,"items":["batteryPercent","batteryPercent","gpuLoad"],)"
              R"("layout":"Compact two-line","showControlMarker":true,"showIcon":true})");
    EXPECT_EQ(json::decode<MenuBarConfig>(*text), config);

    const std::string good =
        R"({"customSensorID":"x","fanIndex":0,"items":[],"showControlMarker":true,"showIcon":true,)";
    EXPECT_TRUE(json::decode<MenuBarConfig>(good + R"("layout":"Single line"})"));
    EXPECT_FALSE(json::decode<MenuBarConfig>(good + R"("layout":"horizontal"})"));
    EXPECT_FALSE(json::decode<MenuBarConfig>(R"({"customSensorID":"x","fanIndex":0,"items":["fanRpm"],)"
                                             R"("showControlMarker":true,"showIcon":true,"layout":"Single line"})"));
    EXPECT_FALSE(json::decode<MenuBarConfig>(R"({"fanIndex":0,"items":[],"showControlMarker":true,"showIcon":true,)"
                                             R"("layout":"Single line"})"));
}

TEST(MenuBarConfigTest, EveryReadoutHasALabel)
{
    EXPECT_EQ(MenuBarConfig::label(Readout::fanPercent), "Fan speed (%)");
    EXPECT_EQ(MenuBarConfig::label(Readout::customSensor), "Specific sensor");
    for (const Readout readout : MenuBarConfig::allReadouts)
        EXPECT_EQ(MenuBarReadoutFromRawValue(rawValue(readout)), readout);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
