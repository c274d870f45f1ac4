#pragma once

#include <array>
#include <set>
#include <vector>

#include "platform/Uuid.h"
#include "platform/json/JsonFwd.h"

namespace tavelin {

// The popover's sections in display order, those the user switched off, and the presets its
// preset list leaves out. The default shows all five sections in case order. Equality takes all
// three fields. Pure value, any thread.
// JSON: "sections" (raw values), "hiddenSections" (raw values), "hiddenPresetIDs" (UUID texts),
// all required; unknown section text fails the whole layout.
struct PopoverConfig
{
    // Raw value = case name = identity.
    enum class Section
    {
        fans,
        systemMetrics,
        topProcesses,
        temperatures,
        presets,
    };
    static constexpr std::array<Section, 5> allSections{Section::fans, Section::systemMetrics, Section::topProcesses,
                                                        Section::temperatures, Section::presets};

    std::vector<Section> sections{allSections.begin(), allSections.end()};
    std::set<Section> hiddenSections;
    std::set<Uuid> hiddenPresetIDs;

    bool operator==(const PopoverConfig&) const = default;

    // The repaired layout: each section once (first occurrence kept, missing ones appended in
    // case order), hidden sections as they are, and the Automatic preset never hidden.
    PopoverConfig normalized() const;

    // The sections of normalized(), in order, without the hidden ones.
    std::vector<Section> visibleSections() const;
};

TAVELIN_JSON_RAW_ENUM_AS(PopoverSection,
                         PopoverConfig::Section,
                         {PopoverConfig::Section::fans, "fans"},
                         {PopoverConfig::Section::systemMetrics, "systemMetrics"},
                         {PopoverConfig::Section::topProcesses, "topProcesses"},
                         {PopoverConfig::Section::temperatures, "temperatures"},
                         {PopoverConfig::Section::presets, "presets"})

void to_json(json::Json& out, const PopoverConfig& config);
void from_json(const json::Json& in, PopoverConfig& config);

} // namespace tavelin
