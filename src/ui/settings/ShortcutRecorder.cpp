/*
 * Turns key presses into a new combination for one shortcut binding and works out what the list of
 * shortcuts displays. start() suspends the controller's hot keys and stop() resumes them; in
 * between, keyDown() refuses a press, ends the recording or writes the changed list back to the
 * controller. The free functions keep no recording state: newShortcutBinding() picks a key for a
 * new entry, and shortcutsPaneModel() turns bindings, refusals and registration errors into rows.
 */
#include "ui/settings/ShortcutRecorder.h"

#include <algorithm>
#include <set>

namespace tavelin {

namespace {

constexpr ShortcutModifiers newShortcutModifiers = ShortcutModifiers(7); // ⌃⌥⌘

} // namespace

ShortcutRecorder::ShortcutRecorder(FanController& controller, const KeyboardLayout& layout)
    : m_controller(controller)
    , m_layout(layout)
{
}

ShortcutRecorder::~ShortcutRecorder()
{
    // Cleared first because stop() ends in changed(), which would otherwise call into an owner
    // that may already be partly destroyed.
    m_onChange = {};
    stop();
}

void ShortcutRecorder::start(const Uuid& bindingID)
{
    // If a recording was running, the callback runs twice: once from stop() with nothing
    // recording, then at the end with the new binding.
    stop();
    m_recording = bindingID;
    m_feedback.erase(bindingID);
    if (!m_controller.shortcutsSuspended()) {
        m_controller.setShortcutsSuspended(true);
        m_controller.syncGlobalShortcuts();
    }
    changed();
}

void ShortcutRecorder::stop()
{
    // Remembered because m_recording is cleared before the callback runs, so a listener already
    // sees an idle recorder. When idle this does nothing, which lets start() and the destructor
    // call it unconditionally.
    const bool wasRecording = m_recording.has_value();
    m_recording.reset();
    if (wasRecording && m_controller.shortcutsSuspended()) {
        m_controller.setShortcutsSuspended(false);
        m_controller.syncGlobalShortcuts();
    }
    if (wasRecording)
        changed();
}

bool ShortcutRecorder::keyDown(std::uint32_t keyCode, ShortcutModifiers modifiers,
                               const std::optional<std::string>& characters)
{
    if (!m_recording)
        return false;
    const Uuid id = *m_recording;
    // Drops bits outside the known modifiers, so a stray flag can't defeat the isEmpty() test for
    // Escape or end up in the stored binding.
    modifiers = modifiers & ShortcutModifiers(ShortcutModifiers::allBits);
    const ShortcutModifiers commandOptionControl =
        ShortcutModifiers::command() | ShortcutModifiers::option() | ShortcutModifiers::control();
    // Only a bare Escape cancels; with a modifier it goes through the checks below like other
    // keys.
    if (modifiers.isEmpty() && keyCode == escapeKeyCode) {
        stop();
        return true;
    }
    // A modifier pressed by itself is the start of a combination, so it is swallowed without
    // feedback and the recording goes on.
    if (GlobalShortcutBinding::modifierOnlyKeyCodes().contains(keyCode))
        return true;
    // Leaves m_recording set, so the user can try another combination at once. Returns true
    // because a refused press is consumed too.
    const auto refuse = [&](std::string text) {
        m_feedback[id] = std::move(text);
        changed();
        return true;
    };
    // Tested before the modifiers, so key code 200 pressed alone gets this message and not the one
    // about ⌘, ⌥ or ⌃.
    if (keyCode > 127)
        return refuse("That key cannot be used for a global shortcut.");
    if (!modifiers.intersects(commandOptionControl))
        return refuse("Include ⌘, ⌥, or ⌃ with your key.");
    if (const auto reason = GlobalShortcutBinding::reservedSystemReason(keyCode, modifiers, characters, m_layout))
        return refuse(*reason + " — choose another combination.");
    // Edits a copy and hands the whole list back. If the binding was removed from the controller
    // meanwhile, nothing is stored, but the recording still ends. An accepted press changes the
    // key and modifiers; the action and the enabled flag stay.
    std::vector<GlobalShortcutBinding> bindings = m_controller.globalShortcuts();
    const auto found = std::find_if(bindings.begin(), bindings.end(), [&](const auto& b) { return b.id == id; });
    if (found != bindings.end()) {
        found->keyCode = keyCode;
        found->modifiers = modifiers;
        m_feedback.erase(id);
        // Hot keys stay off until the recording ends, so the new combination registers once.
        m_controller.setGlobalShortcuts(std::move(bindings));
    }
    stop();
    changed();
    return true;
}

void ShortcutRecorder::removeBinding(const Uuid& bindingID)
{
    // Stopped first, so the hot keys come back on and no recording is left pointing at a binding
    // that is gone.
    if (m_recording == bindingID)
        stop();
    m_feedback.erase(bindingID);
    std::vector<GlobalShortcutBinding> bindings = m_controller.globalShortcuts();
    std::erase_if(bindings, [&](const auto& binding) { return binding.id == bindingID; });
    m_controller.setGlobalShortcuts(std::move(bindings));
    changed();
}

void ShortcutRecorder::changed()
{
    if (m_onChange)
        m_onChange();
}

const std::vector<std::uint32_t>& candidateShortcutKeyCodes()
{
    // The order is the order of preference, not numeric, since codes follow key positions: 5 is 23
    // and 6 is 22. newShortcutBinding() takes front() as its last resort, so the list must not be
    // empty.
    static const std::vector<std::uint32_t> codes {18, 19, 20, 21, 23, 22, 26, 28, 25, 29, 0,  11, 8,  2,  14, 3,  5, 4,
                                                   34, 38, 40, 37, 46, 45, 31, 35, 12, 15, 1,  17, 32, 9,  13, 7,  16, 6};
    return codes;
}

GlobalShortcutBinding newShortcutBinding(const std::vector<GlobalShortcutBinding>& existing,
                                         const ShortcutAction& action,
                                         std::optional<std::uint32_t> preferredKeyCode,
                                         const Uuid& id)
{
    // Disabled bindings occupy their combination too.
    std::set<GlobalShortcutBinding::KeyCombo> taken;
    for (const auto& binding : existing)
        taken.insert(binding.combo());
    // Free means free together with ⌃⌥⌘; the same key bound with ⌘ alone doesn't block it.
    const auto isFree = [&](std::uint32_t keyCode) {
        return !taken.contains(GlobalShortcutBinding::KeyCombo {keyCode, newShortcutModifiers});
    };
    std::uint32_t keyCode = candidateShortcutKeyCodes().front();
    if (preferredKeyCode && isFree(*preferredKeyCode)) {
        keyCode = *preferredKeyCode;
    } else {
        // For example, if the preferred key 31 is taken and so is 18, the search settles on 19.
        const auto& candidates = candidateShortcutKeyCodes();
        const auto free = std::find_if(candidates.begin(), candidates.end(), isFree);
        if (free != candidates.end())
            keyCode = *free;
    }
    GlobalShortcutBinding binding;
    binding.id = id;
    binding.action = action.canonicalized();
    binding.keyCode = keyCode;
    binding.modifiers = newShortcutModifiers;
    binding.enabled = true;
    return binding;
}

std::vector<Preset> shortcutPresetChoices(bool hasChassisSensors, const std::vector<Preset>& customPresets)
{
    // Both sources pass the same filter, which drops presets of other kinds. shortcutsPaneModel()
    // still uses the unfiltered lists for its labels.
    std::vector<Preset> presets;
    for (const auto& preset : Preset::builtIns(hasChassisSensors))
        if (preset.kind == Preset::Kind::builtIn || preset.kind == Preset::Kind::custom)
            presets.push_back(preset);
    for (const auto& preset : customPresets)
        if (preset.kind == Preset::Kind::builtIn || preset.kind == Preset::Kind::custom)
            presets.push_back(preset);
    return presets;
}

ShortcutsPaneModel shortcutsPaneModel(const ShortcutsPaneInput& input, const KeyboardLayout& layout)
{
    const std::vector<Preset> offered = shortcutPresetChoices(input.hasChassisSensors, input.customPresets);
    std::vector<Preset> labelPresets = Preset::builtIns(input.hasChassisSensors);
    labelPresets.insert(labelPresets.end(), input.customPresets.begin(), input.customPresets.end());
    std::set<Uuid> available;
    for (const auto& preset : offered)
        available.insert(preset.id);

    const std::vector<ShortcutActionChoice> fixedChoices {
        {"Open Tavelin Window", ShortcutAction::openWindow(), false},
        {"Return to Automatic", ShortcutAction::automatic(), false},
        {"Apply Full Blast", ShortcutAction::fullBlast(), false},
    };
    std::vector<ShortcutActionChoice> presetChoices;
    for (std::size_t i = 0; i < offered.size(); ++i)
        presetChoices.push_back({"Preset: " + offered[i].name, ShortcutAction::applyPreset(offered[i].id), i == 0});

    ShortcutsPaneModel model;
    // With 31 bindings one more can be added; with 32 none.
    model.addEnabled = input.bindings.size() < 32;
    model.addChoices = fixedChoices;
    // Runs parallel to addChoices, index by index, so both must grow together. The fixed choices
    // prefer O, A and F on a US keyboard; presets have no preference and get the first free
    // candidate.
    model.addPreferredKeys = {31u, 0u, 3u};
    for (const auto& choice : presetChoices) {
        model.addChoices.push_back(choice);
        model.addPreferredKeys.push_back(std::nullopt);
    }

    for (const auto& binding : input.bindings) {
        ShortcutRowModel row;
        row.id = binding.id;
        row.enabled = binding.enabled;
        const ShortcutAction canonical = binding.action.canonicalized();
        const auto* preset = std::get_if<ShortcutAction::ApplyPreset>(&canonical.value);
        const bool unavailable = preset && !available.contains(preset->presetID);
        row.actionLabel = canonical.label(labelPresets);
        row.choices = fixedChoices;
        // Carries the binding's own action so that the search below selects it, at index 3 after
        // the three fixed choices. Without it the row would fall back to index 0 and show "Open
        // Tavelin Window".
        if (unavailable)
            row.choices.push_back({"Unavailable preset", canonical, true});
        row.choices.insert(row.choices.end(), presetChoices.begin(), presetChoices.end());
        row.selectedChoice = 0;
        for (std::size_t i = 0; i < row.choices.size(); ++i)
            if (row.choices[i].action == canonical) {
                row.selectedChoice = static_cast<int>(i);
                break;
            }
        // An empty optional equals no id, so no row is marked while the recorder is idle.
        row.recording = input.recording == binding.id;
        row.combination = GlobalShortcutBinding::displayString(binding.keyCode, binding.modifiers, layout);
        row.recorderLabel = row.recording ? "Press shortcut…" : row.combination;
        row.recorderAccessibleName = row.recording ? "Recording shortcut for " + row.actionLabel
                                                   : "Shortcut " + row.combination + " for " + row.actionLabel;
        // One status per row, the first that applies: a refusal hides a registration error, and
        // either hides the note about a missing preset. Only that note turns the warning off.
        if (const auto feedback = input.feedback.find(binding.id); feedback != input.feedback.end()) {
            row.status = feedback->second;
        } else if (const auto error = input.registrationErrors.find(binding.id);
                   error != input.registrationErrors.end()) {
            row.status = error->second;
        } else if (unavailable) {
            row.status = "Preset is unavailable on this Mac — pick another action.";
            row.statusIsWarning = false;
        }
        model.rows.push_back(std::move(row));
    }
    return model;
}

} // namespace tavelin
