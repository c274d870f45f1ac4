/*
 * Supplies the built-in presets as shared constants and converts presets to and from JSON. Profile
 * presets are derived from their cooling profile, so id and name cannot drift apart from it;
 * builtIns() copies the shared constants into a new list.
 */
#include "app/model/Preset.h"

#include "platform/json/JsonCodec.h"

namespace tavelin {

namespace {

Preset profilePreset(const CoolingProfile& profile)
{
    // The braces fill the fields in declaration order, so reordering Preset's members changes what
    // this line means.
    return Preset{profile.id, profile.name, Preset::Kind::builtIn, {}, profile};
}

} // namespace

const Preset& Preset::automatic()
{
    // Built on the first call, with initialisation that is thread-safe in C++, and then kept, so
    // the returned reference stays usable afterwards.
    static const Preset preset{
        Uuid::fromLiteral("00000000-0000-0000-0000-000000000001"), "Automatic", Kind::automatic, {}, std::nullopt};
    return preset;
}

const Preset& Preset::fullBlast()
{
    static const Preset preset{
        Uuid::fromLiteral("00000000-0000-0000-0000-000000000002"), "Full Blast", Kind::fullBlast, {}, std::nullopt};
    return preset;
}

const Preset& Preset::quiet()
{
    static const Preset preset = profilePreset(CoolingProfile::quiet());
    return preset;
}

const Preset& Preset::balanced()
{
    static const Preset preset = profilePreset(CoolingProfile::balanced());
    return preset;
}

const Preset& Preset::coolChassis()
{
    static const Preset preset = profilePreset(CoolingProfile::coolChassis());
    return preset;
}

const Preset& Preset::performance()
{
    static const Preset preset = profilePreset(CoolingProfile::performance());
    return preset;
}

std::vector<Preset> Preset::builtIns(bool hasChassisSensors)
{
    std::vector<Preset> presets{automatic(), quiet(), balanced()};
    if (hasChassisSensors)
        presets.push_back(coolChassis());
    presets.push_back(performance());
    presets.push_back(fullBlast());
    return presets;
}

void to_json(json::Json& out, const Preset& preset)
{
    out = json::Json::object();
    json::put(out, "id", preset.id);
    json::put(out, "name", preset.name);
    json::put(out, "kind", preset.kind);
    out["modes"] = json::encodeIndexMap(preset.modes);
    json::putOptional(out, "profile", preset.profile);
}

void from_json(const json::Json& in, Preset& preset)
{
    preset.id = json::required<Uuid>(in, "id");
    preset.name = json::required<std::string>(in, "name");
    preset.kind = json::required<Preset::Kind>(in, "kind");
    const json::Json& object = json::expectObject(in);
    const auto modes = object.find("modes");
    // The map goes through decodeIndexMap rather than json::required, so the missing key has to be
    // reported by hand. An empty object is accepted, a missing one is not.
    if (modes == object.end())
        json::fail("No value associated with key \"modes\".");
    try {
        preset.modes = json::decodeIndexMap<FanMode>(*modes);
    } catch (const json::DecodingError& error) {
        // Passes the nested error on together with the key under which it happened.
        json::failWithin(error, "modes");
    }
    preset.profile = json::optional<CoolingProfile>(in, "profile");
}

} // namespace tavelin
