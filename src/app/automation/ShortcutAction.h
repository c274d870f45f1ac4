#pragma once

#include "platform/Uuid.h"
#include "platform/json/JsonFwd.h"

#include <string>
#include <variant>
#include <vector>

namespace tavelin {

struct Preset;

// What a global shortcut does. JSON: one key naming the case holding an object, empty for the
// plain cases and {"_0": preset UUID} for applyPreset; keys naming no case are ignored.
struct ShortcutAction
{
    struct OpenWindow // bring the main window to the front
    {
        bool operator==(const OpenWindow&) const = default;
    };
    struct Automatic // every fan back to the Mac's automatic control
    {
        bool operator==(const Automatic&) const = default;
    };
    struct FullBlast // the built-in Full Blast preset
    {
        bool operator==(const FullBlast&) const = default;
    };
    struct ApplyPreset
    {
        Uuid presetID;
        bool operator==(const ApplyPreset&) const = default;
    };
    using Case = std::variant<OpenWindow, Automatic, FullBlast, ApplyPreset>;

    Case value;

    static ShortcutAction openWindow() { return {OpenWindow {}}; }
    static ShortcutAction automatic() { return {Automatic {}}; }
    static ShortcutAction fullBlast() { return {FullBlast {}}; }
    static ShortcutAction applyPreset(Uuid presetID) { return {ApplyPreset {presetID}}; }

    // The built-in Automatic and Full Blast presets named by identifier become their own cases,
    // so one action has one form wherever it is compared, labelled or performed.
    ShortcutAction canonicalized() const;
    // The label of the canonical action; a preset is looked up by identifier in `presets`.
    std::string label(const std::vector<Preset>& presets) const;

    bool operator==(const ShortcutAction&) const = default;
};

void to_json(nlohmann::json& out, const ShortcutAction& action);
void from_json(const nlohmann::json& in, ShortcutAction& action);

} // namespace tavelin
