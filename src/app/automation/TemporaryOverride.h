#pragma once

#include "app/automation/TrackedAppProcess.h"
#include "platform/Uuid.h"
#include "platform/runtime/Clock.h"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <variant>

namespace tavelin {

// A preset the user forced for a while: until a wall-clock deadline or until one process quits.
// Held in memory only; none is in force after a restart.
// JSON: "presetID", "presetName", "expiry" = {"deadline": {"_0": date}} or
// {"untilAppQuits": {"_0": tracked process}}.
struct TemporaryOverride
{
    struct Deadline
    {
        WallTime date;
        bool operator==(const Deadline&) const = default;
    };
    struct UntilAppQuits
    {
        TrackedAppProcess process;
        bool operator==(const UntilAppQuits&) const = default;
    };
    using Expiry = std::variant<Deadline, UntilAppQuits>;

    Uuid presetID;
    std::string presetName; // as it was when the override was made, for display
    Expiry expiry;

    // "until <app> quits", or the time left rounded up to whole minutes: "2m left", "1h left",
    // "1h 30m left"; never less than "1m left".
    std::string remainingText(WallTime now) const;

    bool operator==(const TemporaryOverride&) const = default;
};

void to_json(nlohmann::json& out, const TemporaryOverride::Expiry& expiry);
void from_json(const nlohmann::json& in, TemporaryOverride::Expiry& expiry);
void to_json(nlohmann::json& out, const TemporaryOverride& override);
void from_json(const nlohmann::json& in, TemporaryOverride& override);

} // namespace tavelin
