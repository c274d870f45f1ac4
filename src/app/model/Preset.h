#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/model/CoolingProfile.h"
#include "app/model/Fan.h"
#include "app/model/FanMode.h"
#include "platform/Uuid.h"
#include "platform/json/JsonFwd.h"

namespace tavelin {

// A named way of running all fans at once. Identity is `id` (settings, rules, shortcuts and the
// popover refer to presets by it); equality takes all five fields. `modes` (by fan index) is
// filled for custom presets only; `profile` only for built-in profile presets, which share their
// profile's UUID. Pure value, any thread.
// JSON: "id", "name", "kind" (raw value), "modes" (object keyed by decimal fan index) required;
// "profile" written only when present. An unknown kind or a non-integer fan key fails the preset.
struct Preset
{
    enum class Kind
    {
        automatic, // every fan back to the Mac's automatic control
        fullBlast, // every present fan at its maximum speed
        builtIn,   // every present fan driven by `profile` (automatic without one)
        custom,    // `modes`, fan by fan
    };

    Uuid id = Uuid::random();
    std::string name;
    Kind kind = Kind::custom;
    std::map<FanId, FanMode> modes;
    std::optional<CoolingProfile> profile;

    bool operator==(const Preset&) const = default;

    // The built-in presets, built once and equal on every use; their identities are permanent.
    static const Preset& automatic();   // 00000000-0000-0000-0000-000000000001
    static const Preset& fullBlast();   // 00000000-0000-0000-0000-000000000002
    static const Preset& quiet();       // the Quiet profile's id, …-000000000014
    static const Preset& balanced();    // …-000000000011
    static const Preset& coolChassis(); // …-000000000012
    static const Preset& performance(); // …-000000000013

    // The built-ins a Mac offers, in display order: Automatic, Quiet, Balanced, Cool Chassis (only
    // with chassis sensors), Performance, Full Blast. Lists of all presets append the user's.
    static std::vector<Preset> builtIns(bool hasChassisSensors);
};

TAVELIN_JSON_RAW_ENUM_AS(PresetKind,
                         Preset::Kind,
                         {Preset::Kind::automatic, "automatic"},
                         {Preset::Kind::fullBlast, "fullBlast"},
                         {Preset::Kind::builtIn, "builtIn"},
                         {Preset::Kind::custom, "custom"})

void to_json(json::Json& out, const Preset& preset);
void from_json(const json::Json& in, Preset& preset);

} // namespace tavelin
