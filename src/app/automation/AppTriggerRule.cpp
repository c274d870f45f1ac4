/*
 * Checks, cleans, matches and stores the rules that tie a set of applications to a preset.
 * isValid() only judges and sanitized() returns a cleaned copy, so neither changes the rule; both
 * work on trimmed text. matches() compares identifiers as stored, so stray spaces in a rule that
 * skipped sanitized() keep it from matching. The JSON pair uses the same keys both ways, and
 * reading applies none of the length or count limits.
 */
#include "app/automation/AppTriggerRule.h"

#include "app/automation/UserText.h"
#include "platform/json/JsonCodec.h"

#include <algorithm>
#include <set>

namespace tavelin {

namespace {

constexpr std::size_t maxNameCharacters = 80;
constexpr std::size_t maxBundleIDs = 32;
constexpr std::size_t maxBundleIDCharacters = 200;

} // namespace

// Entries are counted as stored, repeats included: 33 identifiers of which two are equal fail
// here, yet 32 are left after sanitized().
bool AppTriggerRule::isValid() const
{
    const std::string trimmedName = trimmedText(name);
    if (trimmedName.empty() || characterCount(trimmedName) > maxNameCharacters)
        return false;
    if (bundleIDs.empty() || bundleIDs.size() > maxBundleIDs)
        return false;
    return std::all_of(bundleIDs.begin(), bundleIDs.end(), [](const std::string& bundleID) {
        const std::string trimmed = trimmedText(bundleID);
        return !trimmed.empty() && characterCount(trimmed) <= maxBundleIDCharacters;
    });
}

// The result can still fail isValid(): an over-long name or identifier is kept whole, and a rule
// with only blank identifiers ends with none. appNames is copied as it is, even for identifiers
// dropped here.
AppTriggerRule AppTriggerRule::sanitized() const
{
    AppTriggerRule copy = *this;
    copy.name = trimmedText(name);
    copy.bundleIDs.clear();
    for (const auto& bundleID : bundleIDs) {
        std::string trimmed = trimmedText(bundleID);
        if (trimmed.empty() || std::find(copy.bundleIDs.begin(), copy.bundleIDs.end(), trimmed) != copy.bundleIDs.end())
            continue;
        copy.bundleIDs.push_back(std::move(trimmed));
    }
    // Cut last, so that blanks and repeats use up no places: 40 entries with 10 repeats become 30
    // and lose nothing more.
    if (copy.bundleIDs.size() > maxBundleIDs)
        copy.bundleIDs.resize(maxBundleIDs);
    return copy;
}

bool AppTriggerRule::matches(const std::vector<RunningAppInfo>& runningApps,
                             const std::optional<std::string>& frontmostBundleID) const
{
    if (!enabled || bundleIDs.empty())
        return false;
    if (mode == MatchMode::frontmost) {
        return frontmostBundleID
               && std::find(bundleIDs.begin(), bundleIDs.end(), *frontmostBundleID) != bundleIDs.end();
    }
    std::set<std::string> running;
    for (const auto& app : runningApps)
        running.insert(app.bundleID);
    return std::any_of(bundleIDs.begin(), bundleIDs.end(), [&](const std::string& bundleID) { return running.contains(bundleID); });
}

void to_json(nlohmann::json& out, const AppTriggerRule& rule)
{
    out = nlohmann::json::object();
    json::put(out, "id", rule.id);
    json::put(out, "name", rule.name);
    json::put(out, "enabled", rule.enabled);
    json::put(out, "presetID", rule.presetID);
    json::put(out, "bundleIDs", rule.bundleIDs);
    // Starting from an object makes an empty map come out as an empty object, not as null, which
    // from_json would refuse.
    json::Json names = json::Json::object();
    for (const auto& [bundleID, appName] : rule.appNames)
        names[bundleID] = appName;
    out["appNames"] = std::move(names);
    json::put(out, "mode", rule.mode);
}

// Fields are assigned one by one, so a read that throws midway leaves the rule partly replaced.
void from_json(const nlohmann::json& in, AppTriggerRule& rule)
{
    rule.id = json::required<Uuid>(in, "id");
    rule.name = json::required<std::string>(in, "name");
    rule.enabled = json::required<bool>(in, "enabled");
    rule.presetID = json::required<Uuid>(in, "presetID");
    rule.bundleIDs = json::required<std::vector<std::string>>(in, "bundleIDs");
    const auto found = json::expectObject(in).find("appNames");
    if (found == in.end())
        json::fail("No value associated with key \"appNames\".");
    if (!found->is_object())
        json::failWithin(json::DecodingError("Expected an object."), "appNames");
    rule.appNames.clear();
    for (const auto& [bundleID, appName] : found->items()) {
        try {
            rule.appNames[bundleID] = json::decodeString(appName);
        } catch (const json::DecodingError& error) {
            json::failWithin(error, "appNames." + bundleID);
        }
    }
    rule.mode = json::required<AppTriggerRule::MatchMode>(in, "mode");
}

} // namespace tavelin
