#pragma once

#include "app/model/Fan.h"
#include "app/model/FanMode.h"
#include "ui/editors/FanModeEditorModel.h"
#include "ui/editors/ModeDraft.h"

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavelin {

// The fan control sheet's draft, its rules and what it shows. Qt-free: FanControlSheet draws the
// model; apply() turns the draft into the one setModes call.

// What the user edits: the mode, and whether it goes to every fan.
struct FanControlSheetState
{
    ModeDraft draft;
    bool applyToAll = false;
    bool operator==(const FanControlSheetState&) const = default;
};

struct SetApplyToAll
{
    bool on;
    bool operator==(const SetApplyToAll&) const = default;
};
using FanControlSheetAction = std::variant<ModeDraftEdit, SetApplyToAll>;
FanControlSheetState reduce(FanControlSheetState state, const FanControlSheetAction& action);

// What the sheet shows of the running machine: the editor's readings and whether the helper can
// take a non-automatic mode.
struct FanControlSheetLive
{
    FanModeEditorLive editor;
    bool helperConnected = false;
    bool operator==(const FanControlSheetLive&) const = default;
};

struct FanControlStatus
{
    std::string text;
    std::string symbol;
    bool operator==(const FanControlStatus&) const = default;
};

struct FanControlSheetModel
{
    std::string title;    // "<fan> — Control" or "All Fans — Control"
    std::string subtitle; // "Measured: 2400 rpm · range 1200–6000 rpm", always of the sheet's own fan
    // The "Apply to" segments (the fan's name, "All fans"), shown only with several live fans.
    bool showsApplyTo = false;
    std::string fanSegment;
    bool allFans = false;
    // Shown exactly when Apply is disabled.
    std::optional<FanControlStatus> status;
    std::string applyTitle;
    bool applyEnabled = true;
    // The fan the editor edits for: the live reading of the sheet's fan, else the fan as opened.
    Fan editorFan;
    bool operator==(const FanControlSheetModel&) const = default;
};

// `fan` is the fan the sheet was opened for.
FanControlSheetModel makeFanControlSheet(const Fan& fan, const FanControlSheetState& state, const FanControlSheetLive& live);
// Every live fan in order when there are several and the user chose all of them, else the sheet's
// own fan (as opened); each gets the draft converted for its own range.
std::map<FanId, FanMode> fanControlTargets(const Fan& fan, const FanControlSheetState& state,
                                           const std::vector<Fan>& liveFans);

// The draft the sheet opens with: the fan's stored mode (Auto without one).
ModeDraft openingDraft(const Fan& fan, const std::map<FanId, FanMode>& modes, const std::string& defaultSensorID);

namespace fanControlText {
inline constexpr const char* allFansTitle = "All Fans — Control";
inline constexpr const char* allFansSegment = "All fans";
inline constexpr const char* applyToAll = "Apply to All Fans";
inline constexpr const char* cancel = "Cancel";
inline constexpr const char* needsHelper = "Connect the helper in Settings to control fans.";
} // namespace fanControlText

} // namespace tavelin
