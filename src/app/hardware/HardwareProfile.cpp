/*
 * Records a machine's fan and temperature keys with its identity as a profile, and converts that
 * profile to and from JSON. capture() fills the key and HID maps from a live reader, number() and
 * allKeys() answer from the recorded keys, and encoded() and decoded() pass through to_json and
 * from_json. Those two must agree on field names, or a written profile can no longer be read back.
 */
#include "app/hardware/HardwareProfile.h"

#include <charconv>
#include <cmath>

#include <sys/utsname.h>

#include "platform/json/JsonCodec.h"

namespace tavelin {

namespace {

json::Json encodeNumbers(const std::map<std::string, double>& numbers)
{
    json::Json object = json::Json::object();
    for (const auto& [key, value] : numbers)
        object[key] = value;
    return object;
}

std::map<std::string, double> decodeNumbers(const json::Json& in, std::string_view field)
{
    const json::Json& object = json::expectObject(in);
    const auto found = object.find(field);
    if (found == object.end())
        json::fail("No value associated with key \"" + std::string(field) + "\".");
    std::map<std::string, double> numbers;
    for (const auto& [key, value] : json::expectObject(*found).items()) {
        try {
            numbers[key] = json::decodeDouble(value);
        } catch (const json::DecodingError& error) {
            // Puts the field and key in front of the error, so a bad entry is reported as, for
            // example, "smc.F0Ac".
            json::failWithin(error, std::string(field) + "." + key);
        }
    }
    return numbers;
}

} // namespace

// An unrecorded key gives an empty result, which keeps it distinct from a key recorded as 0.
std::optional<double> HardwareProfile::number(const std::string& key) const
{
    const auto found = smc.find(key);
    if (found == smc.end())
        return std::nullopt;
    return found->second;
}

// The keys come out in the map's sorted order, not in the order in which the device listed them.
std::vector<std::string> HardwareProfile::allKeys() const
{
    std::vector<std::string> keys;
    keys.reserve(smc.size());
    for (const auto& entry : smc)
        keys.push_back(entry.first);
    return keys;
}

// Reads up to three dot-separated numbers and stops at the first thing that does not fit; parts
// not reached stay 0. "6.8.0-45-generic" gives "6.8.0", "6.1" gives "6.1.0" and an empty string
// gives "0.0.0".
std::string HardwareProfile::versionFromRelease(const std::string& release)
{
    int parts[3] = {0, 0, 0};
    const char* cursor = release.data();
    const char* end = release.data() + release.size();
    for (int i = 0; i < 3; ++i) {
        const auto [next, error] = std::from_chars(cursor, end, parts[i]);
        if (error != std::errc())
            break;
        cursor = next;
        if (cursor == end || *cursor != '.')
            break;
        ++cursor;
    }
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
}

HardwareProfile
HardwareProfile::capture(const HardwareReader& reader, const std::string& model, const std::string& architecture)
{
    // Lifts the reader's HID filter and does not put it back, so a caller that polls with a filter
    // must set it again.
    reader.setHIDWanted(std::nullopt);
    HardwareProfile profile;
    for (const auto& key : reader.allKeys()) {
        // Only keys starting with F or T are recorded, and of those only finite values; a key that
        // cannot be read is left out instead of being stored as 0.
        if (key.empty() || (key[0] != 'F' && key[0] != 'T'))
            continue;
        const auto value = reader.number(key);
        if (value && std::isfinite(*value))
            profile.smc[key] = *value;
    }
    utsname system{};
    // If uname fails, the empty release turns into "0.0.0" and the capture goes on.
    profile.os = versionFromRelease(::uname(&system) == 0 ? system.release : "");
    profile.hid = reader.hidTemperatures();
    profile.schemaVersion = 1;
    profile.model = model;
    profile.architecture = architecture;
    profile.origin = "captured";
    return profile;
}

Expected<std::string, json::CodecError> HardwareProfile::encoded() const
{
    auto encodedJson = json::encodeJson(*this);
    if (!encodedJson)
        return makeUnexpected(encodedJson.error());
    return json::dump(*encodedJson, 2);
}

Expected<HardwareProfile, json::CodecError> HardwareProfile::decoded(std::string_view text)
{
    return json::decode<HardwareProfile>(text);
}

void to_json(json::Json& out, const HardwareProfile& profile)
{
    out = json::Json::object();
    json::put(out, "schemaVersion", profile.schemaVersion);
    json::put(out, "model", profile.model);
    json::put(out, "os", profile.os);
    json::put(out, "architecture", profile.architecture);
    json::put(out, "origin", profile.origin);
    json::putOptional(out, "notes", profile.notes);
    out["smc"] = encodeNumbers(profile.smc);
    out["hid"] = encodeNumbers(profile.hid);
}

void from_json(const json::Json& in, HardwareProfile& profile)
{
    // Every field except the notes must be present, including both number maps; an empty map is
    // accepted, a missing one is not. The schema version is read but not compared with anything
    // here.
    profile.schemaVersion = json::required<std::int64_t>(in, "schemaVersion");
    profile.model = json::required<std::string>(in, "model");
    profile.os = json::required<std::string>(in, "os");
    profile.architecture = json::required<std::string>(in, "architecture");
    profile.origin = json::required<std::string>(in, "origin");
    profile.notes = json::optional<std::string>(in, "notes");
    profile.smc = decodeNumbers(in, "smc");
    profile.hid = decodeNumbers(in, "hid");
}

} // namespace tavelin
