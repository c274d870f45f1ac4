/*
 * Gives a shortcut action its label and its JSON form. Labels go through canonicalized first,
 * while JSON writes the case as it is held, so an applyPreset that names a built-in preset is
 * stored in that form.
 */
#include "app/automation/ShortcutAction.h"

#include "app/automation/EnumCaseJson.h"
#include "app/model/Preset.h"
#include "platform/json/JsonCodec.h"

namespace tavelin {

ShortcutAction ShortcutAction::canonicalized() const
{
    if (const auto* apply = std::get_if<ApplyPreset>(&value)) {
        if (apply->presetID == Preset::automatic().id)
            return automatic();
        if (apply->presetID == Preset::fullBlast().id)
            return fullBlast();
    }
    return *this;
}

std::string ShortcutAction::label(const std::vector<Preset>& presets) const
{
    const ShortcutAction canonical = canonicalized();
    if (std::holds_alternative<OpenWindow>(canonical.value))
        return "Open Tavelin Window";
    if (std::holds_alternative<Automatic>(canonical.value))
        return "Return to Automatic";
    if (std::holds_alternative<FullBlast>(canonical.value))
        return "Apply Full Blast";
    // The other three cases have returned above, so ApplyPreset is what remains for std::get.
    const Uuid& id = std::get<ApplyPreset>(canonical.value).presetID;
    for (const auto& preset : presets) {
        if (preset.id == id)
            return "Preset: " + preset.name;
    }
    // Reached when no preset in the list has this id, so a shortcut whose preset is missing still
    // gets a label.
    return "Unavailable Preset";
}

void to_json(nlohmann::json& out, const ShortcutAction& action)
{
    if (std::holds_alternative<ShortcutAction::OpenWindow>(action.value)) {
        out = json::singleKeyObject("openWindow");
    } else if (std::holds_alternative<ShortcutAction::Automatic>(action.value)) {
        out = json::singleKeyObject("automatic");
    } else if (std::holds_alternative<ShortcutAction::FullBlast>(action.value)) {
        out = json::singleKeyObject("fullBlast");
    } else {
        json::Json payload = json::Json::object();
        json::put(payload, "_0", std::get<ShortcutAction::ApplyPreset>(action.value).presetID);
        out = json::singleKeyObject("applyPreset", std::move(payload));
    }
}

void from_json(const nlohmann::json& in, ShortcutAction& action)
{
    // These names must match the ones to_json writes, or a stored action cannot be read back. The
    // last branch below takes whatever the others do not, so a name added to this list needs a
    // branch of its own or it would be read as applyPreset.
    const auto [caseName, payload] = knownCase(in, {"openWindow", "automatic", "fullBlast", "applyPreset"});
    if (caseName == "openWindow")
        action = ShortcutAction::openWindow();
    else if (caseName == "automatic")
        action = ShortcutAction::automatic();
    else if (caseName == "fullBlast")
        action = ShortcutAction::fullBlast();
    else
        action = ShortcutAction::applyPreset(json::required<Uuid>(*payload, "_0"));
}

} // namespace tavelin
