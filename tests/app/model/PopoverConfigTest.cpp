#include "app/model/PopoverConfig.h"

#include <gtest/gtest.h>

#include "app/model/Preset.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Section = PopoverConfig::Section;
using Sections = std::vector<Section>;

TEST(PopoverConfigTest, NormalizingDropsRepeatsAndAppendsMissingSections)
{
    PopoverConfig config;
    config.sections = {Section::presets, Section::fans, Section::presets};
    EXPECT_EQ(config.normalized().sections, (Sections{Section::presets, Section::fans, Section::systemMetrics,
                                                      Section::topProcesses, Section::temperatures}));
    config.sections.clear();
    EXPECT_EQ(config.normalized().sections, PopoverConfig{}.sections);
}

TEST(PopoverConfigTest, AutomaticPresetCanNeverBeHidden)
{
    PopoverConfig config;
    const Uuid gone = Uuid::random();
    config.hiddenPresetIDs = {Preset::automatic().id, Preset::quiet().id, gone};
    config.hiddenSections = {Section::temperatures};
    const auto normal = config.normalized();
    EXPECT_EQ(normal.hiddenPresetIDs, (std::set<Uuid>{Preset::quiet().id, gone}));
    EXPECT_EQ(normal.hiddenSections, config.hiddenSections);
}

TEST(PopoverConfigTest, HiddenSectionsKeepTheirPlace)
{
    PopoverConfig config;
    config.sections = {Section::presets, Section::fans};
    config.hiddenSections = {Section::fans, Section::topProcesses};
    EXPECT_EQ(config.visibleSections(), (Sections{Section::presets, Section::systemMetrics, Section::temperatures}));
    config.hiddenSections.erase(Section::fans);
    EXPECT_EQ(config.visibleSections().at(1), Section::fans);
    config.hiddenSections = {PopoverConfig::allSections.begin(), PopoverConfig::allSections.end()};
    EXPECT_TRUE(config.visibleSections().empty());
}

TEST(PopoverConfigTest, RoundTripsAndRefusesUnknownSections)
{
    PopoverConfig config;
    config.sections = {Section::temperatures, Section::fans};
    config.hiddenSections = {Section::presets};
    config.hiddenPresetIDs = {Preset::balanced().id};
    const auto text = json::encode(config);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({"hiddenPresetIDs":["00000000-0000-0000-0000-000000000011"],"hiddenSections":["presets"],)"
                     R"("sections":["temperatures","fans"]})");
    EXPECT_EQ(json::decode<PopoverConfig>(*text), config);
    EXPECT_FALSE(json::decode<PopoverConfig>(R"({"hiddenPresetIDs":[],"hiddenSections":[],"sections":["charts"]})"));
    EXPECT_FALSE(json::decode<PopoverConfig>(R"({"hiddenPresetIDs":[],"sections":[]})"));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
