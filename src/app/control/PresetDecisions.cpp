/*
 * Turns a preset into a mode for each fan and answers the reverse questions: whether given modes
 * match a preset, which preset counts as active and what it is called. Other functions prepare a
 * copy of a preset, with a free name and its own modes, and filter out modes that hold non-finite
 * numbers. Nothing is kept between calls; callers pass in the presets, modes and fans, and a fan
 * absent from a mode map counts as automatic.
 */
#include "app/control/PresetDecisions.h"

#include "app/model/CoolingProfile.h"
#include "platform/json/JsonCodec.h"

#include <algorithm>

namespace tavelin {

namespace {

const FanMode automaticMode {FanMode::Auto {}};

// The reference points into `modes` or at the constant above, so it must not outlive the map.
const FanMode& modeOf(FanId fanIndex, const std::map<FanId, FanMode>& modes)
{
    const auto found = modes.find(fanIndex);
    return found == modes.end() ? automaticMode : found->second;
}

bool allAutomatic(const std::map<FanId, FanMode>& modes)
{
    return std::all_of(modes.begin(), modes.end(), [](const auto& entry) { return entry.second.isAuto(); });
}

} // namespace

std::map<FanId, FanMode> targetModes(const Preset& preset, const std::vector<Fan>& fans)
{
    std::map<FanId, FanMode> result;
    for (const Fan& fan : fans) {
        switch (preset.kind) {
        case Preset::Kind::automatic:
            result[fan.id] = automaticMode;
            break;
        case Preset::Kind::fullBlast:
            result[fan.id] = FanMode::Constant {fan.maxRPM};
            break;
        case Preset::Kind::builtIn:
            result[fan.id] = preset.profile ? FanMode(FanMode::Profile {*preset.profile}) : automaticMode;
            break;
        case Preset::Kind::custom:
            result[fan.id] = modeOf(fan.id, preset.modes);
            break;
        }
    }
    return result;
}

bool modesMatchPreset(const Preset& preset, const std::map<FanId, FanMode>& modes, const std::vector<Fan>& fans)
{
    const auto everyFan = [&](auto&& predicate) {
        return std::all_of(fans.begin(), fans.end(), [&](const Fan& fan) { return predicate(fan, modeOf(fan.id, modes)); });
    };
    switch (preset.kind) {
    case Preset::Kind::automatic:
        // Looks at every stored mode rather than at `fans`, so a manual entry for a fan not listed
        // still prevents a match.
        return allAutomatic(modes);
    case Preset::Kind::fullBlast:
        // all_of is true for an empty list, so without the first test full blast would match when
        // no fan is known.
        return !fans.empty()
               && everyFan([](const Fan& fan, const FanMode& mode) { return mode == FanMode(FanMode::Constant {fan.maxRPM}); });
    case Preset::Kind::builtIn:
        if (!preset.profile)
            return allAutomatic(modes);
        return !fans.empty() && everyFan([&](const Fan&, const FanMode& mode) {
                   return mode == FanMode(FanMode::Profile {*preset.profile});
               });
    case Preset::Kind::custom:
        return everyFan([&](const Fan& fan, const FanMode& mode) { return mode == modeOf(fan.id, preset.modes); });
    }
    return false;
}

bool isPresetActive(const Preset& preset, const std::optional<Uuid>& activePresetID, const std::map<FanId, FanMode>& modes)
{
    // A recorded ID decides alone: with a custom preset's ID set, the automatic preset is inactive
    // even while all modes are automatic.
    if (activePresetID)
        return *activePresetID == preset.id;
    return preset.kind == Preset::Kind::automatic && allAutomatic(modes);
}

std::string activePresetName(const std::vector<Preset>& allPresets,
                             const std::optional<Uuid>& activePresetID,
                             const std::map<FanId, FanMode>& modes)
{
    for (const Preset& preset : allPresets)
        if (isPresetActive(preset, activePresetID, modes))
            return preset.name;
    return "Custom";
}

std::string duplicateName(const std::string& name, const std::vector<Preset>& allPresets)
{
    const std::string base = name + " Copy";
    const auto taken = [&](const std::string& candidate) {
        return std::any_of(allPresets.begin(), allPresets.end(),
                           [&](const Preset& preset) { return preset.name == candidate; });
    };
    std::string candidate = base;
    // With "Quiet Copy" and "Quiet Copy 2" taken, a copy of "Quiet" is named "Quiet Copy 3".
    for (long counter = 2; taken(candidate); ++counter)
        candidate = base + " " + std::to_string(counter);
    return candidate;
}

std::map<FanId, FanMode> duplicatedModes(const Preset& preset, const std::string& copyName, const std::vector<Fan>& fans)
{
    std::map<FanId, FanMode> result;
    switch (preset.kind) {
    case Preset::Kind::custom:
        // A custom preset is copied entry by entry, whether or not the fan is in `fans`; the other
        // kinds are written out for the listed fans only.
        for (const auto& [index, mode] : preset.modes) {
            if (const auto* profile = mode.as<FanMode::Profile>())
                result[index] = FanMode::Profile {profile->profile.duplicated(copyName)};
            else
                result[index] = mode;
        }
        break;
    case Preset::Kind::builtIn: {
        // Duplicated once outside the loop, so every fan gets the same copy; a preset without a
        // profile starts from balanced.
        const CoolingProfile copy = (preset.profile ? *preset.profile : CoolingProfile::balanced()).duplicated(copyName);
        for (const Fan& fan : fans)
            result[fan.id] = FanMode::Profile {copy};
        break;
    }
    case Preset::Kind::fullBlast:
        for (const Fan& fan : fans)
            result[fan.id] = FanMode::Constant {fan.maxRPM};
        break;
    case Preset::Kind::automatic:
        for (const Fan& fan : fans)
            result[fan.id] = automaticMode;
        break;
    }
    return result;
}

// JSON cannot express NaN or infinity, so each mode is tested in its JSON form and an offending
// one is removed whole. `dropped` is appended to, not cleared, and may be null.
std::map<FanId, FanMode> finiteModes(std::map<FanId, FanMode> modes, std::vector<FanId>* dropped)
{
    for (auto entry = modes.begin(); entry != modes.end();) {
        if (!json::containsNonFinite(json::Json(entry->second))) {
            ++entry;
            continue;
        }
        if (dropped)
            dropped->push_back(entry->first);
        entry = modes.erase(entry);
    }
    return modes;
}

} // namespace tavelin
