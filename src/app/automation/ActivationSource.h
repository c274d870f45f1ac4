#pragma once

#include "app/model/PowerSourceRules.h"
#include "platform/Uuid.h"
#include "platform/runtime/Clock.h"

#include <string>
#include <variant>

namespace tavelin {

// What decided the preset in force now. Held in memory only, never stored. Two sources are equal
// when they are the same case with equal payloads.
struct ActivationSource
{
    struct TemporaryOverrideCase // the user's temporary override
    {
        bool operator==(const TemporaryOverrideCase&) const = default;
    };
    struct AppTrigger
    {
        Uuid ruleID;
        std::string ruleName;
        bool operator==(const AppTrigger&) const = default;
    };
    struct WeeklySchedule
    {
        Uuid ruleID;
        std::string ruleName;
        WallTime endsAt; // end of the running occurrence
        bool operator==(const WeeklySchedule&) const = default;
    };
    struct PowerSource
    {
        PowerSourceRules::Bucket bucket;
        bool operator==(const PowerSource&) const = default;
    };
    struct ManualDefault // no rule applies: the user's own choice, or nothing
    {
        bool operator==(const ManualDefault&) const = default;
    };
    using Case = std::variant<TemporaryOverrideCase, AppTrigger, WeeklySchedule, PowerSource, ManualDefault>;

    Case value = ManualDefault {};

    static ActivationSource temporaryOverride() { return {TemporaryOverrideCase {}}; }
    static ActivationSource appTrigger(Uuid ruleID, std::string ruleName) { return {AppTrigger {ruleID, std::move(ruleName)}}; }
    static ActivationSource weeklySchedule(Uuid ruleID, std::string ruleName, WallTime endsAt)
    {
        return {WeeklySchedule {ruleID, std::move(ruleName), endsAt}};
    }
    static ActivationSource powerSource(PowerSourceRules::Bucket bucket) { return {PowerSource {bucket}}; }
    static ActivationSource manualDefault() { return {ManualDefault {}}; }

    bool isManualDefault() const { return std::holds_alternative<ManualDefault>(value); }

    bool operator==(const ActivationSource&) const = default;
};

} // namespace tavelin
