#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/automation/GlobalShortcutBinding.h"
#include "app/control/FanController.h"
#include "platform/Uuid.h"

namespace tavelin {

// Records a new key combination for one global shortcut of the controller, free of widgets: the
// Shortcuts pane feeds it key presses and tells it when the recording must end. While it records,
// every global hot key is off (the controller's shortcutsSuspended), so pressing an existing
// shortcut is recorded instead of performed; every way out of a recording turns them on again.
// Unusable combinations are refused with a line of feedback under the binding's row. Main thread.
class ShortcutRecorder
{
public:
    // Labels and reserved letters follow `layout`; controller and layout outlive the recorder.
    ShortcutRecorder(FanController& controller, const KeyboardLayout& layout);
    // A recorder that goes away mid-recording turns the hot keys back on.
    ~ShortcutRecorder();
    ShortcutRecorder(const ShortcutRecorder&) = delete;
    ShortcutRecorder& operator=(const ShortcutRecorder&) = delete;

    const std::optional<Uuid>& recordingBindingID() const { return m_recording; }
    bool isRecording() const { return m_recording.has_value(); }
    // The last refusal per binding; kept until that binding records again, is removed or accepts.
    const std::map<Uuid, std::string>& feedback() const { return m_feedback; }

    // Ends any recording, then records for `bindingID`.
    void start(const Uuid& bindingID);
    // Ends the recording, if any: hot keys on again and registered anew.
    void stop();
    // A key pressed in the recording window. Returns whether the press is consumed (every press
    // while recording is); a press while idle is left alone.
    bool keyDown(std::uint32_t keyCode, ShortcutModifiers modifiers, const std::optional<std::string>& characters);
    // The row's remove button: stops a recording of it, forgets its feedback, drops it from the list.
    void removeBinding(const Uuid& bindingID);

    // Runs after every change of the recorder's own state.
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

    static constexpr std::uint32_t escapeKeyCode = 53;

private:
    void changed();

    FanController& m_controller;
    const KeyboardLayout& m_layout;
    std::optional<Uuid> m_recording;
    std::map<Uuid, std::string> m_feedback;
    std::function<void()> m_onChange;
};

// The keys tried for a new shortcut, 1 … 9, 0 then A … Z on a US keyboard.
const std::vector<std::uint32_t>& candidateShortcutKeyCodes();
// A new enabled ⌃⌥⌘ binding for `action` (made canonical): the preferred key when its combination
// is free, else the first free candidate, else the 1 key although taken.
GlobalShortcutBinding newShortcutBinding(const std::vector<GlobalShortcutBinding>& existing,
                                         const ShortcutAction& action,
                                         std::optional<std::uint32_t> preferredKeyCode,
                                         const Uuid& id);

// ---- What the Shortcuts pane shows ----

// The presets a shortcut can apply: the built-ins of kind builtIn, then the user's.
std::vector<Preset> shortcutPresetChoices(bool hasChassisSensors, const std::vector<Preset>& customPresets);

struct ShortcutActionChoice
{
    std::string title;               // "Open Tavelin Window", "Preset: Quiet", "Unavailable preset"
    std::optional<ShortcutAction> action;
    bool separatorBefore = false;
    bool operator==(const ShortcutActionChoice&) const = default;
};

struct ShortcutRowModel
{
    Uuid id;
    bool enabled = true;
    std::string actionLabel;
    std::vector<ShortcutActionChoice> choices;
    int selectedChoice = 0;
    bool recording = false;
    std::string combination;     // "⌃⌥⌘O"
    std::string recorderLabel;   // the combination, or "Press shortcut…"
    std::string recorderAccessibleName;
    std::string status;          // feedback, registration error or unavailable preset; empty: none
    bool statusIsWarning = true; // warning triangle, else the info symbol
    bool operator==(const ShortcutRowModel&) const = default;
};

struct ShortcutsPaneModel
{
    std::vector<ShortcutRowModel> rows;
    bool addEnabled = true;
    std::vector<ShortcutActionChoice> addChoices; // with their preferred keys below
    std::vector<std::optional<std::uint32_t>> addPreferredKeys;
    bool operator==(const ShortcutsPaneModel&) const = default;
};

struct ShortcutsPaneInput
{
    std::vector<GlobalShortcutBinding> bindings;
    std::map<Uuid, std::string> registrationErrors;
    std::map<Uuid, std::string> feedback;
    std::optional<Uuid> recording;
    std::vector<Preset> customPresets;
    bool hasChassisSensors = false;
    std::uint64_t layoutChanges = 0; // labels follow a switch of keyboard layout
    bool operator==(const ShortcutsPaneInput&) const = default;
};

ShortcutsPaneModel shortcutsPaneModel(const ShortcutsPaneInput& input, const KeyboardLayout& layout);

} // namespace tavelin
