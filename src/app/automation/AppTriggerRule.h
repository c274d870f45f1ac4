#pragma once

#include "app/automation/RunningAppInfo.h"
#include "platform/Uuid.h"
#include "platform/json/JsonFwd.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavelin {

// While one of these applications runs (or is in front), use this preset. Bundle identifiers are
// compared exactly, case included. appNames only remembers what the user saw in the picker.
// JSON: "id", "name", "enabled", "presetID", "bundleIDs", "appNames" (object), "mode" (its text).
struct AppTriggerRule
{
    enum class MatchMode
    {
        running,
        frontmost,
    };
    static constexpr std::array<MatchMode, 2> allMatchModes {MatchMode::running, MatchMode::frontmost};

    Uuid id;
    std::string name;
    bool enabled = true;
    Uuid presetID;
    std::vector<std::string> bundleIDs;
    std::map<std::string, std::string> appNames;
    MatchMode mode = MatchMode::running;

    // Name 1 ... 80 characters once trimmed; 1 ... 32 identifiers, each 1 ... 200 characters trimmed.
    bool isValid() const;
    // Name and identifiers trimmed, empty and repeated identifiers dropped, at most 32 kept.
    AppTriggerRule sanitized() const;
    bool matches(const std::vector<RunningAppInfo>& runningApps, const std::optional<std::string>& frontmostBundleID) const;

    bool operator==(const AppTriggerRule&) const = default;
};

TAVELIN_JSON_RAW_ENUM_AS(AppTriggerMatchMode,
                         AppTriggerRule::MatchMode,
                         {AppTriggerRule::MatchMode::running, "While running"},
                         {AppTriggerRule::MatchMode::frontmost, "While active (frontmost)"})

void to_json(nlohmann::json& out, const AppTriggerRule& rule);
void from_json(const nlohmann::json& in, AppTriggerRule& rule);

} // namespace tavelin
