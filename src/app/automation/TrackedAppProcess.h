#pragma once

#include "app/automation/RunningAppInfo.h"
#include "platform/runtime/Clock.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace tavelin {

// The process an override waits on. pid, bundleID and launchDate identify one process instance
// (a relaunch is another instance); name is for display only.
// JSON: "bundleID", "name", "pid", and "launchDate" (seconds since 2001) only when known.
struct TrackedAppProcess
{
    std::string bundleID;
    std::string name;
    std::int32_t pid = 0;
    std::optional<WallTime> launchDate;

    static TrackedAppProcess from(const RunningAppInfo& app) { return {app.bundleID, app.name, app.pid, app.launchDate}; }

    bool operator==(const TrackedAppProcess&) const = default;
};

void to_json(nlohmann::json& out, const TrackedAppProcess& process);
void from_json(const nlohmann::json& in, TrackedAppProcess& process);

} // namespace tavelin
