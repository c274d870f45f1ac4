/*
 * Repairs a popover layout, derives the sections to show from the repaired copy, and converts the
 * layout to and from JSON. Reading does not repair, so a decoded layout can hold repeats or gaps
 * until it is normalized; visibleSections() does that itself.
 */
#include "app/model/PopoverConfig.h"

#include <algorithm>

#include "app/model/Preset.h"
#include "platform/json/JsonCodec.h"

namespace tavelin {

PopoverConfig PopoverConfig::normalized() const
{
    PopoverConfig result = *this;
    result.sections.clear();
    const auto add = [&](Section section) {
        if (std::find(result.sections.begin(), result.sections.end(), section) == result.sections.end())
            result.sections.push_back(section);
    };
    for (const Section section : sections)
        add(section);
    // Runs after the user's own order so that it only fills gaps: presets, fans, presets becomes
    // presets, fans, systemMetrics, topProcesses, temperatures.
    for (const Section section : allSections)
        add(section);
    result.hiddenPresetIDs.erase(Preset::automatic().id);
    return result;
}

std::vector<PopoverConfig::Section> PopoverConfig::visibleSections() const
{
    std::vector<Section> visible;
    // The range binds to a member of the returned temporary, which keeps the whole temporary alive
    // during the loop.
    for (const Section section : normalized().sections)
        if (!hiddenSections.contains(section))
            visible.push_back(section);
    return visible;
}

void to_json(json::Json& out, const PopoverConfig& config)
{
    out = json::Json::object();
    json::put(out, "sections", config.sections);
    json::put(out, "hiddenSections", config.hiddenSections);
    json::put(out, "hiddenPresetIDs", config.hiddenPresetIDs);
}

void from_json(const json::Json& in, PopoverConfig& config)
{
    config.sections = json::required<std::vector<PopoverConfig::Section>>(in, "sections");
    config.hiddenSections = json::required<std::set<PopoverConfig::Section>>(in, "hiddenSections");
    config.hiddenPresetIDs = json::required<std::set<Uuid>>(in, "hiddenPresetIDs");
}

} // namespace tavelin
