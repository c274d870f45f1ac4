#pragma once

#include "app/model/Fan.h"
#include "app/model/FanMode.h"
#include "app/model/Preset.h"
#include "platform/Uuid.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavelin {

// What presets mean for the fans that are present: the decisions behind applying, highlighting,
// naming and copying presets, free of controller state. A fan without a mode counts as automatic.

// One entry per live fan: what applying `preset` would give it (entries of a custom preset for
// fans that are not present are dropped).
std::map<FanId, FanMode> targetModes(const Preset& preset, const std::vector<Fan>& fans);

// Whether the running modes are exactly what `preset` sets: Full Blast and profile presets need at
// least one fan; a custom preset also matches when there are no fans.
bool modesMatchPreset(const Preset& preset, const std::map<FanId, FanMode>& modes, const std::vector<Fan>& fans);

// Highlighting: the active preset by identifier; without one only the Automatic kind, and only
// while every mode is automatic.
bool isPresetActive(const Preset& preset, const std::optional<Uuid>& activePresetID, const std::map<FanId, FanMode>& modes);

// The name of the first preset in `allPresets` that is active, else "Custom".
std::string activePresetName(const std::vector<Preset>& allPresets,
                             const std::optional<Uuid>& activePresetID,
                             const std::map<FanId, FanMode>& modes);

// "<name> Copy", then "<name> Copy 2", "<name> Copy 3" … until no preset in `allPresets` has it
// (exact, case-sensitive comparison).
std::string duplicateName(const std::string& name, const std::vector<Preset>& allPresets);

// The modes of a copy of `preset` named `copyName`. Profiles are copied under fresh identities,
// one copy per fan of a custom preset; Full Blast takes each fan's maximum at this moment.
std::map<FanId, FanMode> duplicatedModes(const Preset& preset, const std::string& copyName, const std::vector<Fan>& fans);

// `modes` without the entries that hold a number that is not finite (a speed, temperature,
// curve point or profile value): such a mode cannot be stored, and neither could any list of
// presets or modes holding it. Returns the fans dropped in `dropped` when given.
std::map<FanId, FanMode> finiteModes(std::map<FanId, FanMode> modes, std::vector<FanId>* dropped = nullptr);

} // namespace tavelin
