/*
 * Words the time an override has left, and converts overrides, their expiry and the tracked
 * process to and from JSON. The converters nest: an override writes its expiry, whose single key
 * names the case and holds a date or a process under "_0". Reading uses the same keys, so the two
 * functions of a pair must change together.
 */
#include "app/automation/TemporaryOverride.h"

#include "app/automation/EnumCaseJson.h"
#include "platform/json/JsonCodec.h"

#include <cmath>
#include <limits>

namespace tavelin {

std::string TemporaryOverride::remainingText(WallTime now) const
{
    if (const auto* untilQuit = std::get_if<UntilAppQuits>(&expiry))
        return "until " + untilQuit->process.name + " quits";

    // Subtracting in doubles: the instants themselves may lie centuries apart (a hand-edited or
    // far-off date), where a tick difference would overflow.
    double seconds = secondsSinceEpoch(std::get<Deadline>(expiry).date) - secondsSinceEpoch(now);
    // The negated comparison also catches NaN, which would slip through `seconds <= 0`. A deadline
    // that has passed becomes 0 here and ends up as "1m left".
    if (!(seconds > 0))
        seconds = 0;
    // Far-future deadlines saturate rather than overflow the minute count.
    const double minutesUp = std::ceil(seconds / 60.0);
    // This limit lies below the largest std::int64_t, about 9.22e18, so the cast stays in range;
    // converting a double beyond that range is undefined behaviour.
    constexpr double maxMinutes = 9.0e18;
    const auto minutes = minutesUp >= maxMinutes ? static_cast<std::int64_t>(maxMinutes) : static_cast<std::int64_t>(minutesUp);
    // Hours are split from the rounded-up minutes, so 3541 seconds count as 60 minutes and read
    // "1h left", while 5341 seconds give 90 and read "1h 30m left".
    if (minutes >= 60) {
        const std::int64_t hours = minutes / 60;
        const std::int64_t rest = minutes % 60;
        if (rest == 0)
            return std::to_string(hours) + "h left";
        return std::to_string(hours) + "h " + std::to_string(rest) + "m left";
    }
    return std::to_string(std::max<std::int64_t>(minutes, 1)) + "m left";
}

void to_json(nlohmann::json& out, const TrackedAppProcess& process)
{
    out = nlohmann::json::object();
    json::put(out, "bundleID", process.bundleID);
    json::put(out, "name", process.name);
    json::put(out, "pid", process.pid);
    // The launch date helps identify the process instance, so an unknown one must stay absent
    // instead of turning into some default date.
    json::putOptional(out, "launchDate", process.launchDate);
}

void from_json(const nlohmann::json& in, TrackedAppProcess& process)
{
    process.bundleID = json::required<std::string>(in, "bundleID");
    process.name = json::required<std::string>(in, "name");
    process.pid = json::required<std::int32_t>(in, "pid");
    process.launchDate = json::optional<WallTime>(in, "launchDate");
}

void to_json(nlohmann::json& out, const TemporaryOverride::Expiry& expiry)
{
    json::Json payload = json::Json::object();
    if (const auto* deadline = std::get_if<TemporaryOverride::Deadline>(&expiry)) {
        json::put(payload, "_0", deadline->date);
        out = json::singleKeyObject("deadline", std::move(payload));
    } else {
        json::put(payload, "_0", std::get<TemporaryOverride::UntilAppQuits>(expiry).process);
        out = json::singleKeyObject("untilAppQuits", std::move(payload));
    }
}

void from_json(const nlohmann::json& in, TemporaryOverride::Expiry& expiry)
{
    // untilAppQuits is read by the final else, so a new case name needs its own branch as well as
    // an entry here.
    const auto [caseName, payload] = knownCase(in, {"deadline", "untilAppQuits"});
    if (caseName == "deadline")
        expiry = TemporaryOverride::Deadline {json::required<WallTime>(*payload, "_0")};
    else
        expiry = TemporaryOverride::UntilAppQuits {json::required<TrackedAppProcess>(*payload, "_0")};
}

void to_json(nlohmann::json& out, const TemporaryOverride& override)
{
    out = nlohmann::json::object();
    json::put(out, "presetID", override.presetID);
    json::put(out, "presetName", override.presetName);
    json::put(out, "expiry", override.expiry);
}

void from_json(const nlohmann::json& in, TemporaryOverride& override)
{
    override.presetID = json::required<Uuid>(in, "presetID");
    override.presetName = json::required<std::string>(in, "presetName");
    override.expiry = json::required<TemporaryOverride::Expiry>(in, "expiry");
}

} // namespace tavelin
